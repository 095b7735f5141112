#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mdl {

// A decimal integer: an optional sign and digits, nothing else (no white
// space), within the 32-bit signed range.
std::optional<std::int32_t> ParseDecimalInt32(const std::wstring& text);

}  // namespace mdl
