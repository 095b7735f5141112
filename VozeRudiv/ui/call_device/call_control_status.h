#pragma once

#include <cstdint>
#include <string>

namespace gui::CallControlStatus {

// The kinds of device that make and answer the user's calls, in the two
// wordings of the server: the classic answer-place types and the device
// types of CTI version 5.
enum CallControlStatusID : std::int32_t {
  NONE = -1,
  VOZERUDIV = 0,
  DESKPHONE = 1,
  MOBILE = 2,
  ALL_PHONES = 3,
  FXS = 4,
  EXTERNAL_PBX = 5,
  UNKNOWN = 6,
  FAX = 7,
  MOBILE_VOIP = 8,
  TABLET = 9,
  DECT = 10,
  PBX = 11,
  THIRD_PARTY = 12,
};

// Texts are compared exactly, case included; a value outside the list is
// written "default".
std::wstring ToCTIText(CallControlStatusID id);
std::wstring ToCTIv5Text(CallControlStatusID id);
CallControlStatusID FromCTIText(const std::wstring& text);
CallControlStatusID FromCTIv5Text(const std::wstring& text);
// The wording of the mode in force: CTI version 5 when ctiv5.
inline std::wstring ToText(CallControlStatusID id, bool ctiv5) { return ctiv5 ? ToCTIv5Text(id) : ToCTIText(id); }
inline CallControlStatusID FromText(const std::wstring& text, bool ctiv5) {
  return ctiv5 ? FromCTIv5Text(text) : FromCTIText(text);
}

}  // namespace gui::CallControlStatus
