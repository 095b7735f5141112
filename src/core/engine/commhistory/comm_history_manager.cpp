#include "engine/commhistory/comm_history_manager.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/commhistory/comm_history_request.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/subscribe_cache.h"
#include "engine/iengine.h"
#include "engine/orvelapi/api_request_queue.h"
#include "engine/remote_settings/iremote_settings.h"

namespace mdl {

using commhist::HistoryItem;
using commhist::HistoryItems;
using commhist::HistoryItemPtr;
using commhist::ItemType;

namespace {

const auto& channel = brisol::log_channel::engine;

std::vector<ItemType> RefreshTypes(ICommHistoryManager::FilterState filter) {
  using namespace commhist;
  switch (filter) {
    case ICommHistoryManager::FilterLog:
      return {INCOMING_CALL, OUTGOING_CALL, MISSED_CALL, FAX, RECORDING};
    case ICommHistoryManager::FilterMissedCalls:
      return {MISSED_CALL};
    case ICommHistoryManager::FilterInbox:
      return {MISSED_CALL, FAX, RECORDING};
    case ICommHistoryManager::FilterVoicemail:
      return {VOICEMAIL};
    case ICommHistoryManager::FilterAllTypes:
      break;
  }
  return {INCOMING_CALL, OUTGOING_CALL, MISSED_CALL, VOICEMAIL, FAX, RECORDING};
}

std::vector<ItemType> SeenTypes(ICommHistoryManager::FilterState filter) {
  using namespace commhist;
  if (filter == ICommHistoryManager::FilterVoicemail) return {VOICEMAIL};
  return {INCOMING_CALL, OUTGOING_CALL, MISSED_CALL, FAX, RECORDING};
}

std::vector<ItemType> ClearTypes(ICommHistoryManager::FilterState filter) {
  using namespace commhist;
  if (filter == ICommHistoryManager::FilterInbox) return {FAX, RECORDING};
  return RefreshTypes(filter);
}

std::vector<std::wstring> Texts(const std::vector<ItemType>& types) {
  std::vector<std::wstring> texts;
  for (ItemType type : types) texts.push_back(commhist::ItemTypeText(type));
  return texts;
}

// A listed entry's fields into the entry the views hold; its links are
// taken care of apart.
void CopyFields(const HistoryItem& from, HistoryItem& to) {
  to.linked = to.linked || from.linked;
  to.duration = from.duration;
  to.isSeen = from.isSeen;
  to.isPlayed = from.isPlayed;
  to.callItemId = from.callItemId;
  to.itemType = from.itemType;
  to.startTime = from.startTime;
  to.url = from.url;
  to.click2CallUrl = from.click2CallUrl;
  // Another party: the one watched for the old id is not this entry's.
  if (to.contactId != from.contactId) to.subscribingContact.reset();
  to.contactId = from.contactId;
  to.displayName = from.displayName;
  to.number = from.number;
  to.destination = from.destination;
}

bool LinksTo(const HistoryItem& item, const HistoryItem* other) {
  return std::any_of(item.relatedItems.begin(), item.relatedItems.end(),
                     [other](const boost::weak_ptr<HistoryItem>& w) { return w.lock().get() == other; });
}

}  // namespace

CommHistoryManager::CommHistoryManager(IUserAccount& account, ITimerSource& timers)
    : account_(account), timers_(timers) {}

CommHistoryManager::~CommHistoryManager() {
  nextAction_.reset();
  request_.reset();
  downloadConnections_.clear();
  downloads_.clear();
}

bool CommHistoryManager::InFilter(FilterState filter, ItemType type) {
  using namespace commhist;
  switch (filter) {
    case FilterAllTypes:
      return true;
    case FilterLog:
      return type >= 0 && type < kItemTypeCount && type != VOICEMAIL;
    case FilterMissedCalls:
      return type == MISSED_CALL;
    case FilterInbox:
      return type == FAX || type == RECORDING;
    case FilterVoicemail:
      return type == VOICEMAIL;
  }
  return false;
}

// ---- the service -------------------------------------------------------------

void CommHistoryManager::DoStart() {
  if (started_) return;
  started_ = true;
  contacts_ = std::make_unique<SubscribeCacheImpl>(timers_);
  IEngine* engine = account_.GetEngine();
  queue_ = orvelapi::ApiRequestQueue::Create(engine ? engine->GetHttpManager() : nullptr,
                                             account_.GetUserTicketManager());
}

void CommHistoryManager::DoStop() {
  if (!started_) return;
  // The parties' subscriptions end with the service, also for the entries
  // a view still holds.
  for (const HistoryItemPtr& item : complete_) item->subscribingContact.reset();
  contacts_.reset();
  request_.reset();
  queue_.reset();
  lastItemId_ = 0;
  runningSince_ = 0;
  actions_.clear();
  complete_.Clear();
  const HistoryItems removed(view_.begin(), view_.end());
  view_.Clear();
  nextAction_.reset();
  started_ = false;
  if (!removed.empty()) itemsUpdated_(HistoryItems(), removed, HistoryItems());
}

// ---- what the views read -----------------------------------------------------

HistoryItemPtr CommHistoryManager::GetHistoryItem(std::int64_t id) { return complete_.Find(id); }

HistoryItems CommHistoryManager::GetHistoryItems() { return HistoryItems(view_.begin(), view_.end()); }

void CommHistoryManager::ClearCache() {
  complete_.Clear();
  view_.Clear();
}

boost::shared_ptr<SubscribingIndividualContact> CommHistoryManager::CreateSubscription(const HistoryItemPtr& item) {
  if (!item) return nullptr;
  const std::wstring& id = item->contactId;
  if (id.empty()) return item->subscribingContact;
  BLOG_TRACE(channel) << L"Checking if we should create a subscription " << id;
  // Numbers and names are no SIP addresses to watch.
  if (!brisol::IsValidEmailAddress(id)) {
    BLOG_TRACE(channel) << L"Dont create a subscription for " << id;
    return item->subscribingContact;
  }
  if (!contacts_) return item->subscribingContact;
  try {
    const resip::NameAddr party(resip::Uri(resip::Data(brisol::WideToUtf8(L"sip:" + id))));
    item->subscribingContact = contacts_->GetContact(&account_, party, RemoteId(party, false));
  } catch (const std::exception& e) {
    // An address the SIP parser refuses is watched by nobody.
    BLOG_WARNING(channel) << L"No subscription for " << id << L": " << brisol::Utf8ToWide(e.what());
  }
  return item->subscribingContact;
}

CommHistoryManager::ItemsUpdatedSignal::Connection CommHistoryManager::ConnectOnHistoryItemsUpdated(
    const ItemsUpdatedSignal::Slot& slot) {
  return itemsUpdated_.Connect(slot);
}

CommHistoryManager::ActionErrorSignal::Connection CommHistoryManager::ConnectOnActionError(
    const ActionErrorSignal::Slot& slot) {
  return actionError_.Connect(slot);
}

void CommHistoryManager::SetFilter(FilterState filter, bool refresh) {
  if (filter == filter_) return;
  filter_ = filter;
  HistoryItems added, removed, updated;
  for (const HistoryItemPtr& item : view_) {
    if (!InFilter(filter, item->itemType)) {
      BLOG_TRACE(channel) << L"Remove item " << item->itemId;
      removed.push_back(item);
    }
  }
  for (const HistoryItemPtr& item : removed) view_.Erase(item->itemId);
  for (const HistoryItemPtr& item : complete_) {
    if (!InFilter(filter, item->itemType)) continue;
    if (view_.Append(item)) {
      BLOG_TRACE(channel) << L"Add item " << item->itemId;
      added.push_back(item);
    } else {
      BLOG_TRACE(channel) << L"Update item " << item->itemId;
      updated.push_back(item);
    }
  }
  BLOG_TRACE(channel) << L"==========================Filtered ORDERED ITEM ID ==========================" << [this] {
    std::wstring lines;
    for (const HistoryItemPtr& item : view_.ByAscendingId()) {
      lines += L"\nFiltered item id: " + std::to_wstring(item->itemId) + L", type " +
               std::to_wstring(static_cast<int>(item->itemType));
    }
    return lines;
  }();
  itemsUpdated_(added, removed, updated);
  if (refresh) Refresh(0);
}

// ---- the user's requests -------------------------------------------------------

bool CommHistoryManager::Refresh(const std::int64_t& since) {
  return Enqueue(boost::make_shared<ActionObject>(ActionRefresh, since));
}

bool CommHistoryManager::MarkAllAsSeen() { return Enqueue(boost::make_shared<ActionObject>(ActionMarkSeen, 0)); }

void CommHistoryManager::MarkAsPlayed(const std::int64_t& id) {
  Enqueue(boost::make_shared<ActionItemsObject>(ActionMarkPlayed, std::set<std::int64_t>{id}));
}

void CommHistoryManager::ClearItems(std::set<std::int64_t> ids) {
  Enqueue(boost::make_shared<ActionItemsObject>(ActionClear, std::move(ids)));
}

bool CommHistoryManager::ClearAll() { return Enqueue(boost::make_shared<ActionObject>(ActionClear, 0)); }

void CommHistoryManager::ClearItem(const std::int64_t& id) {
  Enqueue(boost::make_shared<ActionItemsObject>(ActionClear, std::set<std::int64_t>{id}));
}

bool CommHistoryManager::Enqueue(const boost::shared_ptr<ActionObject>& action) {
  if (!started_) return false;
  actions_.push_back(action);
  if (actions_.size() == 1) return DoNextAction();
  return true;
}

bool CommHistoryManager::DoNextAction() {
  if (actions_.empty()) return false;
  const boost::shared_ptr<ActionObject> action = actions_.front();
  const auto* items = dynamic_cast<const ActionItemsObject*>(action.get());
  bool sent = false;
  switch (action->action) {
    case ActionRefresh:
      sent = SendQuery(action->itemId);
      break;
    case ActionMarkSeen:
      sent = SendMarkAllSeen();
      break;
    case ActionMarkPlayed:
      sent = items && SendMarkPlayed(items->itemIds);
      break;
    case ActionClear:
      sent = items ? DoClearSingleItems(items->itemIds) : SendClearAll();
      break;
  }
  if (!sent) {
    request_.reset();
    OnActionDone();
  }
  return sent;
}

void CommHistoryManager::OnActionDone() {
  if (actions_.size() >= 2) nextAction_ = timers_.StartOneShot(0, [this] { DoNextAction(); });
  if (!actions_.empty()) actions_.pop_front();
}

std::wstring CommHistoryManager::BaseUrl() const {
  const boost::shared_ptr<IRemoteSettings> settings = account_.GetRemoteSettings();
  if (!settings || settings->GetCommHistoryUrl().empty()) return std::wstring();
  return settings->GetCommHistoryUrl() + L"/" + brisol::UrlEscape(settings->GetDomain(L""), true) + L"/" +
         brisol::UrlEscape(settings->GetUserId(L""), true);
}

void CommHistoryManager::Send(std::unique_ptr<CommHistoryRequest> request, void (CommHistoryRequest::*verb)()) {
  request_ = std::move(request);
  (request_.get()->*verb)();
}

bool CommHistoryManager::SendQuery(std::int64_t since) {
  const std::wstring base = BaseUrl();
  if (base.empty() || !queue_) {
    BLOG_WARNING(channel) << L"CommHistoryManager: no communication-log address; the history is not listed";
    actionError_(ActionRefresh, 0);
    return false;
  }
  url_builder url(base);
  if (since != 0) url.add_parameter(L"since", since);
  url.add_parameters(L"itemType", Texts(RefreshTypes(filter_)));
  runningSince_ = since;
  Send(std::make_unique<CommHistoryRequest>(
           queue_.get(), url.str(), [this](long status) { OnQueryDone(status); },
           [this](long, long status) { Fail(status); }),
       &CommHistoryRequest::Get);
  return true;
}

bool CommHistoryManager::SendMarkAllSeen() {
  const std::vector<ItemType> types = SeenTypes(filter_);
  const std::wstring base = BaseUrl();
  if (view_.Empty() || types.empty() || base.empty() || !queue_) return false;
  url_builder url(base);
  url.add_parameter(L"isSeen", true);
  url.add_parameter(L"updateCallItem", true);
  url.add_parameters(L"itemType", Texts(types));
  url.add_parameter(L"untilItemId", lastItemId_);
  Send(std::make_unique<CommHistoryRequest>(
           queue_.get(), url.str(),
           [this](long) {
             request_.reset();
             OnActionDone();
           },
           [this](long, long status) { Fail(status); }),
       &CommHistoryRequest::Put);
  return true;
}

bool CommHistoryManager::SendMarkPlayed(const std::set<std::int64_t>& ids) {
  const std::wstring base = BaseUrl();
  if (view_.Empty() || base.empty() || !queue_) return false;
  url_builder url(base);
  url.add_parameter(L"isPlayed", true);
  url.add_parameters(L"itemId", ids);
  url.add_parameter(L"updateCallItem", true);
  Send(std::make_unique<CommHistoryRequest>(
           queue_.get(), url.str(), ids, 2, [this](long) { OnMarkPlayedDone(); },
           [this](long, long status) { Fail(status); }),
       &CommHistoryRequest::Put);
  return true;
}

bool CommHistoryManager::SendClearAll() {
  const std::vector<ItemType> types = ClearTypes(filter_);
  const std::wstring base = BaseUrl();
  if (view_.Empty() || types.empty() || base.empty() || !queue_) return false;
  url_builder url(base);
  url.add_parameters(L"itemType", Texts(types));
  url.add_parameter(L"untilItemId", lastItemId_);
  if (filter_ != FilterMissedCalls) url.add_parameter(L"updateCallItem", true);
  Send(std::make_unique<CommHistoryRequest>(
           queue_.get(), url.str(), [this](long) { OnClearAllDone(); }, [this](long, long status) { Fail(status); }),
       &CommHistoryRequest::Delete);
  return true;
}

bool CommHistoryManager::DoClearSingleItems(const std::set<std::int64_t>& ids) {
  const std::wstring base = BaseUrl();
  if (base.empty() || !queue_) return false;
  std::set<std::int64_t> all;
  HistoryItems removed;
  std::unordered_set<const HistoryItem*> listed;
  const auto take = [&](const HistoryItemPtr& item) {
    if (item && listed.insert(item.get()).second) removed.push_back(item);
  };
  for (const std::int64_t id : ids) {
    all.insert(id);
    const HistoryItemPtr item = complete_.Find(id);
    if (!item) continue;
    take(item);
    for (const auto& weak : item->relatedItems) {
      if (const HistoryItemPtr linked = weak.lock()) {
        all.insert(linked->itemId);
        take(linked);
      }
    }
  }
  url_builder url(base);
  url.add_parameters(L"itemId", all);
  url.add_parameter(L"updateCallItem", true);
  Send(std::make_unique<CommHistoryRequest>(
           queue_.get(), url.str(), all, 3, [this](long) { OnClearItemsDone(); },
           [this](long, long status) { Fail(status); }),
       &CommHistoryRequest::Delete);
  itemsUpdated_(HistoryItems(), removed, HistoryItems());
  const HistoryItemPtr earliest = [&removed]() -> HistoryItemPtr {
    HistoryItemPtr first;
    for (const HistoryItemPtr& item : removed) {
      if (!first || (!item->startTime.is_special() && (first->startTime.is_special() || item->startTime < first->startTime))) {
        first = item;
      }
    }
    return first;
  }();
  if (earliest) {
    BLOG_DEBUG(channel) << L"HistoryManager: Call Refresh() starting from  Item" << earliest->itemId;
    Refresh(earliest->itemId);
  }
  return true;
}

// ---- completions ----------------------------------------------------------------

void CommHistoryManager::Fail(long status) {
  // Deleting the request it reports on: nothing of it is used afterwards.
  const std::set<std::int64_t> ids = request_ ? request_->GetItemIds() : std::set<std::int64_t>();
  const bool singleClear = request_ && request_->GetActionTag() == 3;
  request_.reset();
  const Action action = actions_.empty() ? ActionRefresh : actions_.front()->action;
  BLOG_WARNING(channel) << L"CommHistoryManager: action " << static_cast<int>(action) << L" failed, status "
                        << status;
  if (singleClear) {
    // The views took the entries off already; those still held come back.
    HistoryItems back;
    for (const std::int64_t id : ids) {
      if (const HistoryItemPtr item = view_.Find(id)) back.push_back(item);
    }
    if (!back.empty()) itemsUpdated_(back, HistoryItems(), HistoryItems());
  }
  actionError_(action, status);
  OnActionDone();
}

void CommHistoryManager::OnQueryDone(long status) {
  const boost::shared_ptr<commhist::HistoryDocument> document = request_->GetDocument();
  const bool read = request_->IsDocumentRead();
  if (!read) {
    BLOG_WARNING(channel) << L"CommHistoryManager: the listing (status " << status
                          << L") is no readable document; the history stays as it was";
    runningSince_ = 0;
    Fail(500);
    return;
  }
  request_.reset();
  MergeDocument(*document, runningSince_);
  OnActionDone();
}

void CommHistoryManager::LinkHeld(const HistoryItemPtr& held, const HistoryItem& listed) {
  // The listing's links point to its own entries: to the held ones with
  // their ids instead, added to the links the held entry had.
  const bool fresh = held.get() == &listed;
  std::vector<boost::weak_ptr<HistoryItem>> links;
  if (!fresh) {
    for (const auto& weak : held->relatedItems) {
      if (!weak.expired()) links.push_back(weak);
    }
  }
  const auto known = [&links](const HistoryItem* item) {
    return std::any_of(links.begin(), links.end(),
                       [item](const boost::weak_ptr<HistoryItem>& w) { return w.lock().get() == item; });
  };
  for (const auto& weak : listed.relatedItems) {
    const HistoryItemPtr other = weak.lock();
    const HistoryItemPtr target = other ? complete_.Find(other->itemId) : HistoryItemPtr();
    if (target && (fresh || !known(target.get()))) links.push_back(target);
  }
  held->relatedItems = std::move(links);
}

void CommHistoryManager::MergeDocument(const commhist::HistoryDocument& document, std::int64_t since) {
  const auto began = std::chrono::steady_clock::now();
  HistoryItems removed, added, changed;
  const bool prune = document.flushCache ||
                     (since == 0 && (filter_ == FilterAllTypes || filter_ == FilterLog || filter_ == FilterVoicemail));
  if (prune) {
    std::unordered_set<std::int64_t> listed;
    for (const HistoryItemPtr& item : document.historyItems) listed.insert(item->itemId);
    for (const HistoryItemPtr& item : complete_.ByAscendingId()) {
      if (!listed.count(item->itemId)) removed.push_back(item);
    }
    lastItemId_ = 0;
  }
  runningSince_ = 0;
  for (const HistoryItemPtr& item : removed) {
    complete_.Erase(item->itemId);
    view_.Erase(item->itemId);
  }
  std::vector<std::pair<HistoryItemPtr, const HistoryItem*>> merged;
  std::unordered_set<const HistoryItem*> changedOnce;
  for (const HistoryItemPtr& item : document.historyItems) {
    lastItemId_ = std::max(lastItemId_, item->itemId);
    if (complete_.Append(item)) {
      added.push_back(item);
      merged.emplace_back(item, item.get());
    } else {
      const HistoryItemPtr held = complete_.Find(item->itemId);
      if (changedOnce.insert(held.get()).second) changed.push_back(held);
      CopyFields(*item, *held);
      merged.emplace_back(held, item.get());
    }
  }
  for (const auto& [held, listed] : merged) LinkHeld(held, *listed);
  // A voicemail, fax or recording listed after its call: linked to the
  // call held from an earlier listing.
  for (const auto& [held, listed] : merged) {
    if (!commhist::HasMedia(held->itemType) || held->callItemId == 0) continue;
    const HistoryItemPtr call = complete_.Find(held->callItemId);
    if (!call || LinksTo(*held, call.get())) continue;
    call->linked = true;
    held->relatedItems.push_back(call);
    if (call != held) call->relatedItems.push_back(held);
  }
  HistoryItems filteredAdded, filteredChanged;
  for (const HistoryItemPtr& item : added) {
    if (InFilter(filter_, item->itemType) && view_.Append(item)) filteredAdded.push_back(item);
  }
  for (const HistoryItemPtr& item : changed) {
    if (!InFilter(filter_, item->itemType)) {
      // Its type changed away from the filter.
      if (view_.Erase(item->itemId)) removed.push_back(item);
    } else if (view_.Append(item)) {
      filteredAdded.push_back(item);
    } else {
      filteredChanged.push_back(item);
    }
  }
  itemsUpdated_(filteredAdded, removed, filteredChanged);
  BLOG_TRACE(channel) << L"===== It took "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               began)
                                 .count()
                      << L" ms";
}

