#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/commhistory/history_item.h"
#include "history/history_services.h"

class MessageDialog;

namespace mdl {
class SubscribingIndividualContact;
}

namespace resip {
class NameAddr;
}

namespace gui {

// One entry of the history list as the list keeps it whether or not a
// window shows it: the entry, the name shown for its party, and what the
// row's actions are waiting for. The row windows (pooled, bound to the rows
// in view) read and change it.
struct CommHistoryRow {
  explicit CommHistoryRow(mdl::commhist::HistoryItemPtr entry) : item(std::move(entry)) {}
  // An open question of the row goes with it.
  ~CommHistoryRow();
  CommHistoryRow(const CommHistoryRow&) = delete;
  CommHistoryRow& operator=(const CommHistoryRow&) = delete;

  mdl::commhist::HistoryItemPtr item;
  // The party's name as first shown (the display name, else the number);
  // notices name the party by it.
  std::wstring displayName;
  // What the name label shows: displayName, or the local contact found for
  // the number.
  std::wstring label;
  // No contact and no destination or number: nothing to make a contact of.
  bool noContact = false;
  // The party, watched from the first time the row shows (the history
  // service shares one per party); null for a party that is no address.
  boost::shared_ptr<mdl::SubscribingIndividualContact> contact;
  bool watched = false;
  // The party's state in the user's lists: "FAVORITE", "CONTACT", "VIP",
  // "BLOCKED", a text of the server's, or "NOT_AVAILABLE" when its stored
  // contact could not be read; known once anything told it.
  bool contactStatusKnown = false;
  std::wstring contactStatus;
  // The row's look-up of its number; dropped with the row.
  boost::shared_ptr<boost::signals2::scoped_connection> lookup;
  // A click on the media button waits for the download to play the entry.
  bool playWhenDownloaded = false;
  // The "download again?" question of a file that did not load; one at a
  // time per row, closed with the row.
  MessageDialog* corruptDialog = nullptr;
  boost::signals2::scoped_connection corruptClosed;
};

// The entry's destination when the server gave none: the number at the
// account's domain, else "sip:" and the contact id; a destination that is
// no SIP address (a number or user name as dialled) at the account's
// domain; unchanged when it is an address or when nothing gives one.
std::wstring CompletedDestination(const mdl::commhist::HistoryItem& item, const std::wstring& domain);

// The entry's destination as a SIP name-address named by the entry's
// display name without its double quotes; false (and a trace record) when
// it has none or it is no SIP address.
bool DestinationNameAddr(const mdl::commhist::HistoryItem& item, resip::NameAddr& out);
// The same for any destination and name (the event log's rows).
bool PartyNameAddr(const std::wstring& destination, const std::wstring& displayName, resip::NameAddr& out);

// Hands the call waiting for a transfer target over to `target` (blind; the
// main view's way when there is one); false when no call waits or the call
// refuses.
bool TransferWaitingCallTo(const HistoryServices& services, const resip::NameAddr& target);

}  // namespace gui
