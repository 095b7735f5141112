#pragma once

#include <string>

namespace resip {
class NameAddr;
}

namespace mdl {
class IAppStateManager;
class ICallManager;
class ListContact;
}  // namespace mdl

namespace gui {

class IMainView;
struct ContactListServices;

namespace contact_dialling {

// Where a call to the contact goes: the number given (a number of its card),
// else the typed entry's address, a server entry's address to call (its
// presence's preferred one) or the contact's own; the contact's name shown.
// False when that names nobody.
bool TargetOf(const mdl::ListContact& contact, const std::wstring& number, resip::NameAddr& out);

// A card's number (written for people: blanks, dashes, brackets) as the
// address to call at `host`, with `name` shown. False when it names nobody.
bool NumberTarget(const std::wstring& number, const std::wstring& host, const std::wstring& name,
                  resip::NameAddr& out);

// A card's number clicked: the call waiting for a transfer target (the
// application state's, transferred as `view` does; `view` may be null) goes
// to it, else a call to it starts through `calls`. False when the number
// names nobody.
bool CallOrTransferToNumber(const std::wstring& number, const std::wstring& host, const std::wstring& name,
                            mdl::IAppStateManager* transfers, const IMainView* view, mdl::ICallManager* calls);

// The call waiting for a transfer target goes to `target` (blind). False
// when no call waits or it refused.
bool TransferWaitingCall(const ContactListServices& services, const resip::NameAddr& target,
                         bool toVoicemail = false);

}  // namespace contact_dialling
}  // namespace gui
