#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mdl::webserver {

// The answer to a text message of a WebSocket client: the pong of a JSON
// ping ({"event": "ping", "sequence": ...}), the API's error document for
// text that is no JSON the program reads (not JSON, or nested or long past
// the bounds of brisolutils/json_input.h), nothing for other JSON. Any
// bytes may come; nothing is thrown.
std::optional<std::string> AnswerClientMessage(const std::string& text);

// {"errorCode": "1", "message": ...}, as the API answers input it cannot read.
std::string BadJsonDocument();

// A client's messages out of its frames (RFC 6455, 5.4): a text or binary
// frame without FIN begins a message that continuation frames go on with,
// up to the one with FIN; control frames may come between them and are
// left to the caller. A message, joined or not, is bounded by `maxMessage`
// bytes. One per connection, fed in the order the frames came.
class FrameJoiner {
 public:
  enum class Outcome {
    Partial,  // the frame went into a message not ended yet
    Message,  // a whole message: `opcode` and `message` say what
    Control,  // a control frame, none of the joiner's business
    Close,    // past the bound, or frames out of order: end the connection
  };
  struct Result {
    Outcome outcome = Outcome::Partial;
    int opcode = 0;
    std::string message;
  };

  explicit FrameJoiner(std::size_t maxMessage) : maxMessage_(maxMessage) {}

  // `bits` is the frame's first byte (FIN and opcode), as civetweb gives it.
  Result Add(int bits, const char* data, std::size_t length);

 private:
  const std::size_t maxMessage_;
  // The opcode of the message under way (0: none), and its bytes so far.
  int opcode_ = 0;
  std::string partial_;
};

}  // namespace mdl::webserver
