/*
 * Completes a typed number with a record from the desktop store. SetQuery notes the text in
 * pendingQuery_ and starts the look-up, and OnResult or OnFailure takes an answer only if it
 * carries that same text. Listeners are told when the old record goes and again when a new one
 * arrives.
 */
#include "engine/contact/direct_entry_list_contact.h"

namespace mdl {

namespace {

constexpr std::size_t kShortestLookup = 6;

}  // namespace

DirectEntryListContact::DirectEntryListContact(IUserAccount* account, const RemoteId& identity)
    : ListContact(account, identity, L"directentry-id"), nameAddr_(identity.GetNameAddr()) {
  if (account) {
    search_ = std::make_unique<ContactSearch>(*account, L"");
    resultConnection_ = search_->ConnectOnSearchResult(
        [this](const std::wstring& query, unsigned int count, const ContactSearch::Results& results) {
          OnResult(query, count, results);
        });
    failureConnection_ = search_->ConnectOnSearchFailed(
        [this](const std::wstring& query, const std::wstring& message, int code) { OnFailure(query, message, code); });
  }
}

DirectEntryListContact::~DirectEntryListContact() {
  resultConnection_.reset();
  failureConnection_.reset();
  search_.reset();
}

void DirectEntryListContact::SetQuery(const std::wstring& text) {
  // Five characters return here with the record and any pending look-up left as they were; six go
  // on.
  if (text.size() < kShortestLookup) return;
  pendingQuery_ = text;
  if (search_) search_->SearchByNumber(text);
  SetRecord(nullptr, NoRecord);
  EmitChanged();
}

void DirectEntryListContact::OnResult(const std::wstring& query, unsigned int, const ContactSearch::Results& results) {
  if (query != pendingQuery_ || results.empty()) return;
  pendingQuery_.clear();
  // Of several matches the one with the smallest entry id is taken, since the results are a map
  // ordered by id.
  SetRecord(std::make_shared<ContactInfo>(results.begin()->second), VcardRecord);
  EmitChanged();
}

void DirectEntryListContact::OnFailure(const std::wstring& query, const std::wstring&, int) {
  if (query != pendingQuery_) return;
  pendingQuery_.clear();
  SetRecord(nullptr, NoRecord);
  EmitChanged();
}

void DirectEntryListContact::SetNameAddr(const resip::NameAddr& nameAddr) {
  // Built before anything is assigned: if this throws, identity and nameAddr_ both still hold
  // their old values.
  const RemoteId identity(nameAddr, false);
  SetIdentity(identity);
  nameAddr_ = nameAddr;
  EmitChanged();
}

}  // namespace mdl
