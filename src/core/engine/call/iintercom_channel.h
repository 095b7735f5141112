#pragma once

namespace mdl {

// What marks a call as an intercom call (the callee's client answers it by
// itself); others find it by a dynamic cast of the call's channel.
class IIntercomChannel {
 public:
  virtual ~IIntercomChannel() = default;
  // 1: placed by the user; 0: received.
  virtual int GetOrigin() const = 0;
};

}  // namespace mdl
