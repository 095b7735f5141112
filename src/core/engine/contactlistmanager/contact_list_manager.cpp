/*
 * Keeps the people a client lists: remote entries from a presence list subscription, matches from
 * a local contact store, and a direct entry for a typed number. A search text goes through a
 * queue, then to the store and, as a filter, to the subscription; the answers come back through
 * separate callbacks that change the maps and signal the listeners. One refresh may be outstanding
 * at a time, so later texts wait and the newest wins. A list that ends or stays silent is
 * subscribed again through a service restart, which carries the search text and the known entries
 * over. Large local answers are made into contacts in slices, a timer turn each.
 */
#include "engine/contactlistmanager/contact_list_manager.h"

#include <algorithm>
#include <cwctype>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/address_helpers.h"
#include "engine/contact/contact_search.h"
#include "engine/contact/direct_entry_list_contact.h"
#include "engine/contact/list_contact.h"
#include "engine/contact/outlook_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/contact_list_log.h"
#include "engine/contactlistmanager/list_subscription_holders.h"
#include "engine/exchange/contact_list_calendar_poller.h"
#include "engine/iengine.h"
#include "engine/iservice_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/ipresence_list_subscription.h"
#include "engine/subscription/presentity.h"
#include "resip/data.h"
#include "resip/name_addr.h"
#include "resip/parse_exception.h"

namespace mdl {

brisol::LogChannel contactListChannel(L"contactlistmgr");

namespace {

// A queued search looks again every 200 ms for the pending refresh to end. With the limit of 50
// below, the 51st look that still finds it pending, about 10.2 s after the text was queued,
// restarts the service.
constexpr unsigned kSearchRetryMs = 200;
constexpr std::int32_t kRefreshRetryLimit = 50;
constexpr unsigned kWatchdogMs = 10000;
// The longest a saved text waits after a start; the list's first state sends it sooner.
constexpr unsigned kSavedQueryMs = 1000;
// How long a search answered stands for the same text searched again.
constexpr unsigned kAnswerFreshMs = 1000;
// The store's new matches made into contacts in one turn of the GUI loop
// (a screenful and more; each costs its address and its record), and the
// pause before the next slice, in which the window paints and reads keys.
constexpr std::size_t kLocalSlice = 100;
constexpr unsigned kLocalSliceDelayMs = 1;

// The name a store's contact is listed by.
const std::wstring& ListedName(const ContactInfo& record) {
  // Returned by reference into the record, so the record has to outlive the name.
  return record.displayName.empty() ? record.company : record.displayName;
}

bool IsBlank(const std::wstring& text) {
  // True for an empty text too, as all_of holds on an empty range.
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c); });
}

// A full name of white space alone counts as none, and the company stands in for it.
const std::wstring& ListedName(const ::Contact& record) { return IsBlank(record.fullName) ? record.company : record.fullName; }

std::wstring Text(const resip::Uri& uri) { return brisol::Utf8ToWide(resip::Data::from(uri).str()); }

// A listener's exception is logged; the operation goes on.
template <class F>
void Guarded(F emit) {
  // Signals are sent in the middle of state changes. An exception let through here would leave the
  // steps after the signal undone, such as clearing the text being searched or arming the next
  // timer.
  try {
    emit();
  } catch (...) {
    BLOG_ERROR(contactListChannel) << L"A CATCH_ALL exception occurred: "
                                   << brisol::Utf8ToWide(boost::current_exception_diagnostic_information());
  }
}

// Trimmed (the locale's white space) first, then without double quotes.
std::wstring SearchText(const std::wstring& query) {
  // Because the quotes go last, blanks just inside them stay: a quoted "Bob Lund" with blanks
  // around it becomes Bob Lund, while " Bob" keeps its leading blank.
  std::size_t begin = 0;
  std::size_t end = query.size();
  while (begin < end && std::iswspace(query[begin])) ++begin;
  while (end > begin && std::iswspace(query[end - 1])) --end;
  std::wstring text;
  for (std::size_t i = begin; i < end; ++i) {
    if (query[i] != L'"') text += query[i];
  }
  return text;
}

}  // namespace

ContactListManager::ContactListManager(IUserAccount& account) : ContactListManager(account, GlibTimerSource()) {}

ContactListManager::ContactListManager(IUserAccount& account, ITimerSource& timers)
    : account_(account),
      timers_(timers),
      listRetry_(timers),
      dialogRetry_(timers) {
  IEngine* engine = account_.GetEngine();
  // Without an engine or a user agent both pointers stay null. The manager then runs without
  // remote lists, and the searches check for a missing presence list before they use it.
  if (IUAServices* agent = engine ? engine->GetUserAgent() : nullptr) {
    presenceListUac_ = agent->GetPresenceListUac();
    dialogListUac_ = agent->GetDialogListUac();
  }
  // The search object reports back through the two connections below, for a result or a failure.
  // Both carry the text they belong to, by which late ones are told apart.
  contactSearch_ = std::make_unique<ContactSearch>(account_, L"");
  searchResultConnection_ = contactSearch_->ConnectOnSearchRecords(
      [this](const std::wstring& query, unsigned int count, const std::vector<const ::Contact*>& records) {
        OnLocalSearchResult(query, count, records);
      });
  searchFailureConnection_ = contactSearch_->ConnectOnSearchFailed(
      [this](const std::wstring& query, const std::wstring& error, int code) { OnLocalFailure(query, error, code); });
  calendarPoller_ = std::make_unique<ContactListCalendarPoller>(
      account_, [this] { return CalendarContacts(); },
      [this](long status) { Guarded([this, status] { exchangeCredentialsError_(status); }); }, timers_);
}

