/*
 * Matches the address a page gives against the contacts of a list, by walking the list from the
 * front to the first match. One side is brought into "sip:" form and the other is rendered from
 * the contact's presence, and the two are compared as plain strings.
 */
#include "engine/webquery/contact_lookup.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/contact/list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/subscription/presentity.h"
#include "resip/data.h"
#include "resip/uri.h"

namespace mdl {

namespace {

// One body for both list types, which the public overloads pass on to. Null entries are skipped,
// and logging stops at the match.
template <typename Contacts>
boost::shared_ptr<ListContact> FindIn(const Contacts& contacts, const std::string& address,
                                      brisol::LogChannel* channel, const wchar_t* where) {
  for (const auto& contact : contacts) {
    const boost::shared_ptr<Presentity> presentity = contact ? contact->GetPresentity() : nullptr;
    if (!presentity) continue;
    const std::string rendered = resip::Data::from(presentity->GetUri()).str();
    if (channel) BLOG_DEBUG(*channel) << L"Contact " << brisol::Utf8ToWide(rendered) << L" in " << where << L".";
    if (rendered == address) return contact;
  }
  return nullptr;
}

}  // namespace

std::string PresenceAddressOf(const std::wstring& text) {
  const std::string utf8 = brisol::WideToUtf8(text);
  return text.find(L"sip:") != std::wstring::npos ? utf8 : "sip:" + utf8;
}

boost::shared_ptr<ListContact> FindByPresenceAddress(const RemoteListContacts& contacts, const std::string& address,
                                                     brisol::LogChannel* channel, const wchar_t* where) {
  return FindIn(contacts, address, channel, where);
}

boost::shared_ptr<ListContact> FindByPresenceAddress(const ListContacts& contacts, const std::string& address,
                                                     brisol::LogChannel* channel, const wchar_t* where) {
  return FindIn(contacts, address, channel, where);
}

// Reads the contact's remote id and not its presence, so a contact without presence can be found
// here.
boost::shared_ptr<ListContact> FindByIdentityAddress(const RemoteListContacts& contacts, const std::wstring& address) {
  for (const auto& contact : contacts) {
    if (contact && contact->GetRemoteId().GetAddress() == address) return contact;
  }
  return nullptr;
}

std::wstring UserIdOf(ListContact& contact) {
  const boost::shared_ptr<Presentity> presentity = contact.GetPresentity();
  return presentity ? brisol::Utf8ToWide(presentity->GetUri().getAorNoPort().str()) : std::wstring();
}

}  // namespace mdl
