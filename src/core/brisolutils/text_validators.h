#pragma once
// Checks and clean-up of text typed by the user or sent by the server:
// dial strings, e-mail addresses, server URLs and server notices. The
// predicates never throw for ordinary input; a text they cannot judge is
// simply not accepted.

#include <string>

namespace brisol {

// True when the text, once StripNonDialCharacters has removed the
// punctuation people type into numbers, looks like something dialable:
// at least two groups of digits, "*" or "#", optionally with letters.
bool IsPhoneNumber(const std::wstring& text);

// The text with everything but "+", "*", "#", ASCII digits and ASCII
// letters removed.
std::wstring StripNonDialCharacters(const std::wstring& text);

// True for an optional leading "+" followed by one or more digits, "*" or
// "#" and nothing else.
bool IsPlainDialString(const std::wstring& text);

// True for an address in lower case only: local part "@" a domain with at
// least one dot.
bool IsValidEmailAddress(const std::wstring& text);

// True when the text is exactly "internal" or exactly "fnr".
bool IsInternalOrFnr(const std::string& text);

// Splits an "http://" or "https://" URL (lower-case scheme and host): scheme
// gets "http" or "https", host the host name with ":port" when there is
// one, and the path with everything after it is appended to rest. Returns
// false and leaves the outputs alone for any other text.
bool SplitHttpUrl(const std::wstring& url, std::wstring& scheme, std::wstring& host, std::wstring& rest);

// True when the server notice, a JSON object, has "changedField" equal to
// "DEVICE_INFO". Text that is not JSON gives false and a debug record.
bool IsDeviceInfoContent(const std::wstring& json);

}  // namespace brisol
