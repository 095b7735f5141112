/*
 * Plays the music server's leg: requests from the call go into the media script's list with "moh "
 * in front, and the test fires the public signals, directly or through Offers and Answers, to act
 * as the server. The script, the refusal string and the alive counter are held by reference and
 * must outlive the leg.
 */
#pragma once
// A music-on-hold leg the test drives: it notes what the call asked of it in
// the media script's list ("moh …"), throws the dialog usage's refusal from
// the operation named in `refuseFrom`, and reports what the test makes the
// server do.

#include <string>

#include "engine/call/imusic_on_hold_leg.h"
#include "resip/dum/dialog_usage.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "scripted_call_media.h"

namespace calltest {

// The music server's SDP: origin "moh", version `version`.
inline resip::SdpContents MusicSdp(std::uint64_t version) {
  resip::SdpContents sdp = AudioSdp();
  // Only the origin differs from AudioSdp, so a test can tell whose SDP it holds by user and
  // version while the media stay the same.
  sdp.session().origin() = resip::SdpContents::Session::Origin("moh", 900, version, resip::SdpContents::IP4,
                                                              resip::Data("127.0.0.2"));
  return sdp;
}

class ScriptedMohLeg : public mdl::moh::IMusicOnHoldLeg {
 public:
  ScriptedMohLeg(MediaScript& script, std::string& refuseFrom, int& made, int& alive)
      : s_(script), refuseFrom_(refuseFrom), alive_(alive) {
    // `made` only grows, while `alive` falls again in the destructor: after two legs, one of them
    // gone, they read 2 and 1.
    ++made;
    ++alive_;
    // Listed directly and not through Note, so refuseFrom cannot make the construction throw. The
    // destructor does the same, where a throw would end the program.
    s_.calls.push_back("moh invite");
  }
  ~ScriptedMohLeg() override {
    --alive_;
    s_.calls.push_back("moh end");
  }

  // The parameter hides the signal of the same name; nothing is fired here. An SDP from AudioSdp()
  // is listed as "moh offer - 1".
  void ProvideOffer(const resip::SdpContents& offer) override { Note("offer " + Version(offer)); }
  void ProvideAnswer(const resip::SdpContents& answer) override { Note("answer " + Version(answer)); }
  void RequestOffer() override { Note("request offer"); }
  void RejectOffer(int code) override { Note("reject " + std::to_string(code)); }
  resip::SdpContents GetLocalSdp() const override { return AudioSdp("recvonly", 77); }
  // The same id as the Call-ID in Request, so reports and lookups agree.
  bool HasCallId(const std::wstring& id) const override { return id == L"moh-1"; }

  SdpSignal::Connection ConnectOnRemoteOffer(const SdpSignal::Slot& slot) override { return offer.Connect(slot); }
  SdpSignal::Connection ConnectOnRemoteAnswer(const SdpSignal::Slot& slot) override { return answer.Connect(slot); }
  MessageSignal::Connection ConnectOnOfferRequired(const MessageSignal::Slot& slot) override {
    return offerRequired.Connect(slot);
  }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override {
    return terminated.Connect(slot);
  }
  RejectedSignal::Connection ConnectOnOfferRejected(const RejectedSignal::Slot& slot) override {
    return rejected.Connect(slot);
  }

  // What the server does.
  void Offers(std::uint64_t version) { offer(Request(), MusicSdp(version)); }
  // The two signals share a slot type, and the version given reaches the slot in the SDP's origin.
  void Answers(std::uint64_t version) { answer(Request(), MusicSdp(version)); }

  SdpSignal offer;
  SdpSignal answer;
  MessageSignal offerRequired;
  TerminatedSignal terminated;
  RejectedSignal rejected;

 private:
  static std::string Version(const resip::SdpContents& sdp) {
    // The std::string in the middle is needed, as two C strings cannot be added.
    return sdp.session().origin().user().c_str() + std::string(" ") +
           std::to_string(sdp.session().origin().getVersion());
  }
  static resip::SipMessage Request() {
    return resip::SipMessage::parseFragment(resip::Data(
        "INVITE sip:alice@127.0.0.1 SIP/2.0\r\nCSeq: 1 INVITE\r\nCall-ID: moh-1\r\n\r\n"));
  }
  void Note(const std::string& call) {
    s_.calls.push_back("moh " + call);
    // Compared without the "moh " prefix, so "offer" refuses ProvideOffer but not "request offer".
    // There is no count: it refuses until the test changes the string, and the request is already
    // listed by then.
    if (!refuseFrom_.empty() && call.rfind(refuseFrom_, 0) == 0) {
      throw resip::DialogUsage::Exception("an offer/answer exchange is open", __FILE__, __LINE__);
    }
  }

  MediaScript& s_;
  std::string& refuseFrom_;
  int& alive_;
};

}  // namespace calltest
