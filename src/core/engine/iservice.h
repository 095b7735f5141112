#pragma once

#include "engine/istoppable.h"

namespace mdl {

// A long-lived component that is started, stopped and awaited.
class IService : public IStoppable {
 public:
  virtual void Start() = 0;
  virtual bool IsRunning() const = 0;
};

}  // namespace mdl
