/*
 * Searches caller numbers one at a time: ReverseLookup queues a number and connects the requester
 * to that number's notifier, a one-shot timer starts the search for the front of the queue, and
 * the answer comes back through the contact search's two signals. The front stays queued until an
 * answer names it, so later numbers wait behind it. A result fills the cache before the requesters
 * hear it, and both a result and a failure that names a number end in Dequeue, which arms the next
 * search.
 */
#include "calls/call_list/caller_lookup.h"

#include <algorithm>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"

namespace gui {

CallerLookup::CallerLookup(mdl::IContactSearch* search, mdl::ITimerSource& timers) : search_(search), timers_(timers) {
  if (search_ != nullptr) {
    updated_ = search_->ConnectOnSearchUpdated(
        [this](const std::wstring& query, unsigned count, const Results& results) {
          OnLookupSuccess(query, count, results);
        });
    failed_ = search_->ConnectOnSearchResult(
        [this](const std::wstring& query, const std::wstring& text, int code) { OnLookupFailure(query, text, code); });
  }
}

CallerLookup::~CallerLookup() {
  // Nothing pending runs once the list is going.
  searchTimer_.reset();
  updated_.reset();
  failed_.reset();
}

CallerLookup::Connection CallerLookup::ReverseLookup(const std::wstring& number, const Callback& callback) {
  BLOG_INFO(brisol::log_channel::gui) << L"Reverse Lookup for " << number;
  // For a new number operator[] leaves a null pointer here, filled just below. A number still
  // pending yields its existing notifier, so two rows asking for 100 share one search.
  std::shared_ptr<Notifier>& notifier = notifiers_[number];
  if (!notifier) {
    notifier = std::make_shared<Notifier>();
  }
  if (std::find(queue_.begin(), queue_.end(), number) == queue_.end()) {
    queue_.push_back(number);
  }
  // A repeated request for the only number queued restarts its search; the
  // contact search ends the one running.
  if (queue_.size() == 1) {
    ArmSearch();
  }
  return notifier->Connect(callback);
}

CallerLookup::Results CallerLookup::GetLocalName(const std::wstring& number) const {
  BLOG_DEBUG(brisol::log_channel::gui) << L"GetLocalName for " << number;
  Results found;
  const auto cached = cache_.find(number);
  if (cached != cache_.end()) {
    // The result is keyed by the contact's entryId, not by the number, so callers read its first
    // element instead of looking the number up.
    found.emplace(cached->second.entryId, cached->second);
  }
  return found;
}

void CallerLookup::ArmSearch() {
  // Assigning the new timer drops one still pending, so the delay starts again.
  searchTimer_ = timers_.StartOneShot(kSearchDelayMs, [this] {
    // The timer may be replaced by what the search reports at once.
    auto running = std::move(searchTimer_);
    DoLocalContactSearch();
  });
}

void CallerLookup::DoLocalContactSearch() {
  if (queue_.empty()) {
    return;
  }
  BLOG_INFO(brisol::log_channel::gui) << L"CallListWindow::DoLocalContactSearch: Begin search for: " << queue_.front();
  if (search_ != nullptr) {
    search_->Search(queue_.front());
  }
}

void CallerLookup::OnLookupSuccess(const std::wstring& query, unsigned count, const Results& results) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Local Lookup Success for query " << query;
  BLOG_INFO(brisol::log_channel::gui) << L"CallListWindow::OnLocalLookupSuccess: Done searching for: " << query
                                      << L" , total_len = " << count;
  if (!results.empty()) {
    // Of several contacts the first in key order is kept. An empty result leaves an earlier find
    // in place.
    cache_[query] = results.begin()->second;
  }
  const auto waiting = notifiers_.find(query);
  if (waiting != notifiers_.end()) {
    // Taken out first: a requester may ask again from its callback.
    const std::shared_ptr<Notifier> notifier = waiting->second;
    notifiers_.erase(waiting);
    if (!results.empty()) {
      (*notifier)(query, count, results);
    }
  }
  Dequeue(query);
}

void CallerLookup::OnLookupFailure(const std::wstring& query, const std::wstring&, int) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Local Lookup Failure for query " << query;
  BLOG_INFO(brisol::log_channel::gui) << L"CallListWindow::OnLocalLookupFailure: Done searching for: " << query;
  if (query.empty()) {
    // Without a query there is no number to take out, so all requests are dropped and no search
    // stays armed.
    queue_.clear();
    notifiers_.clear();
    searchTimer_.reset();
    return;
  }
  notifiers_.erase(query);
  Dequeue(query);
}

void CallerLookup::Dequeue(const std::wstring& query) {
  const auto queued = std::find(queue_.begin(), queue_.end(), query);
  if (queued != queue_.end()) {
    queue_.erase(queued);
  }
  // This runs even if the query was not queued: with 100 and 200 waiting, an answer for 999
  // searches 100 again.
  if (!queue_.empty()) {
    BLOG_INFO(brisol::log_channel::gui) << L"Search request in the queue, do a new search";
    ArmSearch();
  }
}

}  // namespace gui