// Makes a fresh snapshot at each call, with one element for each remote entry. An entry without a
// presentity or without a person text is still included, its mailbox left empty.
std::vector<CalendarPolledContact> ContactListManager::CalendarContacts() const {
  std::vector<CalendarPolledContact> contacts;
  contacts.reserve(remoteContacts_.size());
  for (const auto& [uri, contact] : remoteContacts_) {
    CalendarPolledContact polled;
    std::wstring mailbox;
    const boost::shared_ptr<Presentity> presentity = contact->GetPresentity();
    if (presentity && presentity->GetTrimmedPersonText(mailbox)) polled.mailbox = mailbox;
    // The setter holds the contact weakly: a calendar answer that comes after the entry has left
    // the list finds nothing to lock and is dropped, and the snapshot keeps no contact alive.
    const boost::weak_ptr<RemoteListContact> weak = contact;
    polled.setCalendarState = [weak](int state) {
      if (const boost::shared_ptr<RemoteListContact> held = weak.lock()) held->SetCalendarState(state);
    };
    contacts.push_back(std::move(polled));
  }
  return contacts;
}

ContactListManager::~ContactListManager() {
  // The poller goes first, since its callbacks read the remote contacts and send a signal of this
  // object. The timers follow, as their callbacks hold this pointer too, and then the two list
  // holders, which were given this object as their listener.
  calendarPoller_.reset();
  listRetry_.Cancel();
  dialogRetry_.Cancel();
  savedQueryTimer_.reset();
  watchdogTimer_.reset();
  searchTimer_.reset();
  dialogList_.reset();
  presenceList_.reset();
}

// ---- connections -----------------------------------------------------------------------------

#define CONNECT(Name, SignalType, member) \
  ContactListManager::SignalType::Connection ContactListManager::Name(const SignalType::Slot& slot) { \
    return member.Connect(slot);                                                                   \
  }
CONNECT(ConnectOnRemoteContactsChanged, RemoteContactsChangedSignal, remoteContactsChanged_)
CONNECT(ConnectOnRemoteContactsRemoved, CodeSignal, remoteContactsRemoved_)
CONNECT(ConnectOnRemoteContactSearchStarted, TextSignal, remoteContactSearchStarted_)
CONNECT(ConnectOnRemoteContactSearchFailed, TextSignal, remoteContactSearchFailed_)
CONNECT(ConnectOnLocalContactsAdded, LocalContactsAddedSignal, localContactsAdded_)
CONNECT(ConnectOnLocalContactsTerminated, LocalContactsTerminatedSignal, localContactsTerminated_)
CONNECT(ConnectOnLocalContactSearchStarted, TextSignal, localContactSearchStarted_)
CONNECT(ConnectOnLocalSearchFailed, LocalSearchFailedSignal, localSearchFailed_)
CONNECT(ConnectOnLocalContactListUpdated, LocalContactListUpdatedSignal, localContactListUpdated_)
CONNECT(ConnectOnDirectEntryAdded, DirectEntrySignal, directEntryAdded_)
CONNECT(ConnectOnDirectEntryRemoved, DirectEntrySignal, directEntryRemoved_)
CONNECT(ConnectOnSearchStarted, SearchStartedSignal, searchStarted_)
CONNECT(ConnectOnPresenceListTerminated, CodeSignal, presenceListTerminated_)
CONNECT(ConnectOnDialogListTerminated, CodeSignal, dialogListTerminated_)
CONNECT(ConnectOnHighlightSettingChanged, HighlightSignal, highlightSettingChanged_)
CONNECT(ConnectOnExchangeCredentialsError, CodeSignal, exchangeCredentialsError_)
#undef CONNECT

// ---- getters -----------------------------------------------------------------------------------

std::wstring ContactListManager::GetSearchFilter() {
  // With a list, this is the filter last set on the subscription, trimmed and without quotes, or
  // empty if the text made no address. Without one it is the text as typed.
  return presenceList_ ? presenceList_->GetSubscription()->GetSearchFilter() : currentQuery_;
}

// Counts a text saved for a later start, one in the queue and a refresh on its way. A local store
// that has yet to answer does not count.
bool ContactListManager::IsSearchPending() { return !savedQuery_.empty() || !searchQueue_.empty() || IsRefreshPending(); }

RemoteListContacts ContactListManager::GetRemoteContacts() {
  RemoteListContacts contacts;
  contacts.reserve(remoteContacts_.size());
  for (const auto& [uri, contact] : remoteContacts_) contacts.push_back(contact);
  return contacts;
}

ListContacts ContactListManager::GetLocalContacts() {
  ListContacts contacts;
  contacts.reserve(localContacts_.size());
  for (const auto& [key, contact] : localContacts_) contacts.push_back(contact);
  return contacts;
}

std::wstring ContactListManager::GetLocalStoreName() {
  return contactSearch_ ? contactSearch_->GetName() : std::wstring();
}

std::optional<resip::Uri> ContactListManager::GetDialogListUri() const { return dialogListUri_; }

// ---- service life -------------------------------------------------------------------------------

void ContactListManager::Start() {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::Start isRunning=" << (IsStarted() ? 1 : 0);
  Network::ServiceManager::Start();
}

