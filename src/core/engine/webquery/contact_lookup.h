#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/contactlistmanager/icontact_list_manager.h"

namespace brisol {
class LogChannel;
}

namespace mdl {

// The address a page names a contact by, as the contacts' presence is
// written: the text itself when it holds "sip:", else with "sip:" in front.
std::string PresenceAddressOf(const std::wstring& text);

// The first of `contacts` whose presence has that address, byte for byte
// (letter case included); contacts without presence never match. With a
// channel, each contact looked at is logged as "Contact <address> in
// <where>.".
boost::shared_ptr<ListContact> FindByPresenceAddress(const RemoteListContacts& contacts, const std::string& address,
                                                     brisol::LogChannel* channel = nullptr, const wchar_t* where = L"");
boost::shared_ptr<ListContact> FindByPresenceAddress(const ListContacts& contacts, const std::string& address,
                                                     brisol::LogChannel* channel = nullptr, const wchar_t* where = L"");

// The first of `contacts` whose own identity has exactly that address
// ("sip:ann@example.org"), or null.
boost::shared_ptr<ListContact> FindByIdentityAddress(const RemoteListContacts& contacts, const std::wstring& address);

// The directory's user id of the contact, user at domain as its presence
// names it ("ann@example.org", no scheme or port); empty without presence.
std::wstring UserIdOf(ListContact& contact);

}  // namespace mdl
