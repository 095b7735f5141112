#pragma once
// Text from outside the program inside one-line records (a log line) and
// inside answers that repeat a little of what a caller sent.

#include <cstddef>
#include <string>

namespace brisol {

// The text with every character that could end or disguise a line of a
// one-line record written as an escape: "\n", "\r", "\t", other C0 controls
// and DEL as "\x1b", C1 controls, the line and paragraph separators and the
// direction overrides as "\u2028". Anything else, backslashes included,
// stays as it is.
std::wstring EscapeControls(const std::wstring& text);

// What an answer or a log line may repeat of a caller's text: its controls
// escaped (EscapeControls), cut to at most `maxChars` characters with "..."
// after it when cut. An escape is never cut in two.
std::wstring Excerpt(const std::wstring& text, std::size_t maxChars);

}  // namespace brisol
