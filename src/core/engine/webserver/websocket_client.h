#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <boost/noncopyable.hpp>

#include "engine/webserver/client_message.h"
#include "engine/webserver/request_guard.h"

struct mg_connection;

namespace mdl::webserver {

// One attached WebSocket client: its queue of outgoing text frames and the
// thread that writes them, so that whoever queues never waits for the
// client's socket. Made by the server's ready callback, ended by its close
// callback (Close), which waits for a write under way (civetweb bounds it
// by its request time-out) so that nothing writes to the connection after
// civetweb has let it go.
class WebSocketClient : private boost::noncopyable {
 public:
  WebSocketClient(mg_connection* connection, std::string peer, std::size_t maxMessages, std::size_t maxBytes);
  ~WebSocketClient();

  mg_connection* Connection() const { return connection_; }
  const std::string& Peer() const { return peer_; }

  // False when the queue is past its bounds: the client is not reading, and
  // is dropped (its queue emptied, a close frame sent, nothing queued any
  // more).
  // The text is shared by every client it goes to.
  bool Queue(const std::shared_ptr<const std::string>& message);
  // Writes one frame now, on the calling thread (the connection's own worker
  // answering a ping); false when the client is closed or the write failed.
  bool WriteNow(int opcode, const char* data, std::size_t length);
  bool IsDropped() const;
  // civetweb closed the connection.
  void Close();
  // The client's messages out of its frames; only the connection's own
  // worker (civetweb's data callback) uses it.
  FrameJoiner& Joiner() { return joiner_; }

 private:
  void Run();

  mg_connection* const connection_;
  const std::string peer_;
  const std::size_t maxMessages_;
  const std::size_t maxBytes_;
  FrameJoiner joiner_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::size_t queuedBytes_ = 0;
  bool dropped_ = false;
  bool ending_ = false;
  // Held across every write, and by Close, so that a write never outlives
  // the connection.
  std::mutex writeMutex_;
  bool closed_ = false;
  std::thread writer_;
};

}  // namespace mdl::webserver
