#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"
#include "engine/contact/contact_info.h"

class Contact;
class ContactStore;

namespace mdl {

class IUserAccount;

// Look-ups in the user's desktop contact store, reported as records keyed
// by their entry id. Each look-up supersedes the one before: only the
// latest reports. Without a store, or with the integration off, a look-up
// does nothing. GUI thread.
class ContactSearch : private boost::noncopyable {
 public:
  typedef std::map<std::wstring, ContactInfo> Results;
  // query, number of records with an entry id, the records (the first of
  // each id).
  typedef Signal<void(const std::wstring&, unsigned int, const Results&)> ResultSignal;
  // query, number of records with an entry id, the first record of each id
  // in the store's order: the store's own records, valid during the call
  // only. Nothing is copied, for a caller that keeps few of many matches.
  typedef Signal<void(const std::wstring&, unsigned int, const std::vector<const ::Contact*>&)> RecordsSignal;
  // query, message, code.
  typedef Signal<void(const std::wstring&, const std::wstring&, int)> FailureSignal;

  // `query` goes to the store's maker; the account's settings decide the
  // extended search.
  ContactSearch(IUserAccount& account, const std::wstring& query);
  virtual ~ContactSearch();

  virtual void SearchByName(const std::wstring& text);
  virtual void SearchByNumber(const std::wstring& text);
  virtual bool IsInstalled();
  virtual std::wstring GetName();
  virtual bool IsEnabled();
  virtual bool SetEnabled(bool enabled);
  virtual bool SupportsExtendedSearch();

  ResultSignal::Connection ConnectOnSearchResult(const ResultSignal::Slot& slot) { return result_.Connect(slot); }
  RecordsSignal::Connection ConnectOnSearchRecords(const RecordsSignal::Slot& slot) { return records_.Connect(slot); }
  // A look-up the store could not do (its service gone, no answer in time):
  // reported here in place of its result. A store that does not tell
  // failures apart answers them with no records instead.
  FailureSignal::Connection ConnectOnSearchFailed(const FailureSignal::Slot& slot) { return failure_.Connect(slot); }

 private:
  void Search(const std::wstring& text, bool byName);
  void OnResult(const std::vector<::Contact>& records, const std::wstring& query);
  void OnFailure(const std::wstring& query, const std::wstring& message, int code);

  ResultSignal result_;
  RecordsSignal records_;
  FailureSignal failure_;
  IUserAccount& account_;
  const std::wstring query_;
  std::unique_ptr<ContactStore> store_;
  boost::shared_ptr<boost::signals2::scoped_connection> lookup_;
  boost::shared_ptr<boost::signals2::scoped_connection> storeFailure_;
  // The store's empty answer that follows a failure it reported.
  bool failed_ = false;
  std::wstring failedQuery_;
};

}  // namespace mdl