void CommHistoryManager::OnMarkPlayedDone() {
  const std::set<std::int64_t> ids = request_->GetItemIds();
  const bool played = request_->GetActionTag() == 2;
  request_.reset();
  HistoryItems changed;
  if (played) {
    for (const std::int64_t id : ids) {
      if (const HistoryItemPtr item = complete_.Find(id)) {
        item->isPlayed = true;
        if (view_.Contains(id)) changed.push_back(item);
      }
    }
  }
  if (!changed.empty()) itemsUpdated_(HistoryItems(), HistoryItems(), changed);
  OnActionDone();
}

void CommHistoryManager::OnClearAllDone() {
  request_.reset();
  // What the server deleted: the entries of the filter, not those of others.
  const HistoryItems removed(view_.begin(), view_.end());
  for (const HistoryItemPtr& item : removed) complete_.Erase(item->itemId);
  view_.Clear();
  if (!removed.empty()) itemsUpdated_(HistoryItems(), removed, HistoryItems());
  OnActionDone();
}

void CommHistoryManager::OnClearItemsDone() {
  const std::set<std::int64_t> ids = request_->GetItemIds();
  request_.reset();
  // The views took them off when the request went out.
  for (const std::int64_t id : ids) {
    complete_.Erase(id);
    view_.Erase(id);
  }
  Refresh(0);
  OnActionDone();
}

