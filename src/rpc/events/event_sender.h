#pragma once
// What the three event senders share: each event is encoded on the thread
// that raises it into one frame and handed to the client's queue, timed in
// the log under the operation's name.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "brisolutils/execution_time_logger.h"
#include "rpc/events/asynceventqueue.h"
#include "rpc/events/rpc_log.h"

namespace api {

// The framed binary encoding of one client's events, into memory: the senders'
// Thrift clients write here, and each event's frame is taken out whole.
class EventEncoder {
 public:
  EventEncoder()
      : buffer_(std::make_shared<apache::thrift::transport::TMemoryBuffer>()),
        framed_(std::make_shared<apache::thrift::transport::TFramedTransport>(buffer_)),
        protocol_(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(framed_)) {}

  // What the senders' clients write to.
  std::shared_ptr<apache::thrift::protocol::TProtocol> protocol() const { return protocol_; }

  // Runs `send` (a client's call, which ends its frame) and returns the frame.
  template <typename Send>
  std::string encode(Send& send) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string frame;
    try {
      send();
      frame = buffer_->getBufferAsString();
    } catch (...) {
      // The part of the frame written so far goes, and with it the event.
      framed_->flush();
      buffer_->resetBuffer();
      throw;
    }
    buffer_->resetBuffer();
    return frame;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer_;
  std::shared_ptr<apache::thrift::transport::TFramedTransport> framed_;
  std::shared_ptr<apache::thrift::protocol::TProtocol> protocol_;
};

class EventSender {
 protected:
  EventSender(AsyncEventQueue& queue, EventEncoder& encoder, std::uint32_t id)
      : id_(id), queue_(queue), encoder_(encoder) {}

  // `function` is the operation's own signature text, which names the log lines.
  template <typename Send>
  void queue(const char* function, Send send) {
    brisol::logging::ExecutionTimeLogger timing(function, __FILE__, __LINE__, brisol::logging::trace, RpcLog(),
                                                "[=]{}");
    queue_.push(encoder_.encode(send));
  }

  const std::uint32_t id_;
  AsyncEventQueue& queue_;
  EventEncoder& encoder_;
};

}  // namespace api
