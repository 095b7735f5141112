#include "support/scoped_tz.h"

#include <cstdlib>
#include <ctime>
#include <memory>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace testsupport {

namespace {

std::string IcuDefaultZone() {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  std::string text;
  return id.toUTF8String(text);
}

void SetIcuDefaultZone(const std::string& id) {
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

}  // namespace

ScopedTz::ScopedTz(const char* zone) : savedIcuZone_(IcuDefaultZone()) {
  if (const char* tz = std::getenv("TZ")) {
    saved_ = tz;
  }
  ::setenv("TZ", zone, 1);
  ::tzset();
  SetIcuDefaultZone(zone);
}

ScopedTz::~ScopedTz() {
  if (saved_) {
    ::setenv("TZ", saved_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  SetIcuDefaultZone(savedIcuZone_);
}

}  // namespace testsupport
