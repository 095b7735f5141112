#pragma once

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

}  // namespace mdl::webserver
