#pragma once

#include <list>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/contact/contact_info.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/service_manager.h"
#include "engine/subscription/idialog_list_subscription.h"
#include "engine/subscription/ipresence_list_subscription.h"
#include "engine/subscription/ended_subscription_retry.h"
#include "resip/uri.h"

namespace boost {
namespace signals2 {
class scoped_connection;
}
}  // namespace boost

// The desktop store's record.
class Contact;

namespace mdl {

class ContactListCalendarPoller;
struct CalendarPolledContact;
class ContactSearch;
class DialogListSubscriptionHolder;
class Dialogs;
class IDialogListUac;
class IOneShotTimer;
class IPresenceListUac;
class IRemoteSettings;
class ITimerSource;
class IUserAccount;
class PresenceListSubscriptionHolder;
struct RemoteSettingsAction;

// The contact list of one account: the server's list from the presence-list
// subscription to "contact-list-uri" (else "myContacts" at the user's own
// host), each entry's call state from the dialog-list subscription the list
// names as related, the desktop store's matches of the search text and the
// typed number. Searches go one at a time through the list subscription:
// the newest waiting text wins, one that gets no answer for 10 s (or finds
// the subscription refreshing for 10 s) restarts the manager, which
// searches for it again 1 s after its new start. A text that gets no answer
// after that restart either is reported failed, once: a server that drops
// its answers (one too big for a proxy on the way) would otherwise have the
// manager restart every 10 s for as long as the text stays. A child of the account's
// service tree; GUI thread.
//
// A presence list the server refuses (any code but those of a lost dialog,
// which restart the account's service node) is subscribed to again by a
// restart 30 s later, then at doubling intervals up to 10 min, until a list
// arrives: the user is told each time, and the list never stays dead.
//
// The calendar states of the remote contacts whose presence names an
// Exchange mailbox (its "exchange" text) come from a
// ContactListCalendarPoller, asked 1.5 s after each list update and then
// every period while the list runs.
class ContactListManager : public IContactListManager, public Network::ServiceManager {
 public:
  // The search, watchdog and saved-query timers run on `timers`.
  ContactListManager(IUserAccount& account, ITimerSource& timers);
  explicit ContactListManager(IUserAccount& account);
  ~ContactListManager() override;

