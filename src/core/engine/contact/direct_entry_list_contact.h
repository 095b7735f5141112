#pragma once

#include <memory>
#include <string>

#include "engine/contact/contact_search.h"
#include "engine/contact/list_contact.h"
#include "resip/name_addr.h"

namespace mdl {

// A number or address the user typed, completed with the record a reverse
// look-up in the desktop contact store finds for it. GUI thread.
class DirectEntryListContact : public ListContact {
 public:
  DirectEntryListContact(IUserAccount* account, const RemoteId& identity);
  ~DirectEntryListContact() override;

  // Texts of six characters or more start a reverse look-up and drop the
  // record until it answers.
  void SetQuery(const std::wstring& text);
  // Throws std::invalid_argument for a name-address that names nobody;
  // the contact stays as it was then.
  void SetNameAddr(const resip::NameAddr& nameAddr);
  resip::NameAddr GetNameAddr() const { return nameAddr_; }

 private:
  void OnResult(const std::wstring& query, unsigned int count, const ContactSearch::Results& results);
  void OnFailure(const std::wstring& query, const std::wstring& message, int code);

  ContactSearch::ResultSignal::Connection resultConnection_;
  ContactSearch::FailureSignal::Connection failureConnection_;
  std::wstring pendingQuery_;
  std::unique_ptr<ContactSearch> search_;
  resip::NameAddr nameAddr_;
};

}  // namespace mdl
