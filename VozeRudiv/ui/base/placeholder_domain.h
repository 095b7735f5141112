#pragma once

namespace gui {

// The domain requests and pages name when the configuration gave none: a
// name that can never resolve, so nothing reaches a real host by it.
inline constexpr wchar_t kPlaceholderDomain[] = L"domain.invalid";

}  // namespace gui
