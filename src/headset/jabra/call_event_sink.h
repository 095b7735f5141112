#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/headset/jabra_library.h"
#include "rpc_idl/CallService.h"

namespace jabra {

class JabraManager;

// The name of a translated button input in the log ("OffHook"; "Unknown 42"
// for a value the library does not define).
std::string HidInputName(int value);

// Turns the Jabra headset's buttons (hook, mute, flash) into requests to the
// engine's call service. Called with the manager lock held.
class CallEventSink {
 public:
  CallEventSink(varko::remoting::CallServiceIf& callService, JabraManager& manager);
  virtual ~CallEventSink() = default;

  void ButtonInDataRawHidFunc(std::uint16_t, std::uint16_t, std::uint16_t, bool) {}
  void ButtonInDataTranslatedFunc(std::uint16_t deviceID, Jabra_HidInput translatedInData, bool buttonInData);

 private:
  void OnOffHook(std::uint16_t deviceID, bool lifted);
  void OnMute(std::uint16_t deviceID, bool muted);
  void OnFlash(std::uint16_t deviceID);
  void Answer(const std::string& callId);
  void Hangup(const std::string& callId);

  varko::remoting::CallServiceIf& callService_;
  JabraManager& manager_;
  std::mutex mutex_;
};

}  // namespace jabra
