#pragma once

#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"
#include "engine/contact/contact_info.h"

namespace mdl {

class IUserAccount;
class IHttpRequest;

// Fetches one vCard (with the account's credentials when the server's own,
// see MakeServerRequest) and reads it. Made for
// one fetch: ConnectOnFetched, Start, then on 200 ContactInfo. Deleting it
// before the answer cancels the fetch: the fetched signal never fires.
// GUI thread.
class HttpVcardFetcher : private boost::noncopyable {
 public:
  typedef Signal<void(long)> FetchedSignal;

  // Nothing is sent yet. Throws what making the account's request throws
  // (no user name in the settings, no HTTP manager).
  HttpVcardFetcher(IUserAccount& account, const std::wstring& url);
  ~HttpVcardFetcher();

  // The slot gets the answer's HTTP status once per Start (0 when no answer
  // came): 200 means a vCard is there to read.
  FetchedSignal::Connection ConnectOnFetched(const FetchedSignal::Slot& slot);
  void Start();
  // The answer as received.
  std::string GetResponse() const;
  // The answer read; throws XMLSAX::ParseException or
  // XMLSAX::InternalException when it cannot be (logged at info level).
  std::unique_ptr<mdl::ContactInfo> ContactInfo() const;

  // The record of a 200 answer that reads; null otherwise.
  std::unique_ptr<mdl::ContactInfo> TakeRecord(long status) const;
  // Made, connected to `slot` through `connection` and started; null when it
  // cannot be made (logged).
  static std::unique_ptr<HttpVcardFetcher> Begin(IUserAccount& account, const std::wstring& url,
                                                 const FetchedSignal::Slot& slot, FetchedSignal::Connection& connection);

  // A vCard at hand read the same way (failures logged at error level).
  static std::unique_ptr<mdl::ContactInfo> ConvertToContactInfo(const std::string& document);

 private:
  FetchedSignal fetched_;
  std::unique_ptr<IHttpRequest> request_;
  Signal<void(long)>::Connection completed_;
  Signal<void(int, long)>::Connection failed_;
};

}  // namespace mdl
