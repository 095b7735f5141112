#pragma once

#include <cstdint>
#include <memory>

#include "headset/device_manager.h"
#include "headset/engine_link.h"
#include "platform/headset/spokes_runtime.h"

namespace plantronics {

class CallEventSink;
struct ControlGate;

// The Plantronics runtime's session of one connection to the engine: the
// headset follows the engine's call states and its actions reach the engine.
class PlantronicsManager : public headset::DeviceManager {
 public:
  // Throws when the call-state handler cannot be installed (what was set up
  // before is undone).
  PlantronicsManager(headset::EngineLink link, std::shared_ptr<spokes::ISpokesRuntime> runtime);
  ~PlantronicsManager() override;
  PlantronicsManager(const PlantronicsManager&) = delete;
  PlantronicsManager& operator=(const PlantronicsManager&) = delete;

 private:
  void Init();
  void Release();

  headset::EngineLink link_;
  std::shared_ptr<spokes::ISpokesRuntime> runtime_;
  spokes::ISessionManager* sessionManager_ = nullptr;
  spokes::ISession* session_ = nullptr;
  spokes::IHeadsetControl* headsetCntrl_ = nullptr;
  spokes::ISessionBinding* binding_ = nullptr;
  std::int32_t sessionId_ = -1;
  std::unique_ptr<CallEventSink> sink_;
  std::shared_ptr<ControlGate> gate_;
  bool handlerInstalled_ = false;
};

}  // namespace plantronics
