#pragma once

#include <optional>

namespace mdl {

// The getter form of an optional member: copies the value into `out` only
// when it is present, and says whether it was.
template <class T>
bool CopyIfPresent(const std::optional<T>& member, T& out) {
  if (member) out = *member;
  return member.has_value();
}

}  // namespace mdl
