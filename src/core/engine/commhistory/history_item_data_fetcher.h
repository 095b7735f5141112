#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/commhistory/history_item.h"

namespace mdl {

class IUserAccount;
template <class StorePolicy>
class HttpRequest;
class StoreMemPolicy;

// Downloads the media file of one voicemail, fax or recording entry with the
// user's communication-log ticket and stores it in the account's cache.
// Reports once per download through the done signal: (fetcher, transfer
// code, status). A 2xx answer that was stored whole reports its status; one
// that is empty or could not be written reports -1, so a success always
// means the file is there. Held by shared pointer; releasing it cancels
// the download without a report. GUI thread.
class HistoryItemDataFetcher : public boost::enable_shared_from_this<HistoryItemDataFetcher>,
                               private boost::noncopyable {
 public:
  typedef Signal<void(const boost::shared_ptr<HistoryItemDataFetcher>&, int, long)> DoneSignal;

  HistoryItemDataFetcher(IUserAccount& account, const commhist::HistoryItemPtr& item);
  virtual ~HistoryItemDataFetcher();

  // False, and nothing sent, when a download runs already, when there is no
  // ticket, or when the entry's address is no http or https one.
  bool Fetch();
  DoneSignal::Connection ConnectOnDone(const DoneSignal::Slot& slot) { return done_.Connect(slot); }
  const commhist::HistoryItemPtr& GetItem() const { return item_; }

 private:
  void OnCompleted(long status);
  void OnFailed(int code, long status);

  IUserAccount& account_;
  const commhist::HistoryItemPtr item_;
  boost::shared_ptr<HttpRequest<StoreMemPolicy>> request_;
  DoneSignal done_;
};

}  // namespace mdl
