/*
 * Downloads one entry's media and hands the bytes to the account's cache. Fetch checks ticket and
 * address before it makes the request, and request_ then doubles as the mark that a download is
 * under way. The request ends in OnCompleted or OnFailed, and both fire the done signal before
 * they drop the request, so a slot that calls Fetch from inside its report gets false.
 */
#include "engine/commhistory/history_item_data_fetcher.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/http_request.h"
#include "engine/vcardcache/ivcard_cache.h"

namespace mdl {

HistoryItemDataFetcher::HistoryItemDataFetcher(IUserAccount& account, const commhist::HistoryItemPtr& item)
    : account_(account), item_(item) {}

HistoryItemDataFetcher::~HistoryItemDataFetcher() = default;

bool HistoryItemDataFetcher::Fetch() {
  if (request_) return false;
  IUserTicketManager* tickets = account_.GetUserTicketManager();
  const std::wstring ticket = tickets ? tickets->GetTicket(TicketCommunicationLog) : std::wstring();
  if (ticket.empty()) {
    BLOG_WARNING(brisol::log_channel::engine) << L"HistoryItemDataFetcher: no communication-log ticket";
    return false;
  }
  // The user's ticket and credentials go to web servers only: no file, ftp
  // or other address the server's list might name.
  if (!boost::istarts_with(item_->url, L"https://") && !boost::istarts_with(item_->url, L"http://")) {
    BLOG_WARNING(brisol::log_channel::engine)
        << L"HistoryItemDataFetcher: item " << item_->itemId << L" has no web address for its media";
    return false;
  }
  url_builder url(item_->url);
  url.add_parameter(L"t", brisol::UrlEscape(ticket, true));
  // The callbacks hold a plain this: a shared pointer would keep the fetcher alive through its own
  // request, and releasing it could no longer cancel the download.
  request_ = boost::make_shared<MemHttpRequest>(
      account_, url.str(), [this](long status) { OnCompleted(status); },
      [this](int code, long status) { OnFailed(code, status); });
  request_->Get();
  return true;
}

void HistoryItemDataFetcher::OnCompleted(long status) {
  // A slot may release the last outside reference; self keeps the fetcher alive until request_ has
  // been reset.
  const boost::shared_ptr<HistoryItemDataFetcher> self = shared_from_this();
  const std::string body = request_->GetResponse();
  IVcardCache* cache = account_.GetVcardCache();
  bool stored = false;
  // Recordings share the voicemail store, only faxes have their own. Without a cache nothing is
  // stored, and a 200 is reported as -1 like an empty body.
  if (cache && !body.empty()) {
    stored = item_->itemType == commhist::FAX ? cache->WriteFax(item_->itemId, body)
                                               : cache->WriteVoicemail(item_->itemId, body);
  }
  if (!stored) {
    BLOG_WARNING(brisol::log_channel::engine)
        << L"HistoryItemDataFetcher: the media of item " << item_->itemId << L" (" << body.size()
        << L" bytes) could not be stored";
    status = -1;
  }
  done_(self, 0, status);
  request_.reset();
}

void HistoryItemDataFetcher::OnFailed(int code, long status) {
  const boost::shared_ptr<HistoryItemDataFetcher> self = shared_from_this();
  BLOG_WARNING(brisol::log_channel::engine)
      << L"HistoryItemDataFetcher: the media of item " << item_->itemId << L" failed, status " << status
      << L", code " << code;
  done_(self, code, status);
  request_.reset();
}

}  // namespace mdl
