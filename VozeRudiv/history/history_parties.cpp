/*
 * Keeps the contact state of the call history's rows and carries out the changes a user makes to
 * it. A row learns its state in one of two ways: Watch follows the presence of a subscribed
 * contact, while LearnStatus fetches the stored contact by id for rows without one. Menu choices
 * pass through OnStatusSelected to requests on the contact manager; their answers post a notice
 * and, on success, update the rows with that contact id. Answers may come after a row has gone, so
 * callbacks hold ids, numbers or keys and search the rows again.
 */
#include "history/history_parties.h"

#include <wx/toplevel.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "contacts/personal_contact/personal_contact_frame.h"
#include "contacts/personal_contact/personal_contact_rules.h"
#include "engine/account/iuser_account.h"
#include "engine/commhistory/icomm_history_manager.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/individual_contact.h"
#include "engine/contactmanager/icontact_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/subscription/presentity.h"
#include "history/comm_history_list_item.h"
#include "history/comm_history_list_window.h"
#include "history/comm_history_row.h"
#include "history/history_notice.h"
#include "history/history_support.h"
#include "ui/base/translate.h"
#include "ui/controls/message_dialog.h"

namespace gui {

namespace {

namespace pc = personal_contact;
using mdl::contact::kStatusBlocked;
using mdl::contact::kStatusContact;
using mdl::contact::kStatusFavorite;
using mdl::contact::kStatusVip;
// A state kept in the rows and in learnt_ for a contact that could not be fetched.
// ContactButtonsOf answers it with no buttons.
const std::wstring kNotAvailable = L"NOT_AVAILABLE";
// A contact just created is subscribed to; its presence is read again then.
constexpr unsigned kPresenceRefreshMs = 2000;

// The text is translated with its placeholder and filled afterwards, so the catalogue needs only
// the pattern: "%1% is now VIP" with "Ana" gives "Ana is now VIP".
std::wstring WithValue(const char* text, const std::wstring& value) {
  wxString translated = wxGetTranslation(text);
  translated.Replace("%1%", value);
  return translated.ToStdWstring();
}

std::wstring HttpError(long status) { return WithValue("Received an http error message: %1%", std::to_wstring(status)); }

// The whole 2xx range counts, so a 204 is as good as a 200.
bool Success(long status) { return status >= 200 && status <= 299; }

boost::shared_ptr<mdl::Presentity> PresentityOf(const CommHistoryRow& row) {
  return row.contact ? row.contact->GetPresentity() : nullptr;
}

// The state a presentity tells, for a party the user may add or remove.
bool StatusFromPresentity(const mdl::Presentity& presentity, std::wstring& status) {
  // False leaves the caller's status untouched; ContactButtonsOf then falls back to the plain
  // contact state.
  if (!presentity.IsRemovable() && !presentity.IsAddable()) return false;
  status = presentity.GetContactStatus();
  if (status.empty()) status = presentity.GetInList() ? kStatusFavorite : kStatusContact;
  return true;
}

// The stored contact's key of a party: "user@host" of its address.
std::wstring AddressKey(const mdl::Presentity& presentity) {
  const resip::Uri uri = presentity.GetUri();
  return brisol::Widen(std::string(uri.user().c_str()) + "@" + uri.host().c_str());
}

}  // namespace

// Chooses the buttons from the best knowledge at hand: the row's known state, else the presence of
// a party with a contact id, else an offer to create a contact. For example, a row with an id but
// neither known state nor presence counts as a plain contact and gets the hollow star with no
// create button.
ContactButtons ContactButtonsOf(const CommHistoryRow& row) {
  ContactButtons buttons;
  if (row.noContact) return buttons;
  std::wstring word;
  buttons.status = true;
  if (row.contactStatusKnown) {
    word = row.contactStatus;
  } else if (!row.item->contactId.empty()) {
    if (const auto presentity = PresentityOf(row)) StatusFromPresentity(*presentity, word);
    if (word.empty()) word = kStatusContact;
  } else {
    buttons.create = true;
    buttons.status = false;
  }
  if (word == kStatusFavorite) {
    buttons.statusPicture = L"favorite";
  } else if (word == kStatusContact) {
    buttons.statusPicture = L"favorite_hollow";
  } else if (word == kStatusVip) {
    buttons.statusPicture = L"heart";
  } else if (word == kStatusBlocked) {
    buttons.statusPicture = L"block";
  } else if (word == kNotAvailable) {
    // The stored contact could not be read, so it can be neither created anew nor given another
    // state.
    buttons.create = false;
    buttons.status = false;
  }
  return buttons;
}

HistoryParties::HistoryParties(CommHistoryListWindow& list) : list_(list) {
  if (mdl::contact::IContactManager* contacts = list_.Services().contacts) {
    deleted_ = contacts->ConnectContactDeleted([this](const std::wstring& key) { OnContactDeleted(key); });
  }
}

// The dialogs and the editor frame opened from here may outlive this object. Their handlers test a
// weak pointer made from alive_ before they touch it.
HistoryParties::~HistoryParties() { *alive_ = false; }

// Each row is matched once, before it is changed, so change may overwrite the very fields that
// match has read. The item's id serves as the list's key for the redraw.
template <class Match, class Change>
void HistoryParties::ForRows(Match match, Change change) {
  list_.ForEachRow([&](CommHistoryRow& row) {
    if (!match(row)) return;
    change(row);
    list_.RefreshRow(static_cast<VirtualListWindow::Key>(row.item->itemId));
  });
}

bool HistoryParties::FeatureEnabled(const wchar_t* name) const {
  mdl::IUserAccount* account = list_.Services().account;
  const auto remote = account ? account->GetRemoteSettings() : nullptr;
  // Without an account or its remote settings a feature counts as off.
  return remote && remote->IsFeatureEnabled(name);
}

bool HistoryParties::PersonalContactsEnabled() const {
  const mdl::ISettingsManager* settings = list_.Services().settings;
  return settings && settings->GetBool(L"/configuration/personalcontactapi", false);
}

// --- presence -----------------------------------------------------------------

void HistoryParties::Watch(CommHistoryRow& row) {
  // Set even when no contact results, so a row asks for its subscription only once.
  if (row.watched) return;
  row.watched = true;
  const HistoryServices& services = list_.Services();
  if (!row.contact && services.history) row.contact = services.history->CreateSubscription(row.item);
  // Without a contact, a row that lacks an address or a number has nothing to make one from, and
  // ContactButtonsOf then shows no buttons.
  row.noContact = !row.contact && (row.item->destination.empty() || row.item->number.empty());
  if (!row.contact) return;
  mdl::SubscribingIndividualContact* key = row.contact.get();
  Party& party = parties_[key];
  // The map is keyed by a plain pointer, so the weak pointer tells whether that address still
  // means the same contact. An entry just created holds an empty one and takes this branch too.
  if (party.contact.lock() != row.contact) {
    // A party that went, whose address a new one took.
    party = Party();
    party.contact = row.contact;
  }
  party.items.insert(row.item->itemId);
  // Rows of one party share its connections: three calls with the same contact give three item ids
  // but one set of signals.
  if (!party.connections.empty()) return;
  if (const auto presentity = row.contact->GetPresentity()) {
    party.connections.push_back(presentity->ConnectOnChanged([this, key] { OnPartyChanged(key, false); }));
  }
  // The party's calls show only where the user wants them (a dialog
  // subscription per party).
  if (services.settings && services.settings->GetBool(L"/general/enable-dialogs-in-commhist", false)) {
    party.connections.push_back(row.contact->ConnectOnDialogsChanged([this, key] { OnPartyChanged(key, false); }));
  }
  if (PersonalContactsEnabled()) {
    // This signal reports the stored record, which gives the row its name; the other two lead to
    // the contact state.
    party.connections.push_back(row.contact->ConnectOnChanged([this, key] { OnPartyChanged(key, true); }));
  }
}

// The key is only looked up and compared, not dereferenced, so a signal for a party already
// dropped ends at the search below.
void HistoryParties::OnPartyChanged(mdl::SubscribingIndividualContact* key, bool record) {
  const auto found = parties_.find(key);
  if (found == parties_.end()) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << (record ? L"Handle Contact Updated" : L"Handle Presence Updated");
  Party& party = found->second;
  // The iterator moves inside the body, because erasing a stale entry already yields the next one.
  for (auto it = party.items.begin(); it != party.items.end();) {
    CommHistoryRow* row = list_.FindRow(*it);
    if (!row || row->contact.get() != key) {
      // The entry went, or another party took it over.
      it = party.items.erase(it);
      continue;
    }
    if (record) {
      // The stored contact's name, where it has one.
      if (const mdl::ContactInfo* info = row->contact->GetContactInfo(mdl::Contact::Full)) {
        std::wstring name = info->firstName;
        // The blank appears only between two names: "Ana" and "Kos" give "Ana Kos", a last name
        // alone gives "Kos". With both empty the old label stays.
        if (!info->lastName.empty()) name += (name.empty() ? L"" : L" ") + info->lastName;
        if (!name.empty()) row->label = name;
      }
    } else {
      TakeStatusFromPresence(*row);
    }
    list_.RefreshRow(static_cast<VirtualListWindow::Key>(*it));
    ++it;
  }
  // Left to the end because party refers into the entry erased here.
  if (party.items.empty()) parties_.erase(found);
}

// Without a presentity the row keeps the state it has. An empty state word is settled by list
// membership, so a state marked as known is not left blank by this path.
void HistoryParties::TakeStatusFromPresence(CommHistoryRow& row) {
  const auto presentity = PresentityOf(row);
  if (!presentity) return;
  row.contactStatus = presentity->GetContactStatus();
  if (row.contactStatus.empty()) row.contactStatus = presentity->GetInList() ? kStatusFavorite : kStatusContact;
  row.contactStatusKnown = true;
}

// Drops the subscriptions, fetches and learnt states, so the next rows start afresh. buddyChanges_
// and statusChanges_ are left alone, as a change the user asked for still has a result to report.
void HistoryParties::Clear() {
  parties_.clear();
  fetches_.clear();
  learnt_.clear();
  presenceRefresh_.reset();
}

// --- the stored contact ----------------------------------------------------------

void HistoryParties::LearnStatus(CommHistoryRow& row) {
  const std::wstring id = row.item->contactId;
  mdl::contact::IContactManager* contacts = list_.Services().contacts;
  // A row with a contact gets its state from presence, so only rows with a bare contact id are
  // fetched.
  if (row.contactStatusKnown || row.contact || id.empty() || !contacts) return;
  // Failures are remembered as well: an id learnt as kNotAvailable is not fetched again before
  // Clear.
  if (const auto learnt = learnt_.find(id); learnt != learnt_.end()) {
    row.contactStatus = learnt->second;
    row.contactStatusKnown = true;
    return;
  }
  // The fetch under way serves the other rows of this id too, since its answer is applied to all
  // of them.
  if (fetches_.count(id)) return;
  fetches_[id] = contacts->GetPersonalContact(
      id, [this, id](long status, const boost::shared_ptr<mdl::contact::ContactDocument>& document) {
        BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Get Personal Contact Done " << status;
        // Holds unless the answer is exactly 200 and brings a document. This is narrower than
        // Success, as the state has to be read from the document.
        std::wstring word = kNotAvailable;
        if (status == 200 && document) {
          word = !document->contactStatus.empty()     ? document->contactStatus
                 : document->showInDefaultContactList ? kStatusFavorite
                                                      : kStatusBlocked;
        }
        learnt_[id] = word;
        // A row that got a contact while the fetch ran is skipped, because presence decides its
        // state now.
        ForRows([&](const CommHistoryRow& row) { return row.item->contactId == id && !row.contact; },
                [&](CommHistoryRow& row) {
                  row.contactStatus = word;
                  row.contactStatusKnown = true;
                });
      });
}

void HistoryParties::OnContactDeleted(const std::wstring& key) {
  if (key.empty()) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Personal Contact Deleted " << key;
  // Rows are found by their party's address and not by contact id, so a row without a presentity
  // cannot match.
  ForRows(
      [&](const CommHistoryRow& row) {
        const auto presentity = PresentityOf(row);
        return presentity && AddressKey(*presentity) == key;
      },
      [&](CommHistoryRow& row) {
        // Its name falls back to the number (or the local contact found).
        row.contact.reset();
        row.item->displayName.clear();
        row.displayName = row.item->number;
        row.label = row.displayName;
        row.contactStatusKnown = false;
        // Worked out again, since without the contact only the address and number tell whether a
        // new one can be made.
        row.noContact = row.item->destination.empty() || row.item->number.empty();
      });
}

// --- the state menu ----------------------------------------------------------------

void HistoryParties::OnStatusSelected(CommHistoryRow& row, int state, wxWindow* parent) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Contact Status Selected: " << state;
  // A state outside these four does nothing. Making a plain contact and blocking may ask first,
  // the other two act at once.
  switch (state) {
    case pc::kFavorite:
      AddToFavorites(row);
      break;
    case pc::kContact:
      ConfirmMakeContact(row, parent);
      break;
    case pc::kVip:
      // VIP exists only as a contact status. There is no buddy list request to fall back on, so
      // without the feature the choice has no effect.
      if (FeatureEnabled(L"contactStatus")) SetContactStatus(row.item->contactId, row.displayName, kStatusVip);
      break;
    case pc::kBlocked:
      ConfirmBlockContact(row, parent);
      break;
    default:
      break;
  }
}

