#pragma once

#include <string>

#include "brisolutils/signal.h"

namespace mdl {

class ICallControl;

// Records calls through a second SIP call to the recording server that the
// configuration names ("recording-uri"). A recorded call is named by its
// control interface. GUI thread.
class ICallRecordingManager {
 public:
  using CallSignal = Signal<void(ICallControl*)>;

  virtual ~ICallRecordingManager() = default;

  // Whether `callId` is the SIP Call-ID (or the server's call id) of one of
  // the recording calls.
  virtual bool IsRecordingCallId(const std::wstring& callId) const = 0;
  // Places a recording call for `call`; false with the reason for the user
  // in `error` when none can be placed.
  virtual bool StartRecording(ICallControl* call, std::wstring& error) = 0;
  // Each acts on the call's earliest recording still running; false when
  // the call has none.
  virtual bool StopRecording(ICallControl* call) = 0;
  virtual bool IsRecordingConfigured() const = 0;
  // Stops (restarts) the media sent to the recording server; throws the
  // media library's exception when that fails.
  virtual bool PauseRecording(ICallControl* call) = 0;
  virtual bool ResumeRecording(ICallControl* call) = 0;
  // The recording call connected.
  virtual CallSignal::Connection ConnectOnRecordingStarted(const CallSignal::Slot& slot) = 0;
  // The recording call ended (also one that never connected), on a later
  // tick than the request or report that ended it.
  virtual CallSignal::Connection ConnectOnRecordingStopped(const CallSignal::Slot& slot) = 0;
};

}  // namespace mdl
