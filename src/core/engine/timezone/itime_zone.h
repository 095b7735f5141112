#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

namespace mdl {
namespace timezone {

// One time zone the telephony server offers, named in the user's language.
class ITimeZone {
 public:
  virtual ~ITimeZone() = default;
  virtual std::wstring GetTzId() const = 0;
  virtual std::wstring GetRegion() const = 0;
  virtual std::wstring GetCountry() const = 0;
  virtual std::wstring GetCity() const = 0;
  // As the server gives it.
  virtual int GetOffset() const = 0;
};

typedef boost::shared_ptr<ITimeZone> TimeZonePtr;

class TimeZone : public ITimeZone {
 public:
  std::wstring GetTzId() const override { return tzid; }
  std::wstring GetRegion() const override { return region; }
  std::wstring GetCountry() const override { return country; }
  std::wstring GetCity() const override { return city; }
  int GetOffset() const override { return offset; }

  std::wstring tzid;
  std::wstring region;
  std::wstring country;
  std::wstring city;
  int offset = 0;
};

}  // namespace timezone
}  // namespace mdl
