#pragma once

#include <memory>

#include <webrtc/common_types.h>

namespace webrtc {
class VoiceEngine;
class VoEBase;
class VoECodec;
class VoEDtmf;
class VoEHardware;
class VoEVolumeControl;
class VoEAudioProcessing;
class VoEFile;
class VoERTP_RTCP;
class VoEEncryption;
class VoENetwork;
}  // namespace webrtc

namespace sonvex {

class EngineControl;

// Entry points of the media library. An instance is used through the shared
// interfaces its getters hand out; each keeps the engine's inner workings
// alive, so an interface still held after DeleteVoiceEngine answers -1
// instead of touching freed state.
class Sonvex {
 public:
  static webrtc::VoiceEngine* CreateVoiceEngine();
  // Sets the pointer to null. Terminates the engine when still initialised.
  static bool DeleteVoiceEngine(webrtc::VoiceEngine*& instance);

  // Process-wide: records whose level shares a bit with the filter go to the
  // callback, on any thread of the library. After SetVoiceEngineTraceCallback
  // returns the previous callback is not called again.
  static int SetVoiceEngineTraceFilter(unsigned int filter);
  static int SetVoiceEngineTraceCallback(webrtc::TraceCallback* callback);

  static std::shared_ptr<webrtc::VoEBase> GetVoEBase(webrtc::VoiceEngine* instance);
  static std::shared_ptr<webrtc::VoECodec> GetVoECodec(webrtc::VoiceEngine* instance);
  static std::shared_ptr<webrtc::VoEDtmf> GetVoEDtmf(webrtc::VoiceEngine* instance);
  static std::shared_ptr<webrtc::VoEHardware> GetVoEHardware(webrtc::VoiceEngine* instance);
  static std::shared_ptr<webrtc::VoEVolumeControl> GetVoEVolumeControl(webrtc::VoiceEngine* instance);
  static std::shared_ptr<webrtc::VoEAudioProcessing> GetVoEAudioProcessing(webrtc::VoiceEngine* instance);
  static std::shared_ptr<webrtc::VoEFile> GetVoEFile(webrtc::VoiceEngine* instance);
  static std::shared_ptr<webrtc::VoERTP_RTCP> GetVoERTP_RTCP(webrtc::VoiceEngine* instance);
  static std::shared_ptr<webrtc::VoEEncryption> GetVoEEncryption(webrtc::VoiceEngine* instance);
  static std::shared_ptr<webrtc::VoENetwork> GetVoENetwork(webrtc::VoiceEngine* instance);
  // The library's own additions: devices, clock, stream properties.
  static std::shared_ptr<EngineControl> GetEngineControl(webrtc::VoiceEngine* instance);
};

}  // namespace sonvex
