/*
 * Answers a contact list's queries from fields the test sets and notes each search text, without
 * looking anything up. A search is therefore answered in two steps: the code calls Search, then
 * the test calls Answer, which replaces the results and notifies. Some subscriptions share a
 * signal, so firing it reaches slots that were connected for different reasons.
 */
#pragma once
// A contact list for the tests of what reads it (the pages' queries, the
// demonstration's view): results, local contacts and search texts the test
// sets, the searches it was asked for, and its signals to fire.

#include <string>
#include <vector>

#include "engine/contactlistmanager/icontact_list_manager.h"

namespace doubles {

// The contact list as the handlers see it: results, local contacts and the
// search texts a test sets, and the searches it was asked for.
class ContactListDouble : public mdl::IContactListManager {
 public:
  RemoteContactsChangedSignal::Connection ConnectOnRemoteContactsChanged(
      const RemoteContactsChangedSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  // `code` also serves the ends of the presence and dialog lists and the Exchange credentials
  // error; firing it runs the slots of all four.
  CodeSignal::Connection ConnectOnRemoteContactsRemoved(const CodeSignal::Slot& slot) override {
    return code.Connect(slot);
  }
  // Shares `text` with the start of a local search, while a failed remote search has its own
  // signal.
  TextSignal::Connection ConnectOnRemoteContactSearchStarted(const TextSignal::Slot& slot) override {
    return text.Connect(slot);
  }
  TextSignal::Connection ConnectOnRemoteContactSearchFailed(const TextSignal::Slot& slot) override {
    return failed.Connect(slot);
  }
  LocalContactsAddedSignal::Connection ConnectOnLocalContactsAdded(const LocalContactsAddedSignal::Slot& slot) override {
    return localAdded.Connect(slot);
  }
  LocalContactsTerminatedSignal::Connection ConnectOnLocalContactsTerminated(
      const LocalContactsTerminatedSignal::Slot& slot) override {
    return localEnded.Connect(slot);
  }
  TextSignal::Connection ConnectOnLocalContactSearchStarted(const TextSignal::Slot& slot) override {
    return text.Connect(slot);
  }
  LocalSearchFailedSignal::Connection ConnectOnLocalSearchFailed(const LocalSearchFailedSignal::Slot& slot) override {
    return localFailed.Connect(slot);
  }
  LocalContactListUpdatedSignal::Connection ConnectOnLocalContactListUpdated(
      const LocalContactListUpdatedSignal::Slot& slot) override {
    return localUpdated.Connect(slot);
  }
  DirectEntrySignal::Connection ConnectOnDirectEntryAdded(const DirectEntrySignal::Slot& slot) override {
    return direct.Connect(slot);
  }
  // The same signal as for an added entry, so a slot connected to both runs twice for one firing.
  DirectEntrySignal::Connection ConnectOnDirectEntryRemoved(const DirectEntrySignal::Slot& slot) override {
    return direct.Connect(slot);
  }
  SearchStartedSignal::Connection ConnectOnSearchStarted(const SearchStartedSignal::Slot& slot) override {
    return started.Connect(slot);
  }
  CodeSignal::Connection ConnectOnPresenceListTerminated(const CodeSignal::Slot& slot) override {
    return code.Connect(slot);
  }
  CodeSignal::Connection ConnectOnDialogListTerminated(const CodeSignal::Slot& slot) override {
    return code.Connect(slot);
  }
  HighlightSignal::Connection ConnectOnHighlightSettingChanged(const HighlightSignal::Slot& slot) override {
    return highlight.Connect(slot);
  }
  CodeSignal::Connection ConnectOnExchangeCredentialsError(const CodeSignal::Slot& slot) override {
    return code.Connect(slot);
  }
  // Only notes the text: `currentQuery` and `pending` stay as they are, so a test that needs them
  // to follow the search sets them itself. Repeated searches are each kept, in order.
  void Search(const std::wstring& query) override { searches.push_back(query); }
  std::wstring GetCurrentQuery() override { return currentQuery; }
  // Reads the same field as GetCurrentQuery, so the two texts can't differ in a test.
  std::wstring GetLocalSearchText() override { return currentQuery; }
  std::wstring GetSearchFilter() override { return filter; }
  bool IsSearchPending() override { return pending; }
  mdl::RemoteListContacts GetRemoteContacts() override { return results; }
  mdl::ListContacts GetLocalContacts() override { return locals; }
  boost::shared_ptr<mdl::DirectEntryListContact> GetDirectEntryContact() override { return nullptr; }
  std::wstring GetLocalStoreName() override { return L""; }
  void SetHighlight(bool) override {}
  // Stays false whatever SetHighlight was given, and also after `highlight` is fired.
  bool GetHighlight() override { return false; }
  void RestartDialogListSubscription() override {}

  // The results change, as a server's answer makes them.
  void Answer(const mdl::RemoteListContacts& now, const mdl::RemoteListContacts& added) {
    // Stored before the signal, so a slot that calls GetRemoteContacts gets the new results.
    results = now;
    // `added` is passed on as given, not worked out from the old results, and the second list is
    // always empty. After results {A, B}, an answer of {B} drops A from the results, but no list
    // names it.
    changed(added, mdl::RemoteListContacts());
  }

  RemoteContactsChangedSignal changed;
  CodeSignal code;
  TextSignal text;
  TextSignal failed;
  LocalContactsAddedSignal localAdded;
  LocalContactsTerminatedSignal localEnded;
  LocalSearchFailedSignal localFailed;
  LocalContactListUpdatedSignal localUpdated;
  DirectEntrySignal direct;
  SearchStartedSignal started;
  HighlightSignal highlight;
  // Set by the test; serves both the current query and the local search text.
  std::wstring currentQuery;
  std::wstring filter;
  mdl::RemoteListContacts results;
  mdl::ListContacts locals;
  std::vector<std::wstring> searches;
  // What IsSearchPending says.
  bool pending = false;
};

}  // namespace doubles