void ContactListManager::DoStart() {
  resip::Uri uri;
  try {
    uri = account_.GetAddressOfRecord().uri();
  } catch (const std::exception& e) {
    BLOG_ERROR(contactListChannel) << L"ContactListManager::Start, no address of record: "
                                   << brisol::Utf8ToWide(e.what());
  }
  uri.user() = "myContacts";
  uri.param(resip::p_transport) = "TCP";
  const boost::shared_ptr<IRemoteSettings> settings = account_.GetRemoteSettings();
  const std::wstring configured = settings ? settings->GetContactListUri() : std::wstring();
  if (IRemoteSettingsManager* manager = account_.GetRemoteSettingsManager()) {
    // Connected anew at each start, because DoStop drops the connection.
    remoteSettingsConnection_ = manager->ConnectSettingsChanged(
        [this](const IRemoteSettings& before, const IRemoteSettings& after, RemoteSettingsAction*) {
          OnRemoteSettingsUpdated(before, after);
        });
  }
  if (!configured.empty()) {
    try {
      // The parsed value is assigned only if parsing succeeds, so a malformed setting leaves the
      // default address in place.
      uri = resip::Uri(resip::Data(brisol::WideToUtf8(configured)));
    } catch (const resip::ParseException&) {
      BLOG_WARNING(contactListChannel) << L"ContactListManager::Start, contact-list-uri is no SIP URI: " << configured;
    }
  }
  listUri_ = uri;
  // The flag has served the stop just before this start. Left set, it would make a later sign-out
  // keep the retry's steps instead of starting them over.
  retryRestart_ = false;
  refreshRetryCount_ = 0;
  watchdogTimer_.reset();
  savedQueryTimer_.reset();
  BLOG_TRACE(contactListChannel) << L"ContactListManager::Start, using uri " << Text(listUri_);

  if (presenceListUac_) {
    presenceList_ =
        std::make_unique<PresenceListSubscriptionHolder>(*presenceListUac_, this, listUri_, account_.GetUserProfile());
    AddStoppable(boost::static_pointer_cast<IStoppable>(presenceList_->GetSubscription()));
  } else {
    BLOG_ERROR(contactListChannel) << L"ContactListManager::Start, no presence lists in this user agent";
  }

  if (!savedQuery_.empty()) {
    BLOG_TRACE(contactListChannel) << L"We need to search for saved query: " << savedQuery_;
    // Two things can start the saved search: this timer, or the list's first report in
    // OnPresentitiesChanged, which drops the timer. Whichever comes first, QueueSearch clears the
    // saved text, so it is sent once.
    savedQueryTimer_ = timers_.StartOneShot(kSavedQueryMs, [this] {
      BLOG_TRACE(contactListChannel) << L"Search for saved query: " << savedQuery_;
      // A copy, because QueueSearch clears savedQuery_ before it uses its argument; a reference to
      // the member would arrive empty.
      const std::wstring query = savedQuery_;
      Search(query);
    });
  }
}

// Undoes a start in one of two ways. A plain stop empties the remote entries and tells the
// listeners; the manager's own restart, marked by keepListed_, leaves them for the next list's
// first state to sort out. Local contacts, the direct entry, timers and queued texts go in both.
void ContactListManager::DoStop() {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::DoStop Begin";
  StopDialogListSubscription(true);
  if (keepListed_) {
    // The manager's own restart (the list ended, or a search went
    // unanswered): the entries stay as last known until the new list's
    // first state, which then says who is still listed. Emptied, the list
    // blinked empty and back, and every open card and selection went.
    heldOverRestart_ = !remoteContacts_.empty();
    dialogSources_.clear();
  } else {
    RemoveRemoteContacts(0);
  }
  RemoveLocalContacts();
  remoteSettingsConnection_.reset();
  presenceList_.reset();
  // Whoever wants the text back after a restart has to save it before the stop, as RestartService
  // does.
  currentQuery_.clear();
  freshTimer_.reset();
  RemoveDirectEntryContact();
  searchTimer_.reset();
  watchdogTimer_.reset();
  savedQueryTimer_.reset();
  searchQueue_.clear();
  refreshRetryCount_ = 0;
  // A stop of the account's services (a sign-out) starts the steps over; the
  // retry's own restart keeps them.
  if (retryRestart_) {
    // Cancel drops the waiting try but not the steps reached, so a list that keeps ending is not
    // asked for at the first step's pace each time.
    listRetry_.Cancel();
  } else {
    listRetry_.Reset();
  }
  dialogRetry_.Reset();
  calendarPoller_->Stop();
  BLOG_TRACE(contactListChannel) << L"ContactListManager::DoStop End";
}

void ContactListManager::DoForceStop() {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::DoForceStop";
  DoStop();
}

// Restarts this service alone and carries the search over it. The text goes into savedQuery_,
// which DoStop leaves untouched and DoStart picks up.
void ContactListManager::RestartService() {
  BLOG_INFO(contactListChannel) << L"Restart current service";
  savedQuery_ = currentQuery_;
  if (!searchQueue_.empty()) {
    // The newest text still waiting takes precedence over the one last sent: with "li" sent and
    // "lin" and "lind" queued, "lind" is searched after the restart.
    savedQuery_ = searchQueue_.back();
    searchQueue_.clear();
  }
  if (Network::IServiceManager* tree = account_.GetServiceManager()) {
    // Set only around the call, for the stop made within it; a later stop from outside has to
    // empty the list.
    keepListed_ = true;
    tree->RestartService(*this);
    keepListed_ = false;
  } else {
    BLOG_ERROR(contactListChannel) << L"Restart current service: the account has no service tree";
  }
}

