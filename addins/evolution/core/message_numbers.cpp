/*
 * Filters the recogniser's finds down to numbers worth offering and maps them onto pieces of a
 * shown page. FindNumbersInMessage is the base: FindNumbersInRuns applies it to each piece with
 * its surroundings, and DialableNumber to a trimmed selection.
 */
#include "core/message_numbers.h"

#include <cwctype>

namespace pellwick {

namespace {

std::size_t Utf16Length(const std::wstring& text, std::size_t from, std::size_t count) {
  std::size_t units = 0;
  for (std::size_t i = from; i < from + count && i < text.size(); ++i) {
    // Characters above 0xFFFF take a surrogate pair in UTF-16, hence two units.
    units += static_cast<std::uint32_t>(text[i]) > 0xFFFF ? 2 : 1;
  }
  return units;
}

bool IsBlank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0 || c == L'\u00a0'; }

}  // namespace

std::vector<RecognizedNumber> FindNumbersInMessage(const std::wstring& text) {
  std::vector<RecognizedNumber> found;
  for (RecognizedNumber& number : RecognizeNumbers(text)) {
    // Positions count from 1, so position 1 with length 10 gives index 10, the character just
    // after the number.
    const std::size_t end = number.position - 1 + number.length;
    if (end < text.size() && text[end] == L'@') continue;
    found.push_back(std::move(number));
  }
  return found;
}

std::vector<RunNumber> FindNumbersInRuns(const std::vector<TextRun>& runs) {
  std::vector<RunNumber> found;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TextRun& run = runs[i];
    const std::wstring whole = run.before + run.text + run.after;
    for (const RecognizedNumber& number : FindNumbersInMessage(whole)) {
      const std::size_t start = number.position - 1;
      // Skips numbers that begin in the text before or end in the text after. With one character
      // before, position 2 gives start 1 and inRun 0.
      if (start < run.before.size() || start + number.length > run.before.size() + run.text.size()) continue;
      const std::size_t inRun = start - run.before.size();
      found.push_back({i, Utf16Length(run.text, 0, inRun), Utf16Length(run.text, inRun, number.length), number.text});
    }
  }
  return found;
}

std::optional<std::wstring> DialableNumber(const std::wstring& selection) {
  std::size_t first = 0;
  std::size_t last = selection.size();
  while (first < last && IsBlank(selection[first])) ++first;
  while (last > first && IsBlank(selection[last - 1])) --last;
  const std::wstring trimmed = selection.substr(first, last - first);
  const auto found = FindNumbersInMessage(trimmed);
  // The single find must span the whole trimmed text, so extra words or a second number refuse the
  // selection.
  if (found.size() != 1 || found[0].position != 1 || found[0].length != trimmed.size()) return std::nullopt;
  return trimmed;
}

}  // namespace pellwick