// Takes one of two routes: a status request where the contactStatus feature is on, otherwise the
// buddy list, which needs the personal contact setting.
void HistoryParties::AddToFavorites(CommHistoryRow& row) {
  const std::wstring id = row.item->contactId;
  if (id.empty()) return;
  if (FeatureEnabled(L"contactStatus")) {
    SetContactStatus(id, row.displayName, kStatusFavorite);
    return;
  }
  mdl::contact::IContactManager* contacts = list_.Services().contacts;
  if (!contacts || !PersonalContactsEnabled()) return;
  // Checked only on the buddy list route; SetContactStatus makes its own comparison across all
  // rows of the contact.
  if (row.contactStatusKnown && row.contactStatus == kStatusFavorite) return;
  // Copied because the answer may come when the row no longer exists; the notice still needs the
  // name.
  const std::wstring name = row.displayName;
  buddyChanges_[id] = contacts->AddToBuddylist(
      id, [this, id, name](long status, const boost::shared_ptr<mdl::contact::DocumentObject>&) {
        OnBuddyDone(true, id, name, status);
      });
}

// Takes the id and name instead of a row, as a dialog may call it long after the row has gone. The
// contact is not deleted: with the contactStatus feature it is set to the plain contact state.
void HistoryParties::RemoveFromFavorites(const std::wstring& id, const std::wstring& name) {
  if (id.empty()) return;
  if (FeatureEnabled(L"contactStatus")) {
    SetContactStatus(id, name, kStatusContact);
    return;
  }
  mdl::contact::IContactManager* contacts = list_.Services().contacts;
  if (!contacts || !PersonalContactsEnabled()) return;
  buddyChanges_[id] = contacts->RemoveFromBuddylist(
      id, [this, id, name](long status, const boost::shared_ptr<mdl::contact::DocumentObject>&) {
        OnBuddyDone(false, id, name, status);
      });
}