// ---- media -------------------------------------------------------------------

bool CommHistoryManager::IsDownloading(std::int64_t id) { return downloads_.count(id) != 0; }

CommHistoryManager::ItemDataSignal::Connection CommHistoryManager::ConnectOnItemDataDownloaded(
    const ItemDataSignal::Slot& slot) {
  return itemData_.Connect(slot);
}

void CommHistoryManager::DownloadItemData(const HistoryItemPtr& item) {
  if (!item || downloads_.count(item->itemId) || !commhist::HasMedia(item->itemType)) return;
  const auto fetcher = boost::make_shared<HistoryItemDataFetcher>(account_, item);
  downloadConnections_[item->itemId] = fetcher->ConnectOnDone(
      [this](const boost::shared_ptr<HistoryItemDataFetcher>& done, int code, long status) {
        OnFetcherDone(done, code, status);
      });
  if (fetcher->Fetch()) {
    downloads_[item->itemId] = fetcher;
  } else {
    downloadConnections_.erase(item->itemId);
  }
}

void CommHistoryManager::OnFetcherDone(const boost::shared_ptr<HistoryItemDataFetcher>& fetcher, int code,
                                       long status) {
  const HistoryItemPtr item = fetcher->GetItem();
  downloads_.erase(item->itemId);
  downloadConnections_.erase(item->itemId);
  itemData_(item, code, status);
}

}  // namespace mdl
