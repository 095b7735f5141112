#include "headset/plantronics/plantronics_manager.h"

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "headset/plantronics/call_event_sink.h"
#include "headset/plantronics/vozerudiv_call_events.h"

namespace plantronics {

namespace {

const wchar_t kPluginName[] = L"Brisol Vozerudiv RPC";

}  // namespace

PlantronicsManager::PlantronicsManager(headset::EngineLink link, std::shared_ptr<spokes::ISpokesRuntime> runtime)
    : link_(std::move(link)), runtime_(std::move(runtime)), gate_(std::make_shared<ControlGate>()) {
  try {
    Init();
  } catch (...) {
    Release();
    throw;
  }
}

PlantronicsManager::~PlantronicsManager() { Release(); }

void PlantronicsManager::Init() {
  runtime_->InitSpokesRuntime();
  const std::int32_t result = runtime_->getSessionManager(&sessionManager_);
  if (result != 0) {
    sessionManager_ = nullptr;
    BLOG_ERROR(brisol::log_channel::headset) << L"Could not get a Plantronics session manager. Error: " << result;
    return;
  }
  if (sessionManager_->RegisterSession(kPluginName, &session_) != 0) {
    session_ = nullptr;
    return;
  }
  if (sessionManager_->GetSessionBinding(&binding_) == 0 && binding_) {
    session_->GetID(&sessionId_);
    binding_->SetSessionId(sessionId_);
  }
  sessionManager_->SetSessionFlag(sessionId_, true);
  if (session_->GetHeadsetControl(&headsetCntrl_) != 0) {
    headsetCntrl_ = nullptr;
    return;
  }
  sink_.reset();
  sink_ = std::make_unique<CallEventSink>(*link_.calls, *session_);
  gate_->control = headsetCntrl_;
  auto handler = std::make_unique<VozerudivCallEvents>(gate_);
  link_.setCallStateEventsHandler(handler.get());
  handler.release();
  handlerInstalled_ = true;
}

void PlantronicsManager::Release() {
  // Event delivery to the handler ends before the session it talks to closes.
  {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    gate_->control = nullptr;
  }
  if (handlerInstalled_) {
    handlerInstalled_ = false;
    try {
      link_.setCallStateEventsHandler(nullptr);
    } catch (const std::exception&) {
      // The connection is closed: its events ended with it.
    }
  }
  if (sessionManager_ && session_) sessionManager_->UnregisterSession(session_);
  sink_.reset();
  if (session_) session_->Close();
  session_ = nullptr;
  headsetCntrl_ = nullptr;
  sessionManager_ = nullptr;
  if (runtime_) {
    runtime_->ShutDownSpokesRuntime();
    runtime_.reset();
  }
}

}  // namespace plantronics
