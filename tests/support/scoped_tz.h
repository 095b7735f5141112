#pragma once

#include <optional>
#include <string>

namespace testsupport {

// Makes a zone the local zone while it exists, for the C library (TZ) and
// for ICU (its default zone, which does not follow TZ once read), and puts
// back what was there before.
class ScopedTz {
 public:
  explicit ScopedTz(const char* zone);
  ~ScopedTz();
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  std::optional<std::string> saved_;
  std::string savedIcuZone_;
};

}  // namespace testsupport