void HistoryParties::OnBuddyDone(bool added, const std::wstring& id, const std::wstring& name, long status) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << (added ? L"Handle Add Favorite Done " : L"Handle Remove Favorite Done ")
                                                << status;
  if (Success(status)) {
    PostHistoryNotice(WithValue(added ? "%1% was added to the contact list" : "%1% was removed from the contact list",
                                name));
    // The rows change only after the server has agreed; a failure leaves them as they were and
    // posts the HTTP status as the notice's detail.
    StatusUpdated(id, added ? kStatusFavorite : kStatusContact, added);
  } else {
    PostHistoryNotice(Tr(added ? "Failed to add contact" : "Failed to remove contact"), HttpError(status));
  }
}

// Making a plain contact means taking the party out of its present group, which is why the
// question and the request both speak of removal.
void HistoryParties::ConfirmMakeContact(CommHistoryRow& row, wxWindow* parent) {
  if (row.contactStatusKnown && row.contactStatus == kStatusContact) return;
  const std::wstring id = row.item->contactId;
  const std::wstring name = row.displayName;
  const auto presentity = PresentityOf(row);
  // A blocked party is unblocked without a question; so is one whose
  // state nothing tells.
  if (!presentity || (FeatureEnabled(L"contactStatus") && presentity->GetContactStatus() == kStatusBlocked)) {
    RemoveFromFavorites(id, name);
    return;
  }
  const std::wstring status = presentity->GetContactStatus();
  // The title follows the group being left: a VIP reads "Remove from VIP?", a favourite "Remove
  // from favourites?", anything else "Remove from list?".
  const std::wstring from = status == kStatusVip ? Tr("VIP") : status == kStatusFavorite ? Tr("favourites") : Tr("list");
  auto* dialog = new MessageDialog(parent, WithValue("Remove from %1%?", from),
                                   _("This contact will be removed from your favourites list."), wxYES_NO,
                                   "wxART_QUESTION");
  dialog->SetName("RemoveFromFavourites");
  std::weak_ptr<bool> alive = alive_;
  dialog->okSignal.connect([this, alive, id, name] {
    // The dialog does not block, so this object may be gone by the time the user answers.
    if (!alive.expired()) RemoveFromFavorites(id, name);
  });
  dialog->Show();
}

