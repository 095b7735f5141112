#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/commhistory/history_item.h"

namespace mdl {

class IHttpRequest;

namespace orvelapi {
class IApiRequest;
class IApiRequestQueue;
}  // namespace orvelapi

// One exchange with the server's communication-log API, sent through the
// history service's REST queue with the user's communication-log ticket:
// a listing, marking seen or played, or deleting. A 2xx answer is read as a
// "communicationLog" document (media entries linked to their calls, entries
// without an id dropped) and reported through on-done with the status;
// anything else through on-failed (transfer code, status). Whether the
// answer was a readable document the caller asks IsDocumentRead: a listing
// that is not must not be taken for an empty history.
//
// The caller makes it, starts it with one verb, and deletes it, at the
// latest from inside its own callback; deleting it earlier abandons the
// exchange and nothing is called. GUI thread.
class CommHistoryRequest : private boost::noncopyable {
 public:
  typedef boost::function<void(long status)> DoneFunction;
  typedef boost::function<void(long transferCode, long status)> FailedFunction;

  CommHistoryRequest(orvelapi::IApiRequestQueue* queue, const std::wstring& url, const DoneFunction& onDone,
                     const FailedFunction& onFailed);
  // For marking the entries `itemIds` (action tag 2: played).
  CommHistoryRequest(orvelapi::IApiRequestQueue* queue, const std::wstring& url, const std::set<std::int64_t>& itemIds,
                     std::int32_t actionTag, const DoneFunction& onDone, const FailedFunction& onFailed);
  ~CommHistoryRequest();

  void Get();
  void Put();
  void Delete();

  boost::shared_ptr<commhist::HistoryDocument>& GetDocument() { return document_; }
  std::set<std::int64_t> GetItemIds() const { return itemIds_; }
  std::int32_t GetActionTag() const { return actionTag_; }
  // The answer was a well-formed "communicationLog" document.
  bool IsDocumentRead() const { return documentRead_; }

  // Reads `body` (UTF-8) into the document, replacing what it held.
  void Parse(const std::string& body);
  // The same into a new document; false when the body was no well-formed
  // "communicationLog" document (what was read before the error is kept).
  static bool ParseDocument(const std::string& body, commhist::HistoryDocument& document);

 private:
  void Prepare(const std::wstring& url);
  void OnCompleted(long status, long transferCode, const boost::shared_ptr<IHttpRequest>& http);

  orvelapi::IApiRequestQueue* const queue_;
  const DoneFunction onDone_;
  const FailedFunction onFailed_;
  boost::shared_ptr<orvelapi::IApiRequest> request_;
  boost::signals2::scoped_connection completed_;
  boost::shared_ptr<commhist::HistoryDocument> document_;
  const std::set<std::int64_t> itemIds_;
  const std::int32_t actionTag_;
  bool documentRead_ = false;
};

}  // namespace mdl
