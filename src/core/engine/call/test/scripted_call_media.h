/*
 * Plays a call's media leg for tests, around one MediaScript that the test and its legs share by
 * reference, so the script must outlive the legs. A noted request is added to the script's list
 * first and may throw there, before a session is touched. Call control such as INVITE, end and
 * REFER goes to the session the leg was built with. Offers and answers inside the call go to the
 * script's current session, which a replacement leg changes. Without a session the script's own
 * fields hold the local SDP and the answers.
 */
#pragma once
// A media leg the test scripts: it records what the channel asked of it, in
// order, answers as set, and throws from the operation named in `throwFrom`.
// With a session it also does the SIP side of each request on it.

#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/call/icall_media.h"
#include "engine/contact/remote_id.h"
#include "resip/dum/dialog_usage.h"
#include "resip/name_addr.h"
#include "resip/sdp_contents.h"
#include "sip_manager/session.h"

namespace calltest {

// Starting point of the other SDPs here: origin version 1, one audio medium, sendrecv. The
// overload below relies on that one medium and on the direction attribute being present.
inline resip::SdpContents AudioSdp() {
  return resip::SdpContents(resip::HeaderFieldValue(resip::Data(
                                "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n")),
                            resip::SdpContents::getStaticType());
}

// Our SDP with the audio direction and origin version given.
inline resip::SdpContents AudioSdp(const std::string& direction, unsigned long version) {
  resip::SdpContents sdp = AudioSdp();
  auto& medium = sdp.session().media().front();
  // The old direction has to go first, or the medium would carry two. AudioSdp("inactive", 2)
  // yields origin "- 1 2" and a=inactive alone.
  medium.clearAttribute("sendrecv");
  medium.addAttribute(resip::Data(direction));
  sdp.session().origin().setVersion(version);
  return sdp;
}

struct MediaScript {
  std::vector<std::string> calls;
  // Matched as a prefix of the noted text: "Provisional" hits "Provisional 180" and "Provisional
  // 183", while "Invite" also hits "InviteFromRefer". Empty means nothing throws.
  std::string throwFrom;
  // Answers both IsMediaPossible without an SDP and OnRemoteOffer.
  bool mediaPossible = true;
  bool answersOffer = true;
  bool remoteHold = false;
  bool muted = false;
  // GetVoiceChannel returns null even while this is true.
  bool hasVoiceChannel = true;
  bool sending = true;
  int outputLevel = 5;
  int quality = 4;
  std::wstring callId = L"call-1";
  // The next `refusals` calls of the operation named in `refuseFrom` throw
  // the dialog usage's refusal (-1: all of them).
  std::string refuseFrom;
  // With refuseFrom "DoHold" and 2 here, the first two holds throw and the third goes through. At
  // the default 0 nothing is refused, whatever refuseFrom says.
  int refusals = 0;
  // Used only while the script has no session; a re-offer that goes through then replaces it, so
  // the next version counts on from there.
  resip::SdpContents localSdp = AudioSdp();
  std::string remote = "<sip:bob@127.0.0.1>";
  // The current session. A leg copies the pointer when it is built, so a later change here does
  // not alter where that leg sends its End or Refer.
  boost::shared_ptr<mdl::Session> session;
  // Whether an answer to our offer can be served, and played.
  bool answerPossible = true;
  // The leg sends no INVITE.
  bool inviteRefused = false;
  // One answer for the three Execute calls that take an invite session; ExecuteCurrentSdps returns
  // true regardless.
  bool executes = true;
  // Fired by the test: an RTP packet arrived.
  mdl::ICallMedia::RtpPacketSignal rtp;
  // Who the call came through, and the parameters with it.
  std::optional<mdl::RemoteId> party;
  // Handed out only when `party` is set.
  std::map<std::wstring, std::wstring> partyParameters;
  // What SendDtmf answers without a session.
  bool dtmfSent = true;
  // The session of a call placed for a REFER, to the Refer-To target (none:
  // the referred leg has no session and its INVITE "goes out").
  std::function<boost::shared_ptr<mdl::Session>(const resip::NameAddr&)> makeReferredSession;
  bool referredInviteRefused = false;
  // How often the leg read the peer's headers from a message.
  int headerUpdates = 0;
};

class ScriptedCallMedia : public mdl::ICallMedia {
 public:
  // The leg keeps the script's session of the moment: a replacement leg
  // gets its own.
  explicit ScriptedCallMedia(MediaScript& script) : s_(script), session_(script.session) {}
  // For a referred leg, whose session may be null. The script's current session is left as it was.
  ScriptedCallMedia(MediaScript& script, boost::shared_ptr<mdl::Session> session)
      : s_(script), session_(std::move(session)) {}