void ContactListManager::OnRemoteSettingsUpdated(const IRemoteSettings& before, const IRemoteSettings& after) {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::OnRemoteSettingsUpdated";
  if (before.GetContactListUri() == after.GetContactListUri()) return;
  // Goes to the tree directly, with keepListed_ still false: the setting names another list, so
  // the entries of the former one are removed rather than held over.
  if (Network::IServiceManager* tree = account_.GetServiceManager()) tree->RestartService(*this);
}

void ContactListManager::SetHighlight(bool on) {
  if (on == highlight_) return;
  highlight_ = on;
  Guarded([this, on] { highlightSettingChanged_(GetRemoteContacts(), on); });
  // The same text, searched again with the new flag.
  const std::wstring query = currentQuery_;
  // QueueSearch and not Search, which would take the unchanged text as answered already and never
  // send the new flag.
  QueueSearch(query);
}

// ---- list subscriptions -----------------------------------------------------------------------

void ContactListManager::StartDialogListSubscription(const resip::Uri& uri) {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::StartDialogListSubscription for uri: " << Text(uri);
  if (!dialogListUac_) return;
  dialogList_ = std::make_unique<DialogListSubscriptionHolder>(*dialogListUac_, this, uri, account_.GetUserProfile());
  // Kept to compare with the address named by later presence list updates, so that the dialog list
  // is replaced only when that address changes.
  dialogListUri_ = uri;
}

void ContactListManager::StopDialogListSubscription(bool force) {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::StopDialogListSubscription isForce=" << (force ? 1 : 0);
  if (dialogList_) {
    // The shared pointer keeps the subscription alive through the stop, whatever the stop sets
    // off.
    if (const boost::shared_ptr<IDialogListSubscription> subscription = dialogList_->GetSubscription()) {
      if (force) {
        subscription->ForceStop();
      } else {
        subscription->Stop();
      }
    }
  }
  dialogList_.reset();
  dialogListUri_.reset();
  // Otherwise a retry still waiting would start a dialog list that has just been given up.
  dialogRetry_.Cancel();
}

void ContactListManager::RestartDialogListSubscription() {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::RestartDialogListSubscription";
  resip::Uri related;
  // The address is taken from the presence list as it is now, not from the dialog list being
  // stopped. If the presence list names none any more, the dialog list stays stopped.
  const bool known = presenceList_ && presenceList_->GetSubscription()->GetRelatedUri(related);
  StopDialogListSubscription(false);
  if (known) StartDialogListSubscription(related);
}

void ContactListManager::OnPresenceListUpdated() {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::OnPresenceListUpdated";
  // An update proves that the server answers, which the retry is told so that its steps can begin
  // again.
  listRetry_.Answered();
  calendarPoller_->OnPresenceListUpdated();
  resip::Uri related;
  // The dialog list follows the address the presence list names: none stops it, a first one starts
  // it, another one replaces it, and the same one leaves the running subscription alone.
  if (!presenceList_ || !presenceList_->GetSubscription()->GetRelatedUri(related)) {
    StopDialogListSubscription(false);
  } else if (!dialogList_) {
    StartDialogListSubscription(related);
  } else if (!dialogListUri_ || !(related == *dialogListUri_)) {
    StopDialogListSubscription(false);
    StartDialogListSubscription(related);
  }
}

// The entries are not removed here. They stay as last known until the retry's restart, whose first
// new state decides which of them remain.
void ContactListManager::OnPresenceListTerminated(long code) {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::OnPresenceListTerminated responseCode=" << code;
  // A dialog the server lost (0, 481, 504) has no dialog list to end politely.
  StopDialogListSubscription(code == 0 || code == 481 || code == 504);
  calendarPoller_->Stop();
  // Whatever ended it (silence, a lost dialog, a refusal), the list alone is
  // subscribed again, one SUBSCRIBE a step.
  const unsigned delay = listRetry_.Ended([this] {
    // Has to be set before the restart, since the stop within it reads the flag to choose between
    // cancelling the retry and resetting its steps.
    retryRestart_ = true;
    RestartService();
  });
  BLOG_INFO(contactListChannel) << L"The contact list ended (" << code << L"); asked for again in " << delay / 1000
                                << L" s";
  // The user is told: a list that ended shows only the last known state.
  Guarded([this, code] { presenceListTerminated_(code); });
}

