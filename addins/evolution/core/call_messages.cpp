/*
 * Turns the outcome of a call attempt into the message box to show, or into nothing when the call
 * was placed or declined. Both mappings build their box through Message, and differ in the text
 * for a signed-out account.
 */
#include "core/call_messages.h"

#include "core/app.h"
#include "core/text.h"

namespace pellwick {

namespace {

UserMessage Message(const App& app, int id) {
  // Text 105 is the caption for each id; the application name fills the placeholder in the body.
  return {app.GetText(105), FormatText(app.GetText(id), app.GetApplicationName())};
}

}  // namespace

std::optional<UserMessage> MessageForBarCall(CallOutcome outcome, const App& app) {
  switch (outcome) {
    case CallOutcome::placed:
    case CallOutcome::declined:
      return std::nullopt;
    case CallOutcome::notRunning:
    case CallOutcome::notSignedIn:
      return Message(app, 106);
    case CallOutcome::failed:
      return Message(app, 104);
  }
  return std::nullopt;
}

std::optional<UserMessage> MessageForNumberCall(CallOutcome outcome, const App& app) {
  switch (outcome) {
    case CallOutcome::placed:
    case CallOutcome::declined:
      return std::nullopt;
    case CallOutcome::notRunning:
      return Message(app, 106);
    case CallOutcome::notSignedIn:
      return Message(app, 109);
    case CallOutcome::failed:
      return Message(app, 104);
  }
  return std::nullopt;
}

std::wstring NumberCallCaption(const std::wstring& number, const App& app) {
  // No separator is added, because text 108 brings its own blanks.
  return number + app.GetText(108) + app.GetApplicationName();
}

}  // namespace pellwick
