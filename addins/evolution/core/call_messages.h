#pragma once

#include <optional>
#include <string>

#include "core/program_link.h"

namespace pellwick {

class App;

// A message box to show: its caption and text.
struct UserMessage {
  std::wstring caption;
  std::wstring text;
  bool operator==(const UserMessage&) const = default;
};

// After a number of the call bar was clicked: not running and signed out
// alike say "%1% is not running…" (text 106); a refused call says text 104.
std::optional<UserMessage> MessageForBarCall(CallOutcome outcome, const App& app);

// After a number found in a message was clicked: signed out says "%1% must
// be signed in…" (text 109).
std::optional<UserMessage> MessageForNumberCall(CallOutcome outcome, const App& app);

// The caption of a found number's call item: the number, then text 108 and
// the program's name ("0123 456789    using VozeRudiv").
std::wstring NumberCallCaption(const std::wstring& number, const App& app);

}  // namespace pellwick
