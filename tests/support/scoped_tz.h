#pragma once

#include <optional>
#include <string>

namespace testsupport {

// Makes a zone the C library's local zone (TZ) while it exists, and puts
// back what was there before.
class ScopedTz {
 public:
  explicit ScopedTz(const char* zone);
  ~ScopedTz();
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace testsupport
