// Any bytes as a text message of a WebSocket client: the server answers
// without throwing, and whatever it answers is a JSON document it reads
// itself, either a pong or the error for unreadable input.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"
#include "engine/webserver/client_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> answer = mdl::webserver::AnswerClientMessage(text);
  if (!answer) return 0;
  try {
    const boost::property_tree::wptree tree = brisol::ReadJsonTree(brisol::Utf8ToWide(*answer));
    if (tree.get<std::wstring>(L"event", L"") != L"pong" && tree.get<std::wstring>(L"errorCode", L"") != L"1") {
      std::abort();
    }
  } catch (const std::exception&) {
    std::abort();
  }
  return 0;
}
