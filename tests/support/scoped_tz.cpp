#include "support/scoped_tz.h"

#include <cstdlib>
#include <ctime>

namespace testsupport {

ScopedTz::ScopedTz(const char* zone) {
  if (const char* tz = std::getenv("TZ")) {
    saved_ = tz;
  }
  ::setenv("TZ", zone, 1);
  ::tzset();
}

ScopedTz::~ScopedTz() {
  if (saved_) {
    ::setenv("TZ", saved_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace testsupport