  boost::shared_ptr<mdl::Session> GetSession() const override { return session_; }
  std::wstring GetCallId() const override { return s_.callId; }
  std::wstring GetCTICallId() const override { return L"cti-1"; }
  resip::NameAddr GetRemoteNameAddr() const override { return resip::NameAddr(resip::Data(s_.remote)); }
  bool IsOnHold() const override { return s_.remoteHold; }

  // A refusal returns after the note but before the session is used, so the list shows the attempt
  // though no INVITE left. Without a session the result is still true.
  bool Invite() override {
    Note("Invite");
    if (s_.inviteRefused) return false;
    if (session_) session_->Invite(AudioSdp(), mdl::AnswerModeNormal);
    return true;
  }
  void SetRemoteOffer(const resip::SdpContents&) override { Note("SetRemoteOffer"); }
  bool IsMediaPossible() const override { return s_.mediaPossible; }
  bool Answer() override {
    Note("Answer");
    if (session_) {
      // The answer is given before Accept, so that the accepting response can carry it.
      session_->ProvideAnswer(AudioSdp());
      session_->Accept();
    }
    return s_.answersOffer;
  }
  void Provisional(int code) override {
    Note("Provisional " + std::to_string(code));
    if (session_) session_->Provisional(code);
  }
  void End() override {
    Note("End");
    if (session_) session_->End();
  }
  void Reject(int code) override {
    Note("Reject " + std::to_string(code));
    if (session_) session_->Reject(code);
  }
  void ReleaseMedia() override { Note("ReleaseMedia"); }
  void SetMute(bool mute) override { s_.muted = mute; }
  bool IsMuted() const override { return s_.muted; }
  bool HasVoiceChannel() const override { return s_.hasVoiceChannel; }
  mdl::VoiceChannel* GetVoiceChannel() const override { return nullptr; }
  bool IsSending() const override { return s_.sending; }
  int GetSpeechOutputLevel() const override {
    // Thrown here and not through Note, so the name must match in full and the list gets no entry.
    if (s_.throwFrom == "GetSpeechOutputLevel") throw std::runtime_error("GetSpeechOutputLevel");
    return s_.outputLevel;
  }
  int GetPerceivedQuality() const override { return s_.quality; }
  EncryptionSignal::Connection ConnectOnEncryptionLevelChanged(const EncryptionSignal::Slot& slot) override {
    // The signal belongs to this leg, so a replacement leg starts without these connections. RTP
    // slots sit on the script's signal instead and outlast the leg.
    return encryption.Connect(slot);
  }

