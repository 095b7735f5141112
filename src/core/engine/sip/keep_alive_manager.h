#pragma once

#include "engine/sip/ikeep_alive_manager.h"
#include "resip/dum/keep_alive_manager.h"

namespace mdl {

// The stack's keep-alive manager, unchanged, with the engine's interface.
class KeepAliveManager : public IKeepAliveManager, public resip::KeepAliveManager {
 public:
  int GetKeepAliveTime() override;
  void SetKeepAliveTime(int seconds) override;
  void RefreshKeepAlives() override;
};

}  // namespace mdl
