#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/contactlistmanager/icontact_lookup.h"

namespace mdl {

class DirectEntryListContact;

// The user's contact list as the GUI sees it: the entries of the list on
// the server (with their presence and call state), the desktop store's
// records matching the search text, and the number typed, and the searches
// that fill them; its entries are what look-ups of a contact read. GUI
// thread.
class IContactListManager : public IContactLookup {
 public:
  typedef Signal<void(const RemoteListContacts&, const RemoteListContacts&)> RemoteContactsChangedSignal;
  typedef Signal<void(long)> CodeSignal;
  typedef Signal<void(const std::wstring&)> TextSignal;
  typedef Signal<void(const ListContacts&, unsigned int)> LocalContactsAddedSignal;
  typedef Signal<void(const ListContacts&)> LocalContactsTerminatedSignal;
  typedef Signal<void(const ListContacts&, unsigned int, const ListContacts&)> LocalContactListUpdatedSignal;
  typedef Signal<void(const std::wstring&, const std::wstring&, int)> LocalSearchFailedSignal;
  typedef Signal<void(const boost::shared_ptr<DirectEntryListContact>&)> DirectEntrySignal;
  typedef Signal<void()> SearchStartedSignal;
  typedef Signal<void(const RemoteListContacts&, bool)> HighlightSignal;

  ~IContactListManager() override = default;

  // (added, removed) entries of the server's list.
  virtual RemoteContactsChangedSignal::Connection ConnectOnRemoteContactsChanged(
      const RemoteContactsChangedSignal::Slot& slot) = 0;
  // All of them went (the SIP code, 0 for a stop).
  virtual CodeSignal::Connection ConnectOnRemoteContactsRemoved(const CodeSignal::Slot& slot) = 0;
  // The text the server was asked to filter the list by.
  virtual TextSignal::Connection ConnectOnRemoteContactSearchStarted(const TextSignal::Slot& slot) = 0;
  // The server answered that text's search neither at first nor after the
  // manager started again: it failed, and is not asked for again.
  virtual TextSignal::Connection ConnectOnRemoteContactSearchFailed(const TextSignal::Slot& slot) = 0;
  virtual LocalContactsAddedSignal::Connection ConnectOnLocalContactsAdded(
      const LocalContactsAddedSignal::Slot& slot) = 0;
  virtual LocalContactsTerminatedSignal::Connection ConnectOnLocalContactsTerminated(
      const LocalContactsTerminatedSignal::Slot& slot) = 0;
  virtual TextSignal::Connection ConnectOnLocalContactSearchStarted(const TextSignal::Slot& slot) = 0;
  virtual LocalSearchFailedSignal::Connection ConnectOnLocalSearchFailed(
      const LocalSearchFailedSignal::Slot& slot) = 0;
  // (added, the number of records the store found, removed) local contacts.
  virtual LocalContactListUpdatedSignal::Connection ConnectOnLocalContactListUpdated(
      const LocalContactListUpdatedSignal::Slot& slot) = 0;
  virtual DirectEntrySignal::Connection ConnectOnDirectEntryAdded(const DirectEntrySignal::Slot& slot) = 0;
  virtual DirectEntrySignal::Connection ConnectOnDirectEntryRemoved(const DirectEntrySignal::Slot& slot) = 0;
  virtual SearchStartedSignal::Connection ConnectOnSearchStarted(const SearchStartedSignal::Slot& slot) = 0;
  // The list subscriptions ended with that SIP code (0 without one); each
  // is subscribed again by itself, later at each end in a row.
  virtual CodeSignal::Connection ConnectOnPresenceListTerminated(const CodeSignal::Slot& slot) = 0;
  virtual CodeSignal::Connection ConnectOnDialogListTerminated(const CodeSignal::Slot& slot) = 0;
  virtual HighlightSignal::Connection ConnectOnHighlightSettingChanged(const HighlightSignal::Slot& slot) = 0;
  // The Exchange calendar refused the user's credentials (the HTTP status).
  virtual CodeSignal::Connection ConnectOnExchangeCredentialsError(const CodeSignal::Slot& slot) = 0;

  // The text typed: the server's list is filtered by it, the desktop store
  // searched, and a number becomes the direct entry.
  virtual void Search(const std::wstring& query) = 0;
  virtual std::wstring GetCurrentQuery() = 0;
  virtual std::wstring GetLocalSearchText() = 0;
  virtual std::wstring GetSearchFilter() = 0;
  // A search is queued or the server has not answered the last one yet:
  // the server's contacts held are still those of an earlier text.
  virtual bool IsSearchPending() = 0;
  // IContactLookup: GetRemoteContacts, GetLocalContacts.
  virtual boost::shared_ptr<DirectEntryListContact> GetDirectEntryContact() = 0;
  // The desktop store's name ("%1% Search Result"); empty without one.
  virtual std::wstring GetLocalStoreName() = 0;
  virtual void SetHighlight(bool on) = 0;
  virtual bool GetHighlight() = 0;
  // Subscribes to the dialog list again (the list's related URI) now,
  // ahead of its own retry.
  virtual void RestartDialogListSubscription() = 0;
};

}  // namespace mdl
