/*
 * Puts the engine behind an opaque handle that owns one shared reference to the implementation.
 * Each getter passes through one template, which returns an interface pointer sharing that same
 * reference count. Deleting the handle stops the engine at once, but its memory goes only with the
 * last interface. The trace settings take no handle, so they work before an engine exists.
 */
#include "sonvex/sonvex.h"

#include "sonvex/trace.h"
#include "sonvex/voice_engine_impl.h"

namespace webrtc {

// The handle callers hold; the engine behind it lives on while any interface
// taken from it is held.
class VoiceEngine {
 public:
  std::shared_ptr<sonvex::VoiceEngineImpl> impl = std::make_shared<sonvex::VoiceEngineImpl>();
};

}  // namespace webrtc

namespace sonvex {
namespace {

template <class Interface>
std::shared_ptr<Interface> Face(webrtc::VoiceEngine* instance) {
  // A null handle gives an empty pointer, so callers may pass on a failed CreateVoiceEngine and
  // test only the interface.
  if (!instance) return nullptr;
  // The aliasing constructor points at the interface part of the object while counting references
  // on the whole of it.
  return std::shared_ptr<Interface>(instance->impl, static_cast<Interface*>(instance->impl.get()));
}

}  // namespace

webrtc::VoiceEngine* Sonvex::CreateVoiceEngine() {
  try {
    // The implementation is built here by the member initialiser, so its exceptions surface in
    // this expression.
    return new webrtc::VoiceEngine();
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool Sonvex::DeleteVoiceEngine(webrtc::VoiceEngine*& instance) {
  if (!instance) return false;
  // Must come before the delete, which drops just one reference: with an interface still held, no
  // destructor would run to stop the engine.
  instance->impl->Terminate();
  delete instance;
  instance = nullptr;
  return true;
}

int Sonvex::SetVoiceEngineTraceFilter(unsigned int filter) {
  SetTraceFilter(filter);
  return 0;
}

int Sonvex::SetVoiceEngineTraceCallback(webrtc::TraceCallback* callback) {
  SetTraceCallback(callback);
  return 0;
}

std::shared_ptr<webrtc::VoEBase> Sonvex::GetVoEBase(webrtc::VoiceEngine* i) { return Face<webrtc::VoEBase>(i); }
std::shared_ptr<webrtc::VoECodec> Sonvex::GetVoECodec(webrtc::VoiceEngine* i) { return Face<webrtc::VoECodec>(i); }
std::shared_ptr<webrtc::VoEDtmf> Sonvex::GetVoEDtmf(webrtc::VoiceEngine* i) { return Face<webrtc::VoEDtmf>(i); }
std::shared_ptr<webrtc::VoEHardware> Sonvex::GetVoEHardware(webrtc::VoiceEngine* i) {
  return Face<webrtc::VoEHardware>(i);
}
std::shared_ptr<webrtc::VoEVolumeControl> Sonvex::GetVoEVolumeControl(webrtc::VoiceEngine* i) {
  return Face<webrtc::VoEVolumeControl>(i);
}
std::shared_ptr<webrtc::VoEAudioProcessing> Sonvex::GetVoEAudioProcessing(webrtc::VoiceEngine* i) {
  return Face<webrtc::VoEAudioProcessing>(i);
}
std::shared_ptr<webrtc::VoEFile> Sonvex::GetVoEFile(webrtc::VoiceEngine* i) { return Face<webrtc::VoEFile>(i); }
std::shared_ptr<webrtc::VoERTP_RTCP> Sonvex::GetVoERTP_RTCP(webrtc::VoiceEngine* i) {
  return Face<webrtc::VoERTP_RTCP>(i);
}
std::shared_ptr<webrtc::VoEEncryption> Sonvex::GetVoEEncryption(webrtc::VoiceEngine* i) {
  return Face<webrtc::VoEEncryption>(i);
}
std::shared_ptr<webrtc::VoENetwork> Sonvex::GetVoENetwork(webrtc::VoiceEngine* i) {
  return Face<webrtc::VoENetwork>(i);
}
std::shared_ptr<EngineControl> Sonvex::GetEngineControl(webrtc::VoiceEngine* i) { return Face<EngineControl>(i); }

}  // namespace sonvex