// Turns presentities into contacts and reports all changes in one signal. While a text is saved,
// the report is only used to start that search; the subscription keeps its presentities, and the
// held-over branch reads them from there later.
void ContactListManager::OnPresentitiesChanged(const PresentityMap& added, const PresentityMap& removed) {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::OnPresentitiesChanged";
  if (!savedQuery_.empty()) {
    BLOG_TRACE(contactListChannel) << L"Ignore PresentitiesChanged as we're waiting to perform a search on saved query";
    // The first state shows that the list is up, so the saved text need not wait out its timer.
    // With no timer armed there is nothing to bring forward.
    if (savedQueryTimer_) {
      BLOG_TRACE(contactListChannel) << L"Perform search on saved query: " << savedQuery_;
      savedQueryTimer_.reset();
      // Copied for the same reason as in DoStart: the search clears the member.
      const std::wstring query = savedQuery_;
      Search(query);
    }
    return;
  }
  // Only the answer to the search ends its watch: an entry's news on the
  // way before it says nothing of the search.
  if (!IsRefreshPending()) {
    watchdogTimer_.reset();
    unansweredQuery_.reset();
  }
  RemoteListContacts addedContacts;
  RemoteListContacts removedContacts;
  // A copy, since entries found in the full list may join it below. Addresses already in it keep
  // their presentity, as emplace does not overwrite.
  PresentityMap adding = added;
  if (heldOverRestart_) {
    // The first state of the list made again: the entries held over the
    // restart that it does not name go, and each it names comes as its new
    // contact (also one the subscription took before this report, while a
    // search saved over the restart waited).
    heldOverRestart_ = false;
    // Compares the full new state with the entries held. If bob and eve were held and the new
    // state names bob and ann, eve is removed, ann is added, and bob, whose presentity is a new
    // object, comes as a new contact in place of the old.
    const PresentityMap listed = presenceList_ ? presenceList_->GetSubscription()->GetPresentities() : added;
    for (auto it = remoteContacts_.begin(); it != remoteContacts_.end();) {
      if (listed.count(it->first)) {
        ++it;
        continue;
      }
      removedContacts.push_back(it->second);
      it = remoteContacts_.erase(it);
    }
    for (const auto& [uri, presentity] : listed) {
      const auto held = remoteContacts_.find(uri);
      if (held == remoteContacts_.end() || held->second->GetPresentity() != presentity) adding.emplace(uri, presentity);
    }
  }
  for (const auto& [uri, presentity] : adding) {
    const auto contact = boost::make_shared<RemoteListContact>(&account_, uri, presentity);
    auto [place, inserted] = remoteContacts_.emplace(uri, contact);
    if (!inserted) {
      // An entry held already (its old presentity ended): the new one,
      // with the live presence, takes its place, and the GUI is told both.
      removedContacts.push_back(place->second);
      place->second = contact;
    }
    addedContacts.push_back(contact);
    // Dialogs can be reported before their contact exists. They are remembered by address and
    // attached here; OnDialogsAdded covers the opposite order.
    const auto source = dialogSources_.find(uri);
    if (source != dialogSources_.end()) contact->SetDialogs(source->second);
  }
  for (const auto& [uri, presentity] : removed) {
    const auto found = remoteContacts_.find(uri);
    // An address no longer held is passed over, so a contact already reported as removed above is
    // not reported twice.
    if (found == remoteContacts_.end()) continue;
    removedContacts.push_back(found->second);
    remoteContacts_.erase(found);
  }
  Guarded([&] { remoteContactsChanged_(addedContacts, removedContacts); });
}

void ContactListManager::RemoveRemoteContacts(long code) {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::RemoveRemoteContacts responseCode=" << code;
  // Sent while the entries are still in place. The change signal at the end comes after the map is
  // emptied, so a listener that asks for the contacts then gets none.
  Guarded([this, code] { remoteContactsRemoved_(code); });
  heldOverRestart_ = false;
  RemoteListContacts removed;
  for (const auto& [uri, contact] : remoteContacts_) {
    contact->OnPresentityTerminated();
    removed.push_back(contact);
  }
  remoteContacts_.clear();
  dialogSources_.clear();
  if (!removed.empty()) Guarded([&] { remoteContactsChanged_(RemoteListContacts(), removed); });
}

void ContactListManager::OnDialogsAdded(const DialogsMap& added) {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::OnDialogsAdded";
  for (const auto& [uri, dialogs] : added) {
    // Remembered even when no contact has the address yet; OnPresentitiesChanged attaches it once
    // one is made.
    dialogSources_.emplace(uri, dialogs);
    const auto contact = remoteContacts_.find(uri);
    if (contact != remoteContacts_.end()) contact->second->SetDialogs(dialogs);
  }
}

void ContactListManager::OnDialogsTerminated(const DialogsMap& terminated) {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::OnDialogsTerminated";
  // Forgotten, so that a contact made later for this address is not given dialogs that have ended.
  for (const auto& [uri, dialogs] : terminated) dialogSources_.erase(uri);
}

void ContactListManager::OnDialogListTerminated(long code) {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::OnDialogListTerminated responseCode=" << code;
  dialogListTerminated_(code);
  dialogSources_.clear();
  // The busy lamps come back by themselves, one SUBSCRIBE a step: a server
  // that refused each new one was asked again at once, in a loop, and one
  // that fell silent (code 0) was never asked again.
  if (!dialogList_) return;
  const unsigned delay = dialogRetry_.Ended([this] { RestartDialogListSubscription(); });
  BLOG_INFO(contactListChannel) << L"The dialog list ended (" << code << L"); asked for again in " << delay / 1000
                                << L" s";
}

void ContactListManager::OnDialogListUpdated() {
  BLOG_TRACE(contactListChannel) << L"ContactListManager::OnDialogListUpdated";
  dialogRetry_.Answered();
}

// ---- searches -----------------------------------------------------------------------------------

bool ContactListManager::IsRefreshPending() const {
  // Without a presence list nothing can be pending, so a search goes ahead at once with its local
  // part.
  return presenceList_ && presenceList_->GetSubscription()->IsRefreshRequestPending();
}

void ContactListManager::ArmSearchTimer() {
  // Replaces a timer already waiting: texts that come less than 200 ms apart push the next try
  // back until the typing pauses.
  searchTimer_ = timers_.StartOneShot(kSearchRetryMs, [this] { DoSearchForNextQuery(); });
}

