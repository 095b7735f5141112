#include "resip/dum/dialog_set_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dum_rig.h"
#include "inert_invite_handler.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/trying_watch.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

// One log of what the dialog set and the session were told, in order.
class SetupLog : public sipfixture::InertInviteHandler, public resip::DialogSetHandler {
 public:
  std::vector<std::string> events;
  resip::AppDialogSetHandle trying;

  void onTrying(resip::AppDialogSetHandle h, const resip::SipMessage& msg) override {
    trying = h;
    events.push_back("trying " + std::to_string(msg.header(resip::h_StatusLine).responseCode()));
  }
  void onNonDialogCreatingProvisional(resip::AppDialogSetHandle, const resip::SipMessage& msg) override {
    events.push_back("no dialog " + std::to_string(msg.header(resip::h_StatusLine).responseCode()));
  }

  void onNewSession(resip::ClientInviteSessionHandle, OfferAnswerType, const resip::SipMessage& msg) override {
    events.push_back("session " + std::to_string(msg.header(resip::h_StatusLine).responseCode()));
  }
  void onFailure(resip::ClientInviteSessionHandle, const resip::SipMessage&) override { events.push_back("failure"); }
  void onProvisional(resip::ClientInviteSessionHandle, const resip::SipMessage& msg) override {
    events.push_back("provisional " + std::to_string(msg.header(resip::h_StatusLine).responseCode()));
  }
  void onConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage&) override {
    events.push_back("connected");
    if (trying.isValid() && h->getAppDialogSet() == trying) events.push_back("same set");
    h->end();
  }
  void onTerminated(resip::InviteSessionHandle, TerminatedReason, const resip::SipMessage*) override {
    events.push_back("terminated");
  }
};

// One call to sipp playing `scenario` (by default: 100, a tagless 180, a 180
// and 200); the log's handler hangs it up.
void PlaceCall(dumtest::DumRig& rig, int which, const std::string& scenario = "uas_trying.xml") {
  sipfixture::SippPeer sipp(scenario);
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      resip::Contents::createContents(resip::Mime("application", "sdp"),
                                      "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                      "m=audio 40000 RTP/AVP 0\r\n")
          .get()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << which;
  EXPECT_TRUE(sipp.Passed()) << which << sipp.Messages() << sipp.Errors();
}

TEST(DialogSetHandlerTest, TryingAndAProvisionalWithoutToTagReachTheDialogSetNotASession) {
  for (const bool installed : {true, false}) {
    dumtest::DumRig rig;
    SetupLog log;
    rig.dum.setInviteSessionHandler(&log);
    if (installed) rig.dum.setDialogSetHandler(&log);
    rig.dum.process();
    ASSERT_NO_FATAL_FAILURE(PlaceCall(rig, installed));
    // sipp ends once it has answered the BYE: its 200 may still be on its
    // way here, and the session ends with it.
    testsupport::RunLoopUntil([&] { return !log.events.empty() && log.events.back() == "terminated"; }, 10s);
    std::vector<std::string> expected = {"session 180", "provisional 180", "connected", "terminated"};
    if (installed) {
      expected.insert(expected.begin(), {"trying 100", "no dialog 180"});
      expected.insert(expected.end() - 1, "same set");
    }
    EXPECT_EQ(log.events, expected) << installed;
  }
}

// sofia keeps a reference too many to each 100 it reports for an INVITE;
// a call's 100s are freed once a later response has come, so none is left
// while the call talks: after its 200, or after the 200 to its re-INVITE
// when it sends one (the count is taken then: a set that goes forgets what
// it watched).
class TalkingCount : public SetupLog {
 public:
  explicit TalkingCount(bool reinvite) : reinvite_(reinvite) {}
  std::vector<std::size_t> allocatedWhileTalking;

  void onConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) override {
    if (!reinvite_) {
      allocatedWhileTalking.push_back(resip::dum::TryingWatch::allocated());
      SetupLog::onConnected(h, msg);
      return;
    }
    reinviteSent_ = true;
    h->provideOffer(*resip::Contents::createContents(resip::Mime("application", "sdp"),
                                                      "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 "
                                                      "127.0.0.1\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n"));
  }
  void onAnswer(resip::InviteSessionHandle h, const resip::SipMessage&, const resip::SdpContents&) override {
    if (!std::exchange(reinviteSent_, false)) return;
    allocatedWhileTalking.push_back(resip::dum::TryingWatch::allocated());
    h->end();
  }

 private:
  const bool reinvite_;
  bool reinviteSent_ = false;
};

TEST(DialogSetHandlerTest, TheTryingsOfEachCallAreFreedOnceALaterResponseCame) {
  struct Row {
    const char* scenario;
    bool reinvite;
    std::size_t tryingsPerCall;
  };
  for (const Row& row : {Row{"uas_trying.xml", false, 1}, Row{"uas_trying_reinvite.xml", true, 2}}) {
    dumtest::DumRig rig;
    TalkingCount log(row.reinvite);
    rig.dum.setInviteSessionHandler(&log);
    rig.dum.setDialogSetHandler(&log);
    rig.dum.process();
    const std::size_t allocated = resip::dum::TryingWatch::allocated();
    const std::size_t watched = resip::dum::TryingWatch::watched();
    constexpr std::size_t kCalls = 3;
    for (std::size_t call = 0; call < kCalls; ++call) {
      ASSERT_NO_FATAL_FAILURE(PlaceCall(rig, static_cast<int>(call), row.scenario)) << row.scenario;
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(log.events.begin(), log.events.end(), "trying 100")), kCalls)
        << row.scenario;
    EXPECT_EQ(resip::dum::TryingWatch::watched() - watched, kCalls * row.tryingsPerCall) << row.scenario;
    EXPECT_EQ(log.allocatedWhileTalking, std::vector<std::size_t>(kCalls, allocated)) << row.scenario;
    EXPECT_EQ(resip::dum::TryingWatch::allocated(), allocated) << row.scenario;
  }
}

}  // namespace
