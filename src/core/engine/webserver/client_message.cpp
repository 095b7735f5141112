#include "engine/webserver/client_message.h"

#include <exception>

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"
#include "engine/rest/account_service_events.h"

namespace mdl::webserver {

namespace {

std::string Written(const boost::property_tree::wptree& tree) {
  return brisol::WideToUtf8(sdk::rest::AccountServiceEvents::ToJson(tree));
}

}  // namespace

std::string BadJsonDocument() {
  boost::property_tree::wptree tree;
  tree.put(L"errorCode", L"1");
  // Nothing of what was sent: the text may be anything, of any length.
  tree.put(L"message", L"The message is no JSON document");
  return Written(tree);
}

std::optional<std::string> AnswerClientMessage(const std::string& text) {
  boost::property_tree::wptree message;
  try {
    // Bounded: the tree reader recurses once per level, and civetweb's
    // threads have small stacks.
    message = brisol::ReadJsonTree(brisol::Utf8ToWide(text));
  } catch (const std::exception&) {
    return BadJsonDocument();
  }
  try {
    if (message.get<std::wstring>(L"event", L"") != L"ping") return std::nullopt;
    const boost::optional<std::wstring> sequence = message.get_optional<std::wstring>(L"sequence");
    if (!sequence) return std::nullopt;
    boost::property_tree::wptree pong;
    pong.put(L"event", L"pong");
    pong.put(L"seq", *sequence);
    return Written(pong);
  } catch (const std::exception&) {
    // A value of the wrong shape (an object for "event") is no ping.
    return std::nullopt;
  }
}

FrameJoiner::Result FrameJoiner::Add(int bits, const char* data, std::size_t length) {
  Result result;
  const bool final = (bits & 0x80) != 0;
  const int opcode = bits & 0x0f;
  if (opcode & 0x08) {
    result.outcome = Outcome::Control;
    result.opcode = opcode;
    return result;
  }
  // A continuation with no message under way, a new message before the
  // last one ended, or an opcode RFC 6455 does not define.
  const bool continuation = opcode == 0;
  if (continuation != (opcode_ != 0) || (!continuation && opcode != 1 && opcode != 2)) {
    result.outcome = Outcome::Close;
    return result;
  }
  if (partial_.size() + length > maxMessage_) {
    partial_.clear();
    opcode_ = 0;
    result.outcome = Outcome::Close;
    return result;
  }
  if (!continuation) opcode_ = opcode;
  partial_.append(data, length);
  if (!final) return result;
  result.outcome = Outcome::Message;
  result.opcode = opcode_;
  result.message = std::move(partial_);
  partial_.clear();
  opcode_ = 0;
  return result;
}

}  // namespace mdl::webserver
