#include "calls/call_list/call_row_order.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <optional>

namespace gui {

namespace {

std::optional<std::int64_t> ReadTimestamp(const std::wstring& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  errno = 0;
  wchar_t* end = nullptr;
  const long long value = std::wcstoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || text.front() == L' ') {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

bool CallRowBefore(const CallRowOrder& a, const CallRowOrder& b) {
  if (!a.remote || !b.remote || a.sortKey != b.sortKey) {
    return a.sortKey < b.sortKey;
  }
  const bool aQueued = a.mediaService == L"queued";
  const bool bQueued = b.mediaService == L"queued";
  if (aQueued != bQueued) {
    return aQueued;
  }
  const auto aTime = ReadTimestamp(a.queuedTimestamp);
  const auto bTime = ReadTimestamp(b.queuedTimestamp);
  if (aTime && bTime) {
    return *aTime < *bTime;
  }
  return aTime.has_value() && !bTime.has_value();
}

}  // namespace gui
