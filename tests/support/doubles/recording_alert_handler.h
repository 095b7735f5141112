/*
 * Each sound or attention request becomes a short string in one vector, so a test can check order
 * and arguments by comparing text; asking for the sound path leaves no trace.
 */
#pragma once
// An alert handler that plays nothing and keeps the list of what it was
// asked to play.

#include <string>
#include <utility>
#include <vector>

#include "engine/call/ialert_handler.h"

namespace calltest {

class RecordingAlertHandler : public mdl::IAlertHandler {
 public:
  void StartAlertRing() override { calls_.push_back("ring"); }
  void StartAlertRingInCall() override { calls_.push_back("ring-in-call"); }
  void StopSound() override { calls_.push_back("stop"); }
  void PlayHangupSound() override { calls_.push_back("hangup"); }
  void PlayAutoAnswerSound() override { calls_.push_back("autoanswer"); }
  std::wstring GetLocalAlertSoundPath() const override { return L"alerting.wav"; }
  void AlertMessage() override { calls_.push_back("message"); }
  void PlaySwoosh() override { calls_.push_back("swoosh"); }
  void PlayBusyTone() override { calls_.push_back("busy"); }
  void PlayConnectErrorTone(bool loop) override { calls_.push_back(loop ? "error loop" : "error"); }
  void BringToFront(int reason) override { calls_.push_back("front " + std::to_string(reason)); }
  void RequestUserAttention() override { calls_.push_back("attention"); }

  // Hands the list over and leaves an empty one behind, so a call returns just what came since the
  // last: StartAlertRing then StopSound gives "ring", "stop", and a second Take gives nothing.
  std::vector<std::string> Take() { return std::exchange(calls_, {}); }

 private:
  std::vector<std::string> calls_;
};

}  // namespace calltest