  // Judges an answer to our offer and has its own flag, apart from the overload without an SDP.
  bool IsMediaPossible(const resip::SdpContents&) const override { return s_.answerPossible; }
  bool ExecuteInviteSessionSdps(const resip::InviteSession&) override {
    Note("ExecuteInviteSessionSdps");
    return s_.executes;
  }
  bool ExecuteEarlyMediaSdps(const resip::ClientInviteSession&) override {
    Note("ExecuteEarlyMediaSdps");
    return s_.executes;
  }
  bool ExecuteEarlyMediaUpdateSdps(const resip::ClientInviteSession&) override {
    Note("ExecuteEarlyMediaUpdateSdps");
    return s_.executes;
  }
  RtpPacketSignal::Connection ConnectOnRTPPacket(const RtpPacketSignal::Slot& slot) override {
    return s_.rtp.Connect(slot);
  }
  void PlayFileLocally(const std::wstring& fileName) override { Note("PlayFile " + brisol::WideToUtf8(fileName)); }
  void StopPlayingFile() override { Note("StopPlayingFile"); }
  void PlayAlertSound(const std::wstring& fileName) override { Note("PlayAlertSound " + brisol::WideToUtf8(fileName)); }
  void UpdateFromMessage(const resip::SipMessage&) override { ++s_.headerUpdates; }
  std::unique_ptr<mdl::ICallMedia> MakeReplacement(boost::shared_ptr<mdl::Session> session,
                                                   const resip::NameAddr&) override {
    Note("MakeReplacement");
    // Must come before the new leg is built, because its constructor reads the script's session.
    // This leg keeps the old one: its End still ends the old session, while an offer made through
    // either leg now goes to the new one.
    s_.session = std::move(session);
    return std::make_unique<ScriptedCallMedia>(s_);
  }
  void SuspendMedia() override { Note("SuspendMedia"); }
  void ResumeMedia() override { Note("ResumeMedia"); }
  bool SendDtmf(int tone) override {
    Note("SendDtmf " + std::to_string(tone));
    // With a session its own result counts and dtmfSent is ignored.
    return session_ ? session_->SendDtmf(tone) : s_.dtmfSent;
  }
  std::unique_ptr<mdl::ICallMedia> MakeReferredCall(const resip::NameAddr& target) override {
    Note("MakeReferredCall " + std::string(target.uri().user().c_str()));
    boost::shared_ptr<mdl::Session> referred;
    // Calling an empty std::function would throw, hence the check. The referred leg then has a
    // null session, and its InviteFromRefer returns true without sending.
    if (s_.makeReferredSession) referred = s_.makeReferredSession(target);
    return std::make_unique<ScriptedCallMedia>(s_, std::move(referred));
  }
  bool InviteFromRefer(const resip::SipMessage& refer, resip::ServerSubscriptionHandle sub) override {
    Note("InviteFromRefer");
    if (s_.referredInviteRefused) return false;
    if (session_) session_->InviteFromRefer(refer, AudioSdp(), sub);
    return true;
  }
  void ChangeDirection(mdl::RtpDirection direction) override {
    Note("ChangeDirection " + std::to_string(static_cast<int>(direction)));
  }
  bool OnRemoteOffer(const resip::SdpContents&) override {
    Note("OnRemoteOffer");
    // The answer is provided whatever mediaPossible says; the flag only sets the result.
    if (s_.session) s_.session->ProvideAnswer(AudioSdp());
    return s_.mediaPossible;
  }
  void ProvideLocalOffer() override {
    Note("ProvideLocalOffer");
    if (s_.session) s_.session->ProvideOffer(AudioSdp());
  }
  void ProvideAnswer(const resip::SdpContents& answer) override {
    Note("ProvideAnswer " + Version(answer));
    if (s_.session) s_.session->ProvideAnswer(answer);
  }
  void RequestOffer() override {
    Note("RequestOffer");
    if (s_.session) s_.session->RequestOffer();
  }
  // The origin version goes up by one with each new offer, as SDP offer/answer requires. Without a
  // session, a hold from version 1 offers 2 and the unhold after it offers 3.
  void DoHold() override { Reoffer("DoHold", AudioSdp("inactive", Current() + 1)); }
  void DoUnhold() override { Reoffer("DoUnhold", AudioSdp("sendrecv", Current() + 1)); }
  void DoMohHold(const resip::SdpContents& music) override {
    resip::SdpContents offer = music;
    // The peer must keep seeing our origin in this dialog, so only the media comes from the music
    // server. With our SDP at version 1 and music at version 7, the list gets "DoMohHold 7" and
    // the offer carries version 2.
    offer.session().origin() = GetLocalSdp().session().origin();
    offer.session().origin().setVersion(Current() + 1);
    Reoffer("DoMohHold " + Version(music), offer);
  }
  void DoUnholdWithSdp(const resip::SdpContents& saved) override {
    resip::SdpContents offer = saved;
    // The saved SDP is older than the current one, so its version is raised past it. Saved at 1
    // with the current at 3, it is noted as "DoUnholdWithSdp 1" and offered as version 4.
    offer.session().origin().setVersion(Current() + 1);
    Reoffer("DoUnholdWithSdp " + Version(saved), offer);
  }
  bool ExecuteCurrentSdps() override {
    Note("ExecuteCurrentSdps");
    return true;
  }
  // Current reads its version from here, so this choice also decides what the next offer is
  // numbered.
  resip::SdpContents GetLocalSdp() const override { return s_.session ? s_.session->GetLocalSdp() : s_.localSdp; }
  void StartPlayout() override { Note("StartPlayout"); }
  void StartSend() override { Note("StartSend"); }
  void StopSend() override { Note("StopSend"); }
  void StopPlayout() override { Note("StopPlayout"); }
  void Refer(const resip::NameAddr& target) override {
    Note("Refer " + Text(target));
    if (session_) session_->Refer(target);
  }
  void ReferWithReplaces(const boost::shared_ptr<mdl::Session>& other) override {
    Note("ReferWithReplaces");
    if (session_) session_->ReferWithReplaces(other);
  }
  bool GetRemotePartyInfo(mdl::RemoteId& party, std::map<std::wstring, std::wstring>& parameters) const override {
    // Both outputs stay untouched when there is no party.
    if (!s_.party) return false;
    party = *s_.party;
    parameters = s_.partyParameters;
    return true;
  }

