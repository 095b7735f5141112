#pragma once

#include <string>

namespace mdl {

// A new random (version 4) UUID in its 36-character text form, lower-case
// hexadecimal in groups of 8-4-4-4-12. Safe to call from any thread.
std::wstring GenerateUuid();

}  // namespace mdl