void HistoryParties::ConfirmBlockContact(CommHistoryRow& row, wxWindow* parent) {
  // Blocking has no buddy list counterpart, so without the feature no question is asked.
  if (!FeatureEnabled(L"contactStatus")) return;
  if (row.contactStatusKnown && row.contactStatus == kStatusBlocked) return;
  const auto presentity = PresentityOf(row);
  // Only the wording depends on this: a party in the list is also told that it leaves the
  // favourites.
  const bool favourite = presentity && presentity->GetInList();
  const std::wstring message =
      favourite ? Tr("This contact will be removed from your favourites list and all calls from this contact will be "
                     "blocked.")
                : Tr("All calls from this contact will be blocked.");
  // Named as the row names the party.
  const std::wstring party =
      !row.displayName.empty() || !row.contact ? row.displayName : row.contact->GetDisplayName();
  auto* dialog = new MessageDialog(parent, WithValue("Block %1%?", party), message,
                                   wxOK | wxCANCEL, "wxART_QUESTION");
  dialog->SetName("BlockContact");
  // Copies for the answer, as the row may be replaced while the dialog is open.
  const std::wstring id = row.item->contactId;
  const std::wstring name = row.displayName;
  std::weak_ptr<bool> alive = alive_;
  dialog->okSignal.connect([this, alive, id, name] {
    if (!alive.expired()) SetContactStatus(id, name, kStatusBlocked);
  });
  dialog->Show();
}

