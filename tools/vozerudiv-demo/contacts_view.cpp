#include "contacts_view.h"

#include <map>
#include <memory>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/direct_entry_list_contact.h"
#include "engine/contact/list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/subscription/presentity.h"
#include "main_loop.h"

namespace demo {

namespace {

// What a contact's presence says: its activity, else open or offline.
std::string PresenceOf(mdl::Contact& contact) {
  const boost::shared_ptr<mdl::Presentity> presentity = contact.GetPresentity();
  if (!presentity || !presentity->HasDocument()) return "no presence";
  const std::wstring activity = presentity->GetActivity();
  if (!activity.empty()) return brisol::WideToUtf8(activity);
  return presentity->IsOpen() ? "open" : "offline";
}

std::string CardOf(mdl::Contact& contact) {
  const mdl::ContactInfo* card = contact.GetContactInfo(mdl::Contact::Full);
  if (!card) return "no card";
  std::string text;
  for (const std::wstring& part : {card->company, card->department, card->GetPreferredNumber()}) {
    if (part.empty()) continue;
    if (!text.empty()) text += ", ";
    text += brisol::WideToUtf8(part);
  }
  if (!card->image.empty()) text += (text.empty() ? "" : ", ") + std::string("picture");
  return text.empty() ? "an empty card" : text;
}

// Whether the contact's presence names an Exchange mailbox to poll.
bool NamesMailbox(mdl::Contact& contact) {
  const boost::shared_ptr<mdl::Presentity> presentity = contact.GetPresentity();
  std::wstring mailbox;
  return presentity && presentity->GetTrimmedPersonText(mailbox);
}

std::string CalendarOf(mdl::Contact& contact) {
  switch (contact.GetCalendarState()) {
    case 1:
      return ", busy now";
    case 2:
      return ", busy soon";
    default:
      return NamesMailbox(contact) ? ", calendar free" : "";
  }
}

std::string Line(mdl::ListContact& contact, const std::wstring& address) {
  return "contact: " + brisol::WideToUtf8(contact.GetDisplayName()) + " <" + brisol::WideToUtf8(address) + ">: " + PresenceOf(contact) +
         ", lamp " + (contact.HasActiveDialogs() ? "on" : "off") + CalendarOf(contact) + "; " + CardOf(contact);
}

}  // namespace

bool ContactsView::Show(const std::wstring& query, std::chrono::steady_clock::time_point deadline,
                        const bool& interrupted) {
  mdl::IContactListManager* list = account_.GetContactListManager();
  if (!list) {
    say_("contacts: the account has no contact list");
    return false;
  }
  int reports = 0;
  const auto changed = list->ConnectOnRemoteContactsChanged(
      [&reports](const mdl::RemoteListContacts&, const mdl::RemoteListContacts&) { ++reports; });
  if (!RunUntil([&] { return interrupted || reports > 0; }, deadline) || interrupted) {
    say_("contacts: no contact list came");
    return false;
  }
  const auto listCame = std::chrono::steady_clock::now();
  if (!query.empty()) {
    // Only the list's answer to the search ends the wait: a list that went
    // away meanwhile (the manager asks for it again when the server did not
    // answer) reports its entries removed while the search is still
    // pending, and an empty list then is no answer, let alone no match.
    bool answered = false;
    bool failed = false;
    const auto reported = list->ConnectOnRemoteContactsChanged(
        [&](const mdl::RemoteListContacts&, const mdl::RemoteListContacts&) {
          if (!list->IsSearchPending()) answered = true;
        });
    const auto unanswered = list->ConnectOnRemoteContactSearchFailed([&](const std::wstring&) { failed = true; });
    list->Search(query);
    if (!RunUntil([&] { return interrupted || answered || failed; }, deadline) || interrupted || failed) {
      say_("search: no answer for \"" + brisol::WideToUtf8(query) + "\"");
      return false;
    }
  }
  // The cards: each entry fetches its own once asked, and tells when it has it.
  const mdl::RemoteListContacts contacts = list->GetRemoteContacts();
  std::size_t told = 0;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections;
  for (const auto& contact : contacts) {
    connections.push_back(contact->ConnectOnChanged([&told] { ++told; }));
    contact->GetContactInfo(mdl::Contact::Full);
  }
  const auto cards = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(5));
  RunUntil(
      [&] {
        if (interrupted) return true;
        // A calendar is first asked for 1.5 s after the list came: a busy
        // one is waited for (a free one looks the same until then).
        const bool calendarsAsked = std::chrono::steady_clock::now() > listCame + std::chrono::seconds(3);
        for (const auto& c : contacts) {
          if (!calendarsAsked && NamesMailbox(*c) && c->GetCalendarState() == 0) return false;
          if (c->GetVcardUrl().empty()) continue;
          const mdl::ContactInfo* card = c->GetContactInfo(mdl::Contact::Full);
          if (!card || (!card->photoUrl.empty() && card->image.empty())) return false;
        }
        return true;
      },
      cards);
  if (!query.empty()) {
    say_("search: \"" + brisol::WideToUtf8(query) + "\" found " +
         (contacts.empty() ? std::string("no match") : std::to_string(contacts.size())));
  }
  for (const auto& contact : contacts) say_(Line(*contact, contact->GetEntryAddress()));
  for (const auto& local : list->GetLocalContacts()) {
    say_("local: " + brisol::WideToUtf8(local->GetDisplayName()) + " " + brisol::WideToUtf8(local->GetNumberOrAddress()));
  }
  if (const auto direct = list->GetDirectEntryContact()) say_("direct: " + brisol::WideToUtf8(direct->GetNumberOrAddress()));
  return true;
}

}  // namespace demo
