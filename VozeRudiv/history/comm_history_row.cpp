/*
 * Turns what a history entry knows about its other party into an address to call or to transfer a
 * call to, and takes a row's open question down with the row. CompletedDestination tries the
 * destination, then the number, then the contact id, and PartyNameAddr does the parsing behind
 * both it and DestinationNameAddr. Text that is no address comes back as false, as an empty string
 * or unchanged.
 */
#include "history/comm_history_row.h"

#include <algorithm>
#include <stdexcept>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/iapp_state_manager.h"
#include "ui/base/imain_view.h"
#include "ui/controls/message_dialog.h"
#include "ui/menu_keyboard/menu_keyboard_helper.h"

namespace gui {

CommHistoryRow::~CommHistoryRow() {
  // Disconnected before Destroy, since the slot behind this connection writes corruptDialog
  // through a plain pointer to this row.
  corruptClosed.disconnect();
  if (corruptDialog) corruptDialog->Destroy();
}

std::wstring CompletedDestination(const mdl::commhist::HistoryItem& item, const std::wstring& domain) {
  if (!item.destination.empty()) {
    resip::NameAddr parsed;
    if (PartyNameAddr(item.destination, std::wstring(), parsed)) return item.destination;
    // A number or user name as the server keeps what was dialled ("echo",
    // "+4712345678"): at the account's domain, as the dial field calls it.
    // Unparsed, the call-back button did nothing.
    const std::wstring address = mdl::CallAddressFromText(item.destination, domain);
    try {
      if (!address.empty() && !domain.empty()) {
        // Called only for its check: the result is dropped, and std::invalid_argument means the
        // address cannot be used.
        mdl::TransferTargetAt(address);
        return address;
      }
    } catch (const std::invalid_argument&) {
      // Kept as the server gave it.
    }
    return item.destination;
  }
  if (!item.number.empty()) {
    const std::wstring address = mdl::CallAddressFromText(item.number, domain);
    try {
      if (!address.empty()) {
        mdl::TransferTargetAt(address);
        return address;
      }
    } catch (const std::invalid_argument&) {
      // No address: no dial and no transfer button.
    }
    // An unusable number ends the search here; the contact id is tried only when destination and
    // number are both empty.
    return std::wstring();
  }
  if (!item.contactId.empty()) return L"sip:" + item.contactId;
  return std::wstring();
}

bool DestinationNameAddr(const mdl::commhist::HistoryItem& item, resip::NameAddr& out) {
  return PartyNameAddr(item.destination, item.displayName, out);
}

bool PartyNameAddr(const std::wstring& destination, const std::wstring& displayName, resip::NameAddr& out) {
  if (destination.empty()) return false;
  try {
    resip::NameAddr parsed(resip::Data(brisol::WideToUtf8(destination)));
    if (parsed.uri().host().empty()) throw std::invalid_argument("no host");
    if (!displayName.empty()) {
      std::wstring name = displayName;
      name.erase(std::remove(name.begin(), name.end(), L'"'), name.end());
      parsed.displayName() = resip::Data(brisol::WideToUtf8(name));
    }
    // Written only after parsing and naming succeeded, so on false the caller's object keeps its
    // old value.
    out = parsed;
    return true;
  } catch (const std::exception&) {
    BLOG_TRACE(brisol::log_channel::gui) << L"Can't parse destination: " << destination;
    return false;
  }
}

bool TransferWaitingCallTo(const HistoryServices& services, const resip::NameAddr& target) {
  return MenuKeyboardHelper::TransferWaitingCall(services.appState, services.mainView, mdl::RemoteId(target, false));
}

}  // namespace gui