void HistoryParties::SetContactStatus(const std::wstring& id, const std::wstring& name, const std::wstring& word) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Set Contact Status " << word;
  mdl::contact::IContactManager* contacts = list_.Services().contacts;
  if (id.empty() || !contacts) return;
  // Nothing to send when every row of the party shows that state already.
  bool differs = false;
  // Both flags are needed, because with no matching row differs stays false as well, and then the
  // request must still go out. A single row of unknown state is enough to send it.
  bool any = false;
  list_.ForEachRow([&](CommHistoryRow& row) {
    if (row.item->contactId != id) return;
    any = true;
    if (!row.contactStatusKnown || row.contactStatus != word) differs = true;
  });
  if (any && !differs) return;
  StatusChange& change = statusChanges_[id];
  // Releases the connection to an earlier request for the same contact before the new one takes
  // its place, so one change per id is followed at a time.
  change.done.reset();
  change.request = contacts->CreateContactStatusRequest(id);
  if (!change.request) return;
  // Connected before Set is called below, so that the answer cannot arrive unheard.
  change.done = change.request->ConnectSetDone(
      [this, name](const boost::shared_ptr<mdl::contact::IContactStatusRequest>& request, long status, long,
                   const mdl::contact::ContactStatus& result) {
        OnStatusSet(name, status, request ? request->GetId() : std::wstring(), result.present, result.contactStatus);
      });
  mdl::contact::ContactStatus status;
  // Marks the status word as given. OnStatusSet reads the same flag in the answer and stops when
  // it is not set.
  status.present = true;
  status.contactStatus = word;
  change.request->Set(status);
}

void HistoryParties::OnStatusSet(const std::wstring& name, long status, const std::wstring& id, bool present,
                                 const std::wstring& word) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Set Contact Status Done " << status << L" " << word;
  if (!present) return;
  const bool ok = Success(status);
  // The rows are updated before the notice appears. On failure they keep their old state.
  if (ok) StatusUpdated(id, word, false);
  struct Texts {
    const std::wstring& word;
    const char* success;
    const char* failure;
  };
  const Texts texts[] = {{kStatusContact, "%1% was removed from your favorite list", "Failed to remove contact"},
                         {kStatusBlocked, "%1% is now blocked", "Failed to block contact"},
                         {kStatusFavorite, "%1% was added to your favorite list", "Failed to add contact"},
                         {kStatusVip, "%1% is now VIP", "Failed to make contact a VIP"}};
  // A state word that is not in the table gets no notice, though on success its rows have been
  // updated above.
  for (const Texts& text : texts) {
    if (text.word != word) continue;
    if (ok) {
      PostHistoryNotice(WithValue(text.success, name));
    } else {
      PostHistoryNotice(Tr(text.failure), HttpError(status));
    }
    return;
  }
}

