#pragma once

#include "engine/istoppable.h"

namespace mdl {

// A long-lived component that is started, stopped and awaited.
class IService : public IStoppable {
 public:
  virtual void Start() = 0;
  virtual bool IsRunning() const = 0;
  // The name the account's machines ask by.
  bool IsStarted() const { return IsRunning(); }
};

}  // namespace mdl
