#include "ui/keys/key_bindings_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace gui {

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next run of non-whitespace characters, or false at the end.
bool NextToken(const std::string& text, std::size_t& position, std::string& token) {
  while (position < text.size() && IsSpace(text[position])) {
    ++position;
  }
  if (position == text.size()) {
    return false;
  }
  const std::size_t start = position;
  while (position < text.size() && !IsSpace(text[position])) {
    ++position;
  }
  token.assign(text, start, position - start);
  return true;
}

// A whole token that is a decimal 32-bit integer, with an optional sign.
bool ParseInt(const std::string& token, int& value) {
  const char* begin = token.data();
  const char* end = begin + token.size();
  if (begin != end && *begin == '+') {
    ++begin;
  }
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

bool ParseKeyBindings(const std::string& text, std::vector<KeyBinding>& records) {
  records.clear();
  std::size_t position = 0;
  std::string name;
  std::string flags;
  std::string code;
  while (NextToken(text, position, name)) {
    KeyBinding record;
    if (!NextToken(text, position, flags)) {
      break;  // cut short at the end: dropped
    }
    if (!ParseInt(flags, record.modifierFlags)) {
      records.clear();
      return false;
    }
    if (!NextToken(text, position, code)) {
      break;
    }
    if (!ParseInt(code, record.keyCode)) {
      records.clear();
      return false;
    }
    // One byte, one character: names are plain ASCII, and a stray byte
    // still makes a name that matches no command.
    record.commandName.reserve(name.size());
    for (char c : name) {
      record.commandName += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    records.push_back(std::move(record));
  }
  return !records.empty();
}

std::string FormatKeyBindings(const std::vector<KeyBinding>& records) {
  std::string text;
  for (const KeyBinding& record : records) {
    for (wchar_t c : record.commandName) {
      text += static_cast<char>(c & 0xff);
    }
    text += ' ';
    text += std::to_string(record.modifierFlags);
    text += ' ';
    text += std::to_string(record.keyCode);
    text += '\n';
  }
  return text;
}

void MergeMissingDefaults(std::vector<KeyBinding>& records, const std::vector<KeyBinding>& defaults) {
  if (records.size() >= defaults.size()) {
    return;
  }
  // Only what the file held counts as taken: the defaults differ from each
  // other in both name and combination.
  const std::size_t loaded = records.size();
  for (const KeyBinding& fallback : defaults) {
    const auto first = records.begin();
    const auto last = records.begin() + static_cast<std::ptrdiff_t>(loaded);
    const bool taken = std::any_of(first, last, [&](const KeyBinding& record) {
      return record.commandName == fallback.commandName || record.SameCombination(fallback);
    });
    if (!taken) {
      records.push_back(fallback);
    }
  }
}

}  // namespace gui
