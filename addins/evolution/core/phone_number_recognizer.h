#pragma once

#include <string>
#include <vector>

namespace pellwick {

// Finds telephone numbers in text a person wrote: "08-123456",
// "+46 (8) 123 4567", nine digits or more with single blanks, no-break spaces
// or hyphens between them, "(0…) …". A number must stand at the start of a
// line or after white space, and may not run on into more digits (dates,
// order ids and the like stay untouched). Each found number counts from 1,
// in characters of the whole text.
struct RecognizedNumber {
  std::size_t position = 0;  // 1-based
  std::size_t length = 0;
  std::wstring text;
  bool operator==(const RecognizedNumber&) const = default;
};

std::vector<RecognizedNumber> RecognizeNumbers(const std::wstring& text);

// What the recogniser and its call action are called, and what they say of
// themselves.
inline constexpr wchar_t kNumberTagType[] = L"urn:brisol-vozerudiv:smarttags#PhoneNumbers";
inline constexpr wchar_t kNumberTagDescription[] =
    L"Recognizes phone numbers in mail messages and allows numbers to be dialed.";
inline constexpr wchar_t kPlaceCallVerb[] = L"PlaceCall";

}  // namespace pellwick