// Skips a repeat of what was just answered. Callers that need the text sent regardless use
// QueueSearch.
void ContactListManager::Search(const std::wstring& query) {
  if (IsAnsweredAndFresh(query)) {
    BLOG_DEBUG(contactListChannel) << L"Searching: " << query << L" (answered already)";
    return;
  }
  QueueSearch(query);
}

bool ContactListManager::IsAnsweredAndFresh(const std::wstring& query) const {
  // Return searches the text the pause before it searched already. Only a
  // search started moments ago, with each of its parts answered and none
  // failed, stands for the same text again: the store tells no changes, and
  // an answer that old is as recent as one still on its way would be.
  return IsStarted() && freshTimer_ && !currentSearchFailed_ && query == currentQuery_ && searchQueue_.empty() &&
         savedQuery_.empty() && localSearchText_.empty() && !watchdogTimer_ && !IsRefreshPending();
}

void ContactListManager::QueueSearch(const std::wstring& query) {
  BLOG_DEBUG(contactListChannel) << L"Searching: " << query;
  // A newer text overrides one saved for a restart. With the saved text gone, list reports are
  // handled again instead of being ignored.
  savedQuery_.clear();
  savedQueryTimer_.reset();
  if (!IsStarted()) {
    // Asked for before the list is up (a page's search, or a keystroke just
    // after sign-in): kept, and searched for once the list has started.
    BLOG_DEBUG(contactListChannel) << L"Not running: searching once started";
    savedQuery_ = query;
    return;
  }
  const bool pending = IsRefreshPending();
  BLOG_DEBUG(contactListChannel) << L"We have " << searchQueue_.size() << L" outstanding search requests and "
                                 << L" IsRefreshRequestPending is: " << (pending ? 1 : 0);
  // Texts left in the queue mean that a try is already due, so this one joins them and is not sent
  // ahead of it.
  const bool busy = pending || !searchQueue_.empty();
  searchQueue_.push_back(query);
  if (busy) {
    ArmSearchTimer();
  } else {
    DoSearchForNextQuery();
  }
}

void ContactListManager::DoSearchForNextQuery() {
  if (searchQueue_.empty()) {
    BLOG_DEBUG(contactListChannel) << L"No more buffered searches to perform";
    return;
  }
  const bool pending = IsRefreshPending();
  BLOG_DEBUG(contactListChannel) << L"Attempting to initiate search: We have " << searchQueue_.size()
                                 << L" outstanding search requests and " << L" IsRefreshRequestPending is: "
                                 << (pending ? 1 : 0);
  if (pending) {
    ++refreshRetryCount_;
    BLOG_DEBUG(contactListChannel) << L"We still have a refresh pending! number of retry: " << refreshRetryCount_;
    // The refresh has gone unanswered for the whole limit. The restart saves the newest queued
    // text, and DoStop sets the counter back to zero.
    if (refreshRetryCount_ > kRefreshRetryLimit) {
      BLOG_DEBUG(contactListChannel) << L"Something is wrong, restarting service";
      RestartService();
      return;
    }
    ArmSearchTimer();
    return;
  }
  watchdogTimer_.reset();
  refreshRetryCount_ = 0;
  BLOG_DEBUG(contactListChannel) << L"Buffered request count is now " << searchQueue_.size();
  // Only the last text survives: with "l", "li" and "lin" waiting, "lin" is searched and the
  // others are dropped without a signal.
  while (!searchQueue_.empty()) {
    currentQuery_ = searchQueue_.front();
    searchQueue_.pop_front();
  }
  currentSearchFailed_ = false;
  // The timer serves as a flag: while it exists, the search began less than a second ago. It is
  // only one of the conditions for treating a repeat as answered.
  freshTimer_ = timers_.StartOneShot(kAnswerFreshMs, [this] { freshTimer_.reset(); });
  BLOG_INFO(contactListChannel) << L"Starting search for: " << currentQuery_;
  const std::wstring text = SearchText(currentQuery_);
  // Set before the store is asked, because an answer is accepted only if it carries this text, and
  // a store may answer within the call.
  localSearchText_ = text;

  resip::NameAddr address;
  bool addressed = !text.empty();
  if (addressed) {
    try {
      // The address decides the kind of search: none clears the results, one marked as a phone
      // number makes a direct entry, and any other searches the store by name.
      MakeDialUri(account_, text, address);
    } catch (const resip::BaseException&) {
      addressed = false;
    }
  }
  if (!addressed) {
    RemoveLocalContacts();
    RemoveDirectEntryContact();
    // An empty filter undoes the previous search on the server, so that the remote list does not
    // stay narrowed by a text no longer there.
    if (presenceList_) SendSearchRequest(std::wstring(), false);
    return;
  }

  const resip::Uri& uri = address.uri();
  if (uri.exists(resip::p_user) && uri.param(resip::p_user) == "phone") {
    // A typed number does not search the store. With the text cleared, a late answer to an earlier
    // name is dropped and the local part counts as answered.
    localSearchText_.clear();
    RemoveLocalContacts();
    try {
      if (directEntry_) {
        // An entry already shown is changed in place, so typing on in a number sends no removal
        // and addition for each digit.
        directEntry_->SetNameAddr(address);
        directEntry_->SetQuery(text);
      } else {
        directEntry_ = boost::make_shared<DirectEntryListContact>(&account_, RemoteId(address, false));
        directEntry_->SetQuery(text);
        // Its own reference, so the entry lives through the signal even if a listener starts a
        // search that removes it.
        const boost::shared_ptr<DirectEntryListContact> added = directEntry_;
        Guarded([this, &added] { directEntryAdded_(added); });
      }
    } catch (const std::invalid_argument& e) {
      BLOG_WARNING(contactListChannel) << L"No direct entry for " << text << L": " << brisol::Utf8ToWide(e.what());
    }
  } else {
    if (contactSearch_ && contactSearch_->IsEnabled()) {
      localContactSearchStarted_(text);
      contactSearch_->SearchByName(text);
    }
    RemoveDirectEntryContact();
  }
  if (presenceList_) SendSearchRequest(text, highlight_);
  Guarded([this] { searchStarted_(); });
}

