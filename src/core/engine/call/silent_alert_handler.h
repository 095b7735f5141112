#pragma once

#include <string>

#include "engine/call/ialert_handler.h"

namespace mdl {

// Plays nothing: the sounds of a leg whose end is not the end of the call.
class SilentAlertHandler : public IAlertHandler {
 public:
  void StartAlertRing() override {}
  void StartAlertRingInCall() override {}
  void StopSound() override {}
  void PlayHangupSound() override {}
  void PlayAutoAnswerSound() override {}
  std::wstring GetLocalAlertSoundPath() const override { return std::wstring(); }
  void AlertMessage() override {}
  void PlaySwoosh() override {}
  void PlayBusyTone() override {}
  void PlayConnectErrorTone(bool) override {}
  void BringToFront(int) override {}
  void RequestUserAttention() override {}
};

}  // namespace mdl