void HistoryParties::StatusUpdated(const std::wstring& id, const std::wstring& status, bool favorite) {
  if (id.empty()) return;
  // The flag matters only when no state word is given: an empty status with favorite set becomes
  // favourite.
  const std::wstring word = !status.empty() ? status : favorite ? kStatusFavorite : kStatusBlocked;
  // Corrects the remembered answer, or LearnStatus would give rows added later the old state. An
  // id not learnt yet is left out and gets fetched when needed.
  if (learnt_.count(id)) learnt_[id] = word;
  ForRows([&](const CommHistoryRow& row) { return row.item->contactId == id; },
          [&](CommHistoryRow& row) {
            row.contactStatus = word;
            row.contactStatusKnown = true;
          });
}

// --- a contact made of an entry ---------------------------------------------------------

void HistoryParties::CreateContact(CommHistoryRow& row, int state, wxWindow* parent) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Create Contact as " << state;
  const HistoryServices& services = list_.Services();
  // Without the personal contact setting there is no editor; the page for adding contacts opens
  // instead, when the services supply one.
  if (!PersonalContactsEnabled()) {
    if (services.openAddContactPage) services.openAddContactPage();
    return;
  }
  PersonalContactFrame::Services editor;
  editor.contacts = services.contacts;
  editor.labels = services.phoneLabels;
  editor.language = services.settings ? services.settings->GetString(L"/locale/language", L"en") : L"en";
  wxWindow* top = wxGetTopLevelParent(parent);
  // An existing contact is edited, and no saved handler is needed: changes come back through the
  // contact's own signal, which Watch connects under the same setting.
  if (row.contact) {
    auto* frame = new PersonalContactFrame(top, editor, row.contact, state, _("Edit contact"));
    frame->Show();
    return;
  }
  if (row.item->destination.empty() || row.item->number.empty()) return;
  auto* frame = new PersonalContactFrame(top, editor, nullptr, state, _("Add contact"));
  frame->AddNumber(row.item->number);
  // Copied for the saved handler, which applies the document to each row with this number and not
  // just to the one clicked.
  const std::wstring number = row.item->number;
  std::weak_ptr<bool> alive = alive_;
  frame->ConnectSaved([this, alive, number](const boost::shared_ptr<mdl::contact::ContactDocument>& document) {
    if (alive.expired() || !document) return;
    BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Contact Created " << document->contactId;
    ApplyContactDocument(*document, number);
  });
  frame->Show();
}

// Writes a newly saved contact into the rows at once, without waiting for its presence. First name
// "Ana", no last name, no status and showInDefaultContactList set give the label "Ana" and the
// favourite state.
void HistoryParties::ApplyContactDocument(const mdl::contact::ContactDocument& document, const std::wstring& number) {
  std::wstring name = document.firstName;
  if (!document.lastName.empty()) name += (name.empty() ? L"" : L" ") + document.lastName;
  const std::wstring word = !document.contactStatus.empty()  ? document.contactStatus
                            : document.showInDefaultContactList ? kStatusFavorite
                                                                : kStatusContact;
  // The test for an empty number matters: without it a contact saved without one would be written
  // into all rows that have no number.
  ForRows([&](const CommHistoryRow& row) { return !number.empty() && row.item->number == number; },
          [&](CommHistoryRow& row) {
            // From now on status changes, which look for rows by contact id, reach these rows too.
            row.item->contactId = document.contactId;
            row.contactStatus = word;
            row.contactStatusKnown = true;
            if (!name.empty()) {
              row.item->displayName = name;
              row.label = name;
            }
          });
  // One refresh is held at a time, so a second contact saved within two seconds replaces the first
  // one's. Rows still without a contact by then are skipped and keep the state set above.
  presenceRefresh_ = history::TimersOf(list_.Services()).StartOneShot(kPresenceRefreshMs, [this, number] {
    ForRows([&](const CommHistoryRow& row) { return row.item->number == number && row.contact; },
            [&](CommHistoryRow& row) { TakeStatusFromPresence(row); });
  });
}

}  // namespace gui
