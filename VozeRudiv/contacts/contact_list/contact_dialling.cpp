/*
 * Turns a contact, or a number written on its card, into the name-address a call goes to, and
 * either starts that call or sends the one waiting for a transfer target there. Written numbers
 * pass through Dialable and mdl::CallAddressFromText before the display name is added. The out
 * parameter is written as the last step, so it keeps its old value when the answer is false.
 * Nothing is remembered between calls.
 */
#include "contacts/contact_list/contact_dialling.h"

#include <algorithm>
#include <stdexcept>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "contacts/contact_list/contact_list_services.h"
#include "engine/call/call_by_address.h"
#include "engine/call/icall_manager.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/direct_entry_list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/iapp_state_manager.h"
#include "ui/base/imain_view.h"
#include "ui/menu_keyboard/menu_keyboard_helper.h"

namespace gui::contact_dialling {

namespace {

// A card's number as it is written for people ("+46 10 100 00 00",
// "(555) 123-4567") as the digits to dial; anything else as it is.
std::wstring Dialable(const std::wstring& number) {
  // "(555) 123-4567" comes out as 5551234567. "anna.berg" loses its dot in `digits`, fails the
  // digit test and is returned with the dot still in place.
  std::wstring digits;
  for (wchar_t c : number) {
    if (c == L' ' || c == L'-' || c == L'(' || c == L')' || c == L'.' || c == L'/' || c == 0xa0) continue;
    digits += c;
  }
  // all_of is true for an empty range, so without the empty test a text of nothing but blanks
  // would pass as a phone number.
  const bool phone = !digits.empty() && std::all_of(digits.begin() + (digits[0] == L'+' ? 1 : 0), digits.end(),
                                                     [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  return phone ? digits : number;
}

// The name shown with a call, without the quotes that would end it early.
void ShowName(resip::NameAddr& target, std::wstring name) {
  name.erase(std::remove(name.begin(), name.end(), L'"'), name.end());
  // A name made only of quotes is empty by now and leaves the display name as it was.
  if (!name.empty()) target.displayName() = resip::Data(brisol::WideToUtf8(name));
}

}  // namespace

bool NumberTarget(const std::wstring& number, const std::wstring& host, const std::wstring& name,
                  resip::NameAddr& out) {
  try {
    const std::wstring address = mdl::CallAddressFromText(Dialable(number), host);
    if (address.empty()) return false;
    // Parsing throws on text that is no address, which is why the whole conversion sits in the
    // try.
    resip::NameAddr target(resip::Data(brisol::WideToUtf8(address)));
    if (target.uri().host().empty()) return false;
    ShowName(target, name);
    out = target;
    return true;
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"No address to call for " << number << L": " << e.what();
    return false;
  }
}

bool CallOrTransferToNumber(const std::wstring& number, const std::wstring& host, const std::wstring& name,
                            mdl::IAppStateManager* transfers, const IMainView* view, mdl::ICallManager* calls) {
  resip::NameAddr target;
  if (!NumberTarget(number, host, name, target)) return false;
  // A call waiting for its target goes before a new one. The true answered below says that the
  // number named a target, whatever became of the call.
  if (transfers && transfers->GetTransferChannel()) {
    MenuKeyboardHelper::TransferWaitingCall(transfers, view, mdl::RemoteId(target, false));
    return true;
  }
  if (calls) calls->Create(target);
  return true;
}

bool TargetOf(const mdl::ListContact& contact, const std::wstring& number, resip::NameAddr& out) {
  if (!number.empty()) {
    // A bare number has no domain of its own and is completed with the host of the contact's
    // address.
    const std::wstring host = brisol::Utf8ToWide(contact.GetRemoteId().GetNameAddr().uri().host().c_str());
    return NumberTarget(number, host, contact.GetDisplayName(), out);
  }
  try {
    resip::NameAddr target;
    // The kind of the entry decides which address is taken. For a server entry the name is
    // qualified with mdl::Contact, which calls that class's version and bypasses an override in
    // the list contact.
    if (const auto* entry = dynamic_cast<const mdl::DirectEntryListContact*>(&contact)) {
      target = entry->GetNameAddr();
    } else if (dynamic_cast<const mdl::RemoteListContact*>(&contact)) {
      // The entry's own identity is the list's; the presence names the
      // address to call.
      target = contact.mdl::Contact::GetRemoteId().GetNameAddr();
    } else {
      target = contact.GetRemoteId().GetNameAddr();
    }
    if (target.uri().host().empty()) return false;
    ShowName(target, contact.GetDisplayName());
    out = target;
    return true;
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"No address to call for " << contact.GetDisplayName() << L": "
                                         << e.what();
    return false;
  }
}

bool TransferWaitingCall(const ContactListServices& services, const resip::NameAddr& target, bool toVoicemail) {
  return MenuKeyboardHelper::TransferWaitingCall(services.appState, services.mainView, mdl::RemoteId(target, false),
                                                 toVoicemail);
}

}  // namespace gui::contact_dialling
