/*
 * Hands the call manager an engine token and makers that build scripted legs on one shared
 * MediaScript. The source keeps only a weak pointer to the token; makers and legs hold it
 * strongly, so the engine counts as present until the last holder is gone. Script and source must
 * outlive the makers and legs.
 */
#pragma once
// The call manager's media side for tests: a token stands for the voice
// engine, and the legs are scripted ones.

#include <memory>
#include <string>
#include <vector>

#include "engine/call/icall_media_source.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "scripted_call_media.h"

namespace calltest {

class ScriptedMediaSource : public mdl::ICallMediaSource {
 public:
  // The level is kept as a reference: the test changes its own variable and the next read sees it,
  // so the variable must outlive this object.
  ScriptedMediaSource(MediaScript& script, const int& inputLevel) : script_(script), inputLevel_(inputLevel) {}

  EngineHold EnsureVoiceEngine() override {
    // Returns an empty hold even if an earlier token is still alive, in which case HasVoiceEngine
    // stays true.
    if (noEngine) return {};
    EngineHold engine = engine_.lock();
    // A live token is handed out again without an entry, so two "new engine" entries mean that the
    // first was released in between.
    if (!engine) {
      engine = std::make_shared<int>(0);
      engine_ = engine;
      calls.push_back("new engine");
    }
    return engine;
  }
  bool HasVoiceEngine() const override { return !engine_.expired(); }
  bool IsMediaPossible(const EngineHold&, const resip::SdpContents&, mdl::PreferedRTPEncryptionLevel) const override {
    return mediaPossible;
  }
  void SetSoundDevices() override {
    calls.push_back("SetSoundDevices");
    if (throwFrom == "SetSoundDevices") throw RidiZoziveviz("SetSoundDevices", 7);
  }
  bool SoundDevicesChanged() const override { return devicesChanged; }
  int GetSpeechInputLevel() override { return inputLevel_; }
  mdl::CallMediaMaker IncomingMedia(const EngineHold& engine, const boost::shared_ptr<mdl::Session>& session,
                                    mdl::PreferedRTPEncryptionLevel) override {
    return Maker(engine, session);
  }
  mdl::CallMediaMaker OutgoingMedia(const EngineHold& engine, const mdl::OutgoingCallRequest&,
                                    mdl::PreferedRTPEncryptionLevel) override {
    // With a null session the maker leaves the script's session alone, and the leg takes whichever
    // one the test put there.
    return Maker(engine, nullptr);
  }

  // Empties the list as it returns it, so each check sees only what happened since the last.
  std::vector<std::string> Took() { return std::exchange(calls, {}); }

  bool noEngine = false;
  bool mediaPossible = true;
  // What SoundDevicesChanged answers.
  bool devicesChanged = true;
  // "SetSoundDevices", or "leg" for a leg that cannot be made.
  std::string throwFrom;
  std::vector<std::string> calls;

 private:
  mdl::CallMediaMaker Maker(const EngineHold& engine, const boost::shared_ptr<mdl::Session>& session) {
    // Runs when the maker is called, so throwFrom counts as it stands then. The captured engine
    // keeps the token alive even before a leg exists.
    return [this, engine, session]() -> std::unique_ptr<mdl::ICallMedia> {
      if (throwFrom == "leg") throw RidiZoziveviz("no leg", 9);
      // Set before the leg is built, since its constructor copies the script's session.
      if (session) script_.session = session;
      // The leg holds the engine, as the program's legs do.
      auto leg = std::make_unique<ScriptedCallMedia>(script_);
      leg->engine = engine;
      return leg;
    };
  }

  MediaScript& script_;
  const int& inputLevel_;
  std::weak_ptr<void> engine_;
};

}  // namespace calltest