  EncryptionSignal encryption;
  // The voice engine the leg keeps alive.
  std::shared_ptr<void> engine;

 private:
  static std::string Version(const resip::SdpContents& sdp) {
    return std::to_string(sdp.session().origin().getVersion());
  }
  // The full encoded form, so the noted text of Refer includes the angle brackets and URI
  // parameters.
  static std::string Text(const resip::NameAddr& address) {
    std::ostringstream out;
    address.encode(out);
    return out.str();
  }
  unsigned long Current() const { return GetLocalSdp().session().origin().getVersion(); }
  void Reoffer(const std::string& call, const resip::SdpContents& offer) {
    // Tested before Note, so a refused request is listed once, as "DoHold refused", and throwFrom
    // plays no part. The local SDP is not changed, and a retry offers the same version again. The
    // match is by prefix: "DoUnhold" also refuses DoUnholdWithSdp.
    if (!s_.refuseFrom.empty() && call.rfind(s_.refuseFrom, 0) == 0 && s_.refusals != 0) {
      // A negative count is never lowered, so it refuses until the test resets it.
      if (s_.refusals > 0) --s_.refusals;
      s_.calls.push_back(call + " refused");
      throw resip::DialogUsage::Exception("an offer/answer exchange is open", __FILE__, __LINE__);
    }
    Note(call);
    if (s_.session) {
      s_.session->ProvideOffer(offer);
    } else {
      s_.localSdp = offer;
    }
  }

  void Note(const std::string& call) {
    s_.calls.push_back(call);
    // The entry is already in the list when this throws, so the test sees the step that failed.
    // The empty check is needed because an empty prefix matches every string.
    if (call.rfind(s_.throwFrom, 0) == 0 && !s_.throwFrom.empty()) throw std::runtime_error("media failed: " + call);
  }

  MediaScript& s_;
  // Const, so the leg keeps one session for its whole life.
  const boost::shared_ptr<mdl::Session> session_;
};

}  // namespace calltest
