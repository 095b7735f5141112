#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/timer_source.h"
#include "engine/commhistory/history_item_data_fetcher.h"
#include "engine/commhistory/history_item_set.h"
#include "engine/commhistory/icomm_history_manager.h"
#include "engine/service_manager.h"

namespace mdl {

class CommHistoryRequest;
class ISubscribingContactsCache;
class IUserAccount;

namespace orvelapi {
class IApiRequestQueue;
}

// A user request waiting its turn: the action and, for a refresh, the item
// id to list from.
class ActionObject {
 public:
  ActionObject(ICommHistoryManager::Action action, std::int64_t itemId) : action(action), itemId(itemId) {}
  virtual ~ActionObject() = default;
  const ICommHistoryManager::Action action;
  const std::int64_t itemId;
};

// An action on given entries (marking played, deleting single entries).
class ActionItemsObject : public ActionObject {
 public:
  ActionItemsObject(ICommHistoryManager::Action action, std::set<std::int64_t> ids)
      : ActionObject(action, 0), itemIds(std::move(ids)) {}
  const std::set<std::int64_t> itemIds;
};

// The account's communication history: lists it from the server's
// communication-log API ("{comm-log-url}/{domain}/{user id}"), merges each
// answer into the entries it holds, keeps the entries of the current filter
// for the views, and sends the user's changes back. The user's requests wait
// in turn: exactly one is at the server, and the next starts from a 0 ms
// timer, never inside the completion of the one before.
//
// Decisions where the server's answers would mislead the user:
// - A listing that fails, or whose answer is no readable document, changes
//   nothing held: the views keep their entries and hear of the error only.
// - An entry listed again takes the server's new fields (seen, played,
//   duration...) in the object the views already hold, and is reported
//   changed.
// - A failed clear-all reports only the error: nothing was deleted.
// - Marking entries played updates the held entries and reports them
//   changed.
// GUI thread.
class CommHistoryManager : public ICommHistoryManager, public Network::ServiceManager {
 public:
  explicit CommHistoryManager(IUserAccount& account, ITimerSource& timers = GlibTimerSource());
  ~CommHistoryManager() override;

  commhist::HistoryItemPtr GetHistoryItem(std::int64_t id) override;
  bool IsDownloading(std::int64_t id) override;
  ItemDataSignal::Connection ConnectOnItemDataDownloaded(const ItemDataSignal::Slot& slot) override;
  void DownloadItemData(const commhist::HistoryItemPtr& item) override;
  commhist::HistoryItems GetHistoryItems() override;
  std::size_t GetFilteredCount() override { return view_.Size(); }
  std::size_t GetTotalCount() override { return complete_.Size(); }
  std::int64_t GetLastItemId() override { return lastItemId_; }
  void ClearCache() override;
  void SetFilter(FilterState filter, bool refresh) override;
  FilterState GetFilter() override { return filter_; }
  bool Refresh(const std::int64_t& since) override;
  bool MarkAllAsSeen() override;
  void MarkAsPlayed(const std::int64_t& id) override;
  void ClearItems(std::set<std::int64_t> ids) override;
  bool ClearAll() override;
  void ClearItem(const std::int64_t& id) override;
  boost::shared_ptr<SubscribingIndividualContact> CreateSubscription(const commhist::HistoryItemPtr& item) override;
  ItemsUpdatedSignal::Connection ConnectOnHistoryItemsUpdated(const ItemsUpdatedSignal::Slot& slot) override;
  ActionErrorSignal::Connection ConnectOnActionError(const ActionErrorSignal::Slot& slot) override;

  // Whether an entry of that type is one of the filter's.
  static bool InFilter(FilterState filter, commhist::ItemType type);
  // Merges a listing into what is held, as an answer to a query from
  // `since`; what the views are told goes through the items updated signal.
  void MergeDocument(const commhist::HistoryDocument& document, std::int64_t since);

 protected:
  void DoStart() override;
  void DoStop() override;

 private:
  bool Enqueue(const boost::shared_ptr<ActionObject>& action);
  bool DoNextAction();
  void OnActionDone();
  bool SendQuery(std::int64_t since);
  bool SendMarkAllSeen();
  bool SendMarkPlayed(const std::set<std::int64_t>& ids);
  bool SendClearAll();
  bool DoClearSingleItems(const std::set<std::int64_t>& ids);
  std::wstring BaseUrl() const;
  void Send(std::unique_ptr<CommHistoryRequest> request, void (CommHistoryRequest::*verb)());
  void Fail(long status);
  void OnQueryDone(long status);
  void OnMarkPlayedDone();
  void OnClearAllDone();
  void OnClearItemsDone();
  void OnFetcherDone(const boost::shared_ptr<HistoryItemDataFetcher>& fetcher, int code, long status);
  void LinkHeld(const commhist::HistoryItemPtr& held, const commhist::HistoryItem& listed);

  IUserAccount& account_;
  ITimerSource& timers_;
  commhist::HistoryItemSet complete_;
  commhist::HistoryItemSet view_;
  boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  std::deque<boost::shared_ptr<ActionObject>> actions_;
  ActionErrorSignal actionError_;
  ItemDataSignal itemData_;
  ItemsUpdatedSignal itemsUpdated_;
  std::map<std::int64_t, boost::shared_ptr<HistoryItemDataFetcher>> downloads_;
  std::map<std::int64_t, HistoryItemDataFetcher::DoneSignal::Connection> downloadConnections_;
  std::unique_ptr<CommHistoryRequest> request_;
  // The parties watched for the views, from start to stop.
  std::unique_ptr<ISubscribingContactsCache> contacts_;
  std::unique_ptr<IOneShotTimer> nextAction_;
  FilterState filter_ = FilterAllTypes;
  bool started_ = false;
  std::int64_t lastItemId_ = 0;
  std::int64_t runningSince_ = 0;
};

}  // namespace mdl
