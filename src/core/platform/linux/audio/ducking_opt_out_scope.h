#pragma once

#include <string>

#include <boost/noncopyable.hpp>

namespace wave {

// Sets the ducking preference of the program's call sound on a playback device (a sink's name):
// opting out gives the program's call streams on it the stream role kCallStreamRole.
void DuckingOptOut(const std::string& device, bool optOut);

// Opted out from construction to destruction. Scopes for the same device overlap safely: the
// device stays opted out while any of them lives.
class DuckingOptOutScope : private boost::noncopyable {
 public:
  explicit DuckingOptOutScope(const std::string& device);
  ~DuckingOptOutScope();

  const std::string& Device() const { return device_; }

 private:
  std::string device_;
};

}  // namespace wave
