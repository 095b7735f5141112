#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/phone_number_recognizer.h"

namespace pellwick {

// The numbers of a message's text that the module offers to call: those the
// recogniser finds, except one that is the start of a mail address
// ("0701234567@sms.example.org" names a mailbox, not a telephone).
std::vector<RecognizedNumber> FindNumbersInMessage(const std::wstring& text);

// A piece of a shown message: the text of one text node, with what the
// reader sees just before it and just after it ("\n" where a line or a
// block of the page ends). The surroundings decide whether a number may
// start or end at the piece's edges; a number that runs over an edge is not
// one piece's to mark.
struct TextRun {
  std::wstring before;
  std::wstring text;
  std::wstring after;
};

// A number inside one run; start and length count UTF-16 code units of the
// run's text, as the page's script counts them.
struct RunNumber {
  std::size_t run = 0;
  std::size_t start = 0;
  std::size_t length = 0;
  std::wstring number;
  bool operator==(const RunNumber&) const = default;
};

std::vector<RunNumber> FindNumbersInRuns(const std::vector<TextRun>& runs);

// The number a selection holds when, blanks around it aside, it is one
// number and nothing else; the check before any text the user pointed at
// is dialled.
std::optional<std::wstring> DialableNumber(const std::wstring& selection);

}  // namespace pellwick
