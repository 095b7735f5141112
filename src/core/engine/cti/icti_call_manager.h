#pragma once

namespace mdl {

// The user's calls under CTI control. GUI thread.
class ICTICallManager {
 public:
  virtual ~ICTICallManager() = default;
  // 0 when "/general/enable-call-control" is 0.
  virtual int GetCTICallsCount() const = 0;
};

}  // namespace mdl
