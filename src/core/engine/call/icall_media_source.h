#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/call/local_call_channel.h"
#include "engine/contact/remote_id.h"
#include "engine/media/rtp_direction.h"
#include "engine/media/rtp_encryption_level.h"
#include "resip/name_addr.h"
#include "sip_manager/call_types.h"

namespace resip {
class SdpContents;
}

namespace mdl {

class Session;
class VoiceEngine;

// How an outgoing call is to be placed.
struct OutgoingCallRequest {
  // Where the INVITE goes.
  resip::NameAddr target;
  // Whom the call is with, where the target is only where the INVITE goes
  // (a pick-up calls the far end's contact, not its address); without it
  // the target is.
  std::optional<RemoteId> party;
  // Send the INVITE as soon as the call exists (else the caller starts it).
  bool startNow = true;
  RtpDirection direction = SendRecv;
  AnswerMode answerMode = AnswerModeNormal;
  // Hold the other calls before this one starts.
  bool holdOthers = false;
  // A hidden auxiliary call (a conference's own leg): kept out of the
  // manager's lists of calls, and it never holds the others.
  bool outgoingFlag = false;
  // The dialog this call replaces (its INVITE carries Replaces).
  std::optional<ReplaceDialogInfo> replaces;
  // What the asker knows of the replaced dialog's party (its identity and
  // target parameters such as "x-camp-on-duration"); without a party the
  // target stands for it.
  std::optional<RemoteId> replacedParty;
  std::map<std::wstring, std::wstring> replacedProperties;
};

// What the call manager needs of the media side: the voice engine, which
// lives as long as some call holds it, and the media legs of new calls. The
// program's is over the voice engine and the SDP channel; tests script it.
// GUI thread.
class ICallMediaSource {
 public:
  // Keeps the voice engine alive while held.
  using EngineHold = std::shared_ptr<void>;

  virtual ~ICallMediaSource() = default;

  // The live voice engine, or a new one when no call holds one; empty when
  // there is no sound device or the media library failed (logged).
  virtual EngineHold EnsureVoiceEngine() = 0;
  // EnsureVoiceEngine as the voice engine itself, for those that use it
  // beside the calls; empty from a media side that is no voice engine's
  // (the tests' scripted ones).
  virtual std::shared_ptr<VoiceEngine> GetVoiceEngine() { return nullptr; }
  // Whether a voice engine is alive now (none is made).
  virtual bool HasVoiceEngine() const = 0;
  // Whether an incoming offer can be served at the encryption level.
  virtual bool IsMediaPossible(const EngineHold& engine, const resip::SdpContents& offer,
                               PreferedRTPEncryptionLevel level) const = 0;
  // Hands the sound devices the user chose to the live engine; throws the
  // media library's exception when it fails.
  virtual void SetSoundDevices() = 0;
  // Whether the live engine has yet to be given the devices the user chose
  // now (a new engine, other devices, or a SetSoundDevices that failed);
  // false without a live engine.
  virtual bool SoundDevicesChanged() const = 0;
  // The microphone level; 0 without a live engine.
  virtual int GetSpeechInputLevel() = 0;

  // The media leg of an incoming call over its session, or of an outgoing
  // call; the maker throws the media library's exception when the leg cannot
  // be set up.
  virtual CallMediaMaker IncomingMedia(const EngineHold& engine, const boost::shared_ptr<Session>& session,
                                       PreferedRTPEncryptionLevel level) = 0;
  virtual CallMediaMaker OutgoingMedia(const EngineHold& engine, const OutgoingCallRequest& request,
                                       PreferedRTPEncryptionLevel level) = 0;
};

}  // namespace mdl