void ContactListManager::SendSearchRequest(const std::wstring& text, bool highlight) {
  BLOG_INFO(contactListChannel) << L"Sending search request for: " << text;
  // Announced before the filter is set, so that listeners hear of the start before any answer the
  // change may bring.
  remoteContactSearchStarted_(text);
  const boost::shared_ptr<IPresenceListSubscription> subscription = presenceList_->GetSubscription();
  subscription->SetSearchFilter(text, highlight);
  // Watched only when a refresh went out: the same text again sends
  // nothing, and would otherwise restart the manager 10 s later.
  if (subscription->IsRefreshRequestPending()) {
    watchdogTimer_ = timers_.StartOneShot(kWatchdogMs, [this] { OnSearchUnanswered(); });
  }
}

void ContactListManager::OnSearchUnanswered() {
  const std::wstring query = currentQuery_;
  // The first silence restarts the service, the second for the same text is reported as a failure.
  // For "lind" sent at 0 s, the restart comes at 10 s; the saved text is sent again within about a
  // second of the new start and fails 10 s after that. The remembered text survives the restart
  // because DoStop does not touch it.
  if (unansweredQuery_ != query) {
    BLOG_WARNING(contactListChannel) << L"No answer to the search for '" << query << L"': restarting";
    unansweredQuery_ = query;
    RestartService();
    return;
  }
  BLOG_WARNING(contactListChannel) << L"No answer to the search for '" << query << L"' again: it failed";
  unansweredQuery_.reset();
  Guarded([this, &query] { remoteContactSearchFailed_(query); });
}

void ContactListManager::OnLocalSearchResult(const std::wstring& query, unsigned int count,
                                             const std::vector<const ::Contact*>& records) {
  // Drops an answer that was overtaken: one for "li" that arrives once "lin" is being searched
  // would put the wrong people in the list.
  if (query != localSearchText_) return;
  CommitLocalChanges(records, count);
  // Empty means that the local part has been answered, which IsAnsweredAndFresh relies on.
  localSearchText_.clear();
}

// Brings the local contacts in line with a new answer: those it does not name leave at once, those
// it names stay, and the rest are queued as copied records. Since they are copied, the caller's
// records need to last only for this call.
void ContactListManager::CommitLocalChanges(const std::vector<const ::Contact*>& records, unsigned int count) {
  // A new answer replaces what an earlier one still had to make.
  DropPendingLocalContacts();
  // Views into the records' own ids, which spares a copy of each; valid as long as the records
  // are, and used only within this method.
  std::unordered_set<std::wstring_view> found;
  found.reserve(records.size());
  for (const ::Contact* record : records) found.insert(record->entryId);
  ListContacts removed;
  for (auto it = localContacts_.begin(); it != localContacts_.end();) {
    if (found.count(it->first)) {
      ++it;
      continue;
    }
    it->second->OnPresentityTerminated();
    removed.push_back(it->second);
    // The map node is moved out whole instead of being erased, so freeing the contact can wait for
    // a later turn. The iterator steps on before its node is taken away.
    retiredContacts_.push_back(localContacts_.extract(it++));
  }
  // With 300 records of which 100 are held already, room for 200 is reserved. The min keeps the
  // unsigned subtraction from wrapping below zero.
  pendingRecords_.reserve(records.size() - std::min(records.size(), localContacts_.size()));
  for (const ::Contact* record : records) {
    // One the list holds already stays as it is: its address is not made
    // again (a keystroke that narrows the search keeps most of them).
    if (localContacts_.count(record->entryId)) continue;
    // Without a name or a company there is nothing to list or sort the record by.
    if (IsBlank(record->fullName) && IsBlank(record->company)) continue;
    // The order holds indexes into pendingRecords_, so sorting moves small numbers and not whole
    // records. They stay valid because the records are cleared only once no index is left or all
    // are dropped.
    pendingOrder_.push_back(static_cast<std::uint32_t>(pendingRecords_.size()));
    pendingRecords_.push_back(*record);
  }
  localCount_ = count;
  SortPendingByName();
  // The first slice runs at once and reports even if it adds nothing, since the removals and the
  // new count have to reach the listeners.
  MakeLocalSlice(std::move(removed), true);
}

void ContactListManager::SortPendingByName() {
  // Each name folded once: sorting by `NameLess` itself folded both names
  // at every comparison, and picking each slice's first from what was left
  // compared them all again (most of a turn for thousands of matches).
  // `NameLess` is the folded names' order, then the names' own.
  std::vector<std::pair<std::wstring, const std::wstring*>> keys(pendingRecords_.size());
  for (std::uint32_t index : pendingOrder_) {
    const std::wstring& name = ListedName(pendingRecords_[index]);
    std::wstring& folded = keys[index].first;
    folded.resize(name.size());
    std::transform(name.begin(), name.end(), folded.begin(), FoldForNameOrder);
    // Points into the record, not to a copy; the records must not move or change until the sort is
    // done.
    keys[index].second = &name;
  }
  // Last first: each slice takes the end of what is left.
  std::sort(pendingOrder_.begin(), pendingOrder_.end(), [&keys](std::uint32_t a, std::uint32_t b) {
    const auto& [foldedA, nameA] = keys[a];
    const auto& [foldedB, nameB] = keys[b];
    if (foldedA != foldedB) return foldedB < foldedA;
    return *nameB < *nameA;
  });
}

