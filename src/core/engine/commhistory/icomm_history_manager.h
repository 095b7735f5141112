#pragma once

#include <cstdint>
#include <set>

#include "brisolutils/signal.h"
#include "engine/commhistory/history_item.h"

namespace mdl {

// The user's communication history as the history views reach it: the
// entries of the current filter, the user's changes sent to the server,
// and the media of voicemail, fax and recording entries. GUI thread.
class ICommHistoryManager {
 public:
  enum FilterState {
    FilterAllTypes = 0,
    // "All" of the log tab: everything but voicemail.
    FilterLog = 1,
    FilterMissedCalls = 2,
    // Faxes and recordings.
    FilterInbox = 3,
    FilterVoicemail = 4,
  };
  enum Action { ActionRefresh = 0, ActionMarkSeen = 1, ActionMarkPlayed = 2, ActionClear = 3 };

  // (entries added, entries removed, entries changed), each in order.
  typedef Signal<void(const commhist::HistoryItems&, const commhist::HistoryItems&,
                      const commhist::HistoryItems&)>
      ItemsUpdatedSignal;
  // The action whose request failed, and its HTTP status (0 without one;
  // 500 for an answer that could not be read).
  typedef Signal<void(Action, long)> ActionErrorSignal;
  // A media download ended: (entry, transfer code, status). 200 to 299
  // means the file is in the account's cache; anything else, -1 included
  // (the file could not be written), that it is not.
  typedef Signal<void(const commhist::HistoryItemPtr&, int, long)> ItemDataSignal;

  virtual ~ICommHistoryManager() = default;

  // Null when no held entry has that id.
  virtual commhist::HistoryItemPtr GetHistoryItem(std::int64_t id) = 0;
  virtual bool IsDownloading(std::int64_t id) = 0;
  virtual ItemDataSignal::Connection ConnectOnItemDataDownloaded(const ItemDataSignal::Slot& slot) = 0;
  // Fetches the media of a voicemail, fax or recording entry into the
  // account's cache; nothing for other entries or one already on its way.
  virtual void DownloadItemData(const commhist::HistoryItemPtr& item) = 0;
  // The entries of the current filter, in the order they came.
  virtual commhist::HistoryItems GetHistoryItems() = 0;
  virtual std::size_t GetFilteredCount() = 0;
  virtual std::size_t GetTotalCount() = 0;
  virtual std::int64_t GetLastItemId() = 0;
  // Forgets every entry without telling anyone.
  virtual void ClearCache() = 0;
  virtual void SetFilter(FilterState filter, bool refresh) = 0;
  virtual FilterState GetFilter() = 0;

  // The user's requests; each waits its turn behind the one under way.
  // False when the service is not running (nothing queued) or when it was
  // the only one and had nothing to act on.
  virtual bool Refresh(const std::int64_t& since) = 0;
  virtual bool MarkAllAsSeen() = 0;
  virtual void MarkAsPlayed(const std::int64_t& id) = 0;
  // The entries and what is linked to them (a call's voicemail).
  virtual void ClearItems(std::set<std::int64_t> ids) = 0;
  // Every entry of the current filter.
  virtual bool ClearAll() = 0;
  virtual void ClearItem(const std::int64_t& id) = 0;

  // The entry's remote party, watched: made (or taken from those the
  // service keeps) when the entry's contact id is an address, kept in the
  // entry and returned. For any other entry what the entry holds (empty
  // unless an earlier call made one), and nothing while not running.
  virtual boost::shared_ptr<SubscribingIndividualContact> CreateSubscription(const commhist::HistoryItemPtr& item) = 0;

  virtual ItemsUpdatedSignal::Connection ConnectOnHistoryItemsUpdated(const ItemsUpdatedSignal::Slot& slot) = 0;
  virtual ActionErrorSignal::Connection ConnectOnActionError(const ActionErrorSignal::Slot& slot) = 0;
};

}  // namespace mdl
