#include "resip/dum/dialog_set_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

// One call to sipp answering with 100, a tagless 180, a 180 and 200; the
// log's handler hangs it up once connected.
void PlaceCall(dumtest::DumRig& rig, int which) {
  sipfixture::SippPeer sipp("uas_trying.xml");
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
    std::vector<std::string> expected = {"session 180", "provisional 180", "connected", "terminated"};
    if (installed) {
      expected.insert(expected.begin(), {"trying 100", "no dialog 180"});
      expected.insert(expected.end() - 1, "same set");
    }
    EXPECT_EQ(log.events, expected) << installed;
  }
}

// sofia keeps a reference too many to each 100 it reports for an INVITE;
// a call's 100 is freed once a later response has come, so none is left
// while the call talks (the count is taken then: a set that goes forgets
// what it watched).
class TryingCount : public SetupLog {
 public:
  std::vector<std::size_t> allocatedWhenConnected;
  void onConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) override {
    allocatedWhenConnected.push_back(resip::dum::TryingWatch::allocated());
    SetupLog::onConnected(h, msg);
  }
};

TEST(DialogSetHandlerTest, TheTryingOfEachCallIsFreedOnceALaterResponseCame) {
  dumtest::DumRig rig;
  TryingCount log;
  rig.dum.setInviteSessionHandler(&log);
  rig.dum.setDialogSetHandler(&log);
  rig.dum.process();
  const std::size_t allocated = resip::dum::TryingWatch::allocated();
  const std::size_t watched = resip::dum::TryingWatch::watched();
  constexpr std::size_t kCalls = 3;
  for (std::size_t call = 0; call < kCalls; ++call) {
    ASSERT_NO_FATAL_FAILURE(PlaceCall(rig, static_cast<int>(call)));
  }
  EXPECT_EQ(static_cast<std::size_t>(std::count(log.events.begin(), log.events.end(), "trying 100")), kCalls);
  EXPECT_EQ(resip::dum::TryingWatch::watched() - watched, kCalls);
  EXPECT_EQ(log.allocatedWhenConnected, std::vector<std::size_t>(kCalls, allocated));
  EXPECT_EQ(resip::dum::TryingWatch::allocated(), allocated);
}

}  // namespace