  RemoteContactsChangedSignal::Connection ConnectOnRemoteContactsChanged(
      const RemoteContactsChangedSignal::Slot& slot) override;
  CodeSignal::Connection ConnectOnRemoteContactsRemoved(const CodeSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnRemoteContactSearchStarted(const TextSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnRemoteContactSearchFailed(const TextSignal::Slot& slot) override;
  LocalContactsAddedSignal::Connection ConnectOnLocalContactsAdded(const LocalContactsAddedSignal::Slot& slot) override;
  LocalContactsTerminatedSignal::Connection ConnectOnLocalContactsTerminated(
      const LocalContactsTerminatedSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnLocalContactSearchStarted(const TextSignal::Slot& slot) override;
  LocalSearchFailedSignal::Connection ConnectOnLocalSearchFailed(const LocalSearchFailedSignal::Slot& slot) override;
  LocalContactListUpdatedSignal::Connection ConnectOnLocalContactListUpdated(
      const LocalContactListUpdatedSignal::Slot& slot) override;
  DirectEntrySignal::Connection ConnectOnDirectEntryAdded(const DirectEntrySignal::Slot& slot) override;
  DirectEntrySignal::Connection ConnectOnDirectEntryRemoved(const DirectEntrySignal::Slot& slot) override;
  SearchStartedSignal::Connection ConnectOnSearchStarted(const SearchStartedSignal::Slot& slot) override;
  CodeSignal::Connection ConnectOnPresenceListTerminated(const CodeSignal::Slot& slot) override;
  CodeSignal::Connection ConnectOnDialogListTerminated(const CodeSignal::Slot& slot) override;
  HighlightSignal::Connection ConnectOnHighlightSettingChanged(const HighlightSignal::Slot& slot) override;
  CodeSignal::Connection ConnectOnExchangeCredentialsError(const CodeSignal::Slot& slot) override;

  void Search(const std::wstring& query) override;
  std::wstring GetCurrentQuery() override { return currentQuery_; }
  std::wstring GetLocalSearchText() override { return localSearchText_; }
  std::wstring GetSearchFilter() override;
  bool IsSearchPending() override;
  RemoteListContacts GetRemoteContacts() override;
  ListContacts GetLocalContacts() override;
  boost::shared_ptr<DirectEntryListContact> GetDirectEntryContact() override { return directEntry_; }
  std::wstring GetLocalStoreName() override;
  void SetHighlight(bool on) override;
  bool GetHighlight() override { return highlight_; }
  void RestartDialogListSubscription() override;

  void Start() override;
  // Stops and starts the manager again through the account's service tree;
  // the newest query is searched for again after the new start.
  virtual void RestartService();

  // The list subscriptions' reports.
  void OnPresentitiesChanged(const PresentityMap& added, const PresentityMap& removed);
  void OnPresenceListTerminated(long code);
  void OnPresenceListUpdated();
  void OnDialogsAdded(const DialogsMap& added);
  void OnDialogsTerminated(const DialogsMap& terminated);
  void OnDialogListTerminated(long code);
  void OnDialogListUpdated();

  // The list subscription's URI of the last start.
  const resip::Uri& GetListUri() const { return listUri_; }
  std::optional<resip::Uri> GetDialogListUri() const;
  ContactListCalendarPoller& GetCalendarPoller() { return *calendarPoller_; }

 protected:
  void DoStart() override;
  void DoStop() override;
  void DoForceStop() override;

 private:
  void StartDialogListSubscription(const resip::Uri& uri);
  void StopDialogListSubscription(bool force);
  void RemoveRemoteContacts(long code);
  void DoSearchForNextQuery();
  void QueueSearch(const std::wstring& query);
  bool IsAnsweredAndFresh(const std::wstring& query) const;
  void SendSearchRequest(const std::wstring& text, bool highlight);
  void OnLocalSearchResult(const std::wstring& query, unsigned int count, const std::vector<const ::Contact*>& records);
  void CommitLocalChanges(const std::vector<const ::Contact*>& records, unsigned int count);
  void SortPendingByName();
  // Makes the next slice of the answer's new contacts (those first by
  // name) and reports it with `removed` (always with `report`, else when
  // it made any); the rest follow on later turns, as does the freeing of
  // what went.
  void MakeLocalSlice(ListContacts removed, bool report);
  void DropPendingLocalContacts();
  // Frees a slice of what went; true while more is left.
  bool FreeRetiredSlice();
  void OnLocalFailure(const std::wstring& query, const std::wstring& error, int code);
  void RemoveLocalContacts();
  void RemoveDirectEntryContact();
  void OnRemoteSettingsUpdated(const IRemoteSettings& before, const IRemoteSettings& after);
  bool IsRefreshPending() const;
  void ArmSearchTimer();
  // The watchdog of a search sent: restarts the manager, or reports the
  // search failed when it went unanswered before.
  void OnSearchUnanswered();
  // The remote contacts in URI order, as the calendar polling sees them.
  std::vector<CalendarPolledContact> CalendarContacts() const;

  RemoteContactsChangedSignal remoteContactsChanged_;
  CodeSignal remoteContactsRemoved_;
  TextSignal remoteContactSearchStarted_;
  TextSignal remoteContactSearchFailed_;
  LocalContactsAddedSignal localContactsAdded_;
  LocalContactsTerminatedSignal localContactsTerminated_;
  LocalContactListUpdatedSignal localContactListUpdated_;
  LocalSearchFailedSignal localSearchFailed_;
  TextSignal localContactSearchStarted_;
  DirectEntrySignal directEntryAdded_;
  DirectEntrySignal directEntryRemoved_;
  SearchStartedSignal searchStarted_;
  HighlightSignal highlightSettingChanged_;
  CodeSignal exchangeCredentialsError_;
  CodeSignal presenceListTerminated_;
  CodeSignal dialogListTerminated_;

  boost::shared_ptr<boost::signals2::scoped_connection> searchResultConnection_;
  boost::shared_ptr<boost::signals2::scoped_connection> searchFailureConnection_;
  std::map<resip::Uri, boost::shared_ptr<RemoteListContact>> remoteContacts_;
  std::map<std::wstring, boost::shared_ptr<ListContact>> localContacts_;
  // The desktop store's matches not made into contacts yet: a keystroke
  // makes a screenful at once and the rest in slices, so that thousands of
  // matches never hold the window up for long.
  // The store's records as they came (each made into a `ContactInfo` only
  // with its contact), and which of them are still to be made.
  std::vector<::Contact> pendingRecords_;
  std::vector<std::uint32_t> pendingOrder_;
  // What went, freed in slices as well: thousands of contacts going at once
  // cost as much as making them (the list may still hold some).
  std::vector<std::map<std::wstring, boost::shared_ptr<ListContact>>::node_type> retiredContacts_;
  std::vector<::Contact> retiredRecords_;
  unsigned int localCount_ = 0;
  std::unique_ptr<IOneShotTimer> localSliceTimer_;
  boost::shared_ptr<DirectEntryListContact> directEntry_;
  std::unique_ptr<ContactSearch> contactSearch_;
  std::wstring currentQuery_;
  // Runs for a moment from the start of `currentQuery_`'s search: while it
  // does, that search answered stands for the same text again.
  std::unique_ptr<IOneShotTimer> freshTimer_;
  // The store failed `currentQuery_`'s search: the same text is searched
  // again (the server's part fails only after the moment has passed).
  bool currentSearchFailed_ = false;
  std::wstring localSearchText_;
  std::wstring savedQuery_;
  // The search that went unanswered once and restarted the manager: its
  // second silence is a failure, not another restart.
  std::optional<std::wstring> unansweredQuery_;
  IUserAccount& account_;
  ITimerSource& timers_;
  IPresenceListUac* presenceListUac_ = nullptr;
  IDialogListUac* dialogListUac_ = nullptr;
  std::unique_ptr<PresenceListSubscriptionHolder> presenceList_;
  std::unique_ptr<DialogListSubscriptionHolder> dialogList_;
  std::optional<resip::Uri> dialogListUri_;
  std::map<resip::Uri, boost::weak_ptr<Dialogs>> dialogSources_;
  boost::shared_ptr<boost::signals2::scoped_connection> remoteSettingsConnection_;
  bool highlight_ = false;
  std::int32_t refreshRetryCount_ = 0;
  std::list<std::wstring> searchQueue_;
  std::unique_ptr<IOneShotTimer> searchTimer_;
  std::unique_ptr<IOneShotTimer> watchdogTimer_;
  std::unique_ptr<IOneShotTimer> savedQueryTimer_;
  // A list that ended, whatever the code, is subscribed again by itself,
  // at growing intervals. The dialog list (the busy lamps) the same, on its
  // own steps.
  EndedSubscriptionRetry listRetry_;
  bool retryRestart_ = false;
  // RestartService's stop keeps the entries (last known) until the new
  // list's first state; heldOverRestart_ while they wait for it.
  bool keepListed_ = false;
  bool heldOverRestart_ = false;
  EndedSubscriptionRetry dialogRetry_;
  resip::Uri listUri_;
  std::unique_ptr<ContactListCalendarPoller> calendarPoller_;
};

}  // namespace mdl