// Makes up to 100 pending records into contacts, reports them, frees some retired ones, and arms a
// timer if anything is left. With 250 new matches the slices are 100, 100 and 50; the first one's
// report carries the removals, and each report carries the store's full count.
void ContactListManager::MakeLocalSlice(ListContacts removed, bool report) {
  localSliceTimer_.reset();
  // The slice is the first by name of what is left, so the list's top is
  // right from the first turn and later slices only add below it.
  const std::size_t n = std::min(kLocalSlice, pendingOrder_.size());
  // With nothing pending, n is 0 and this is the end itself, so the loop is skipped.
  const auto first = pendingOrder_.end() - static_cast<std::ptrdiff_t>(n);
  ListContacts added;
  added.reserve(n);
  for (auto it = pendingOrder_.end(); it != first;) {
    ::Contact& stored = pendingRecords_[*--it];
    const ContactInfo record(stored);
    resip::NameAddr address;
    bool addressed = true;
    try {
      MakeDialUri(account_, record.GetPreferredNumber(), address);
    } catch (const resip::BaseException&) {
      // A record whose number makes no address is left out of the list, though the reported count,
      // which is the store's, still includes it.
      addressed = false;
    }
    if (addressed) {
      const auto contact = boost::make_shared<LocalListContact>(&account_, RemoteId(address.uri(), ListedName(record)),
                                                                record, stored.entryId);
      localContacts_.emplace(stored.entryId, contact);
      added.push_back(contact);
    }
    // Emptied once its last use is past, so the clear after the final slice has less to free.
    stored = ::Contact();
  }
  // Taken off before the signal: a listener that searches again at once finds only records not yet
  // made into contacts.
  pendingOrder_.erase(first, pendingOrder_.end());
  if (pendingOrder_.empty()) pendingRecords_.clear();
  if (report || !added.empty()) Guarded([&] { localContactListUpdated_(added, localCount_, removed); });
  // Drops this method's references first, so that a contact retired just now can be freed by the
  // next line if nobody else holds it.
  removed.clear();
  const bool more = FreeRetiredSlice();
  if (!pendingOrder_.empty() || more) {
    // Later turns have no removals to tell, and a turn that only frees memory sends no signal.
    localSliceTimer_ = timers_.StartOneShot(kLocalSliceDelayMs, [this] { MakeLocalSlice({}, false); });
  }
}

bool ContactListManager::FreeRetiredSlice() {
  // At most 200 contacts and 400 records are freed in a turn, so 450 retired contacts take three
  // turns. A contact that a listener still holds lives on; only the list's reference goes.
  for (std::size_t i = 0; i < kLocalSlice * 2 && !retiredContacts_.empty(); ++i) retiredContacts_.pop_back();
  for (std::size_t i = 0; i < kLocalSlice * 4 && !retiredRecords_.empty(); ++i) retiredRecords_.pop_back();
  return !retiredContacts_.empty() || !retiredRecords_.empty();
}

void ContactListManager::DropPendingLocalContacts() {
  localSliceTimer_.reset();
  // Only records still in the order are kept for later freeing; the others were emptied when their
  // slice was made. Moving them out leaves the clear below little to do.
  for (std::uint32_t index : pendingOrder_) retiredRecords_.push_back(std::move(pendingRecords_[index]));
  pendingOrder_.clear();
  pendingRecords_.clear();
}

void ContactListManager::OnLocalFailure(const std::wstring& query, const std::wstring& error, int code) {
  RemoveLocalContacts();
  // A failure of an overtaken text is not reported, as the search now running may still succeed.
  if (query != localSearchText_) return;
  // Lets the same text be searched again at once; without it, Search could take the failed attempt
  // as a fresh answer.
  currentSearchFailed_ = true;
  Guarded([&] { localSearchFailed_(query, error, code); });
  localSearchText_.clear();
}

// Also gives up records not yet made into contacts. The report goes out even when the list was
// empty already, with a count of zero.
void ContactListManager::RemoveLocalContacts() {
  DropPendingLocalContacts();
  ListContacts removed;
  for (const auto& [key, contact] : localContacts_) {
    contact->OnPresentityTerminated();
    removed.push_back(contact);
  }
  while (!localContacts_.empty()) retiredContacts_.push_back(localContacts_.extract(localContacts_.begin()));
  localCount_ = 0;
  // Nothing is pending by now, so this call only reports the removals and starts freeing the
  // retired contacts, with further turns if there are many.
  MakeLocalSlice(std::move(removed), true);
}

void ContactListManager::RemoveDirectEntryContact() {
  if (!directEntry_) return;
  // Keeps the entry alive for the listeners even if one of them causes the member to be reset or
  // replaced during the signal.
  const boost::shared_ptr<DirectEntryListContact> entry = directEntry_;
  entry->OnPresentityTerminated();
  Guarded([this, &entry] { directEntryRemoved_(entry); });
  directEntry_.reset();
}

}  // namespace mdl
