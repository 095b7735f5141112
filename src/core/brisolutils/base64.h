#pragma once

#include <string>

namespace mdl {

// Standard Base64 with "=" padding and no line breaks.
std::string EncodeBase64(const std::string& bytes);
// False for anything but such text (whitespace included); bytes is then
// left unchanged.
bool DecodeBase64(const std::string& text, std::string& bytes);

}  // namespace mdl
