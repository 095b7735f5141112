/*
 * Carries text frames from the threads that queue them to one writer thread per client. Queue
 * appends under mutex_; Run swaps the whole queue out and sends it through WriteNow under
 * writeMutex_. The two locks are never held together. Overflow or a failed write sets dropped_ for
 * good, and Close ends the writer.
 */
#include "engine/webserver/websocket_client.h"

#include <civetweb.h>

namespace mdl::webserver {

WebSocketClient::WebSocketClient(mg_connection* connection, std::string peer, std::size_t maxMessages,
                                 std::size_t maxBytes)
    : connection_(connection),
      peer_(std::move(peer)),
      maxMessages_(maxMessages),
      maxBytes_(maxBytes),
      joiner_(kMaxWebSocketMessage) {
  writer_ = std::thread([this] { Run(); });
}

WebSocketClient::~WebSocketClient() { Close(); }

bool WebSocketClient::Queue(const std::shared_ptr<const std::string>& message) {
  bool wake = false;
  bool dropped = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dropped_ || ending_) return false;
    // With maxMessages_ at 3, a fourth waiting message drops the client and the three before it. A
    // batch the writer has already taken no longer counts.
    if (queue_.size() >= maxMessages_ || queuedBytes_ + message->size() > maxBytes_) {
      dropped_ = true;
      queue_.clear();
      queuedBytes_ = 0;
      wake = true;
    } else {
      // The writer waits only on an empty queue.
      wake = queue_.empty();
      queue_.push_back(message);
      queuedBytes_ += message->size();
    }
    dropped = dropped_;
  }
  if (wake) wake_.notify_one();
  return !dropped;
}

bool WebSocketClient::WriteNow(int opcode, const char* data, std::size_t length) {
  std::lock_guard<std::mutex> write(writeMutex_);
  if (closed_) return false;
  return mg_websocket_write(connection_, opcode, data, length) > 0;
}

bool WebSocketClient::IsDropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

void WebSocketClient::Close() {
  {
    std::lock_guard<std::mutex> write(writeMutex_);
    // Set before the join, so that a writer in mid-batch stops at its next message.
    closed_ = true;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  // A second call, as from the destructor after Close, finds nothing left to join.
  if (writer_.joinable() && writer_.get_id() != std::this_thread::get_id()) writer_.join();
}

void WebSocketClient::Run() {
  std::deque<std::shared_ptr<const std::string>> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || dropped_ || !queue_.empty(); });
      // Tested before dropped_: messages still queued at Close are not sent.
      if (ending_) return;
      if (dropped_) break;
      // Everything queued so far, written without the queue's lock.
      batch.swap(queue_);
      queuedBytes_ = 0;
    }
    bool written = true;
    for (const auto& message : batch) {
      if (!WriteNow(MG_WEBSOCKET_OPCODE_TEXT, message->data(), message->size())) {
        written = false;
        break;
      }
    }
    // The next swap must put an empty deque into queue_, or sent messages would go out again.
    batch.clear();
    if (!written) {
      std::lock_guard<std::mutex> lock(mutex_);
      dropped_ = true;
      break;
    }
  }
  // Dropped: tell the client so when it still reads; civetweb closes the
  // connection when the client answers, or when its pings go unanswered.
  static const char kGoingAway[] = {'\x03', '\xe9'};
  WriteNow(MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, kGoingAway, sizeof kGoingAway);
}

}  // namespace mdl::webserver
