#pragma once

#include <cstdint>

namespace mdl {

// The account's media security policy, as its configuration asks for it.
// GUI thread.
class ISecurityManager {
 public:
  enum SrtpMode : std::int32_t {
    SrtpOff = 0,
    SrtpPrefer = 1,
    SrtpMandatory = 2,
  };

  virtual ~ISecurityManager() = default;

  // Read anew on every call, so a new configuration counts at once.
  virtual SrtpMode GetSrtpMode() const = 0;
};

}  // namespace mdl
