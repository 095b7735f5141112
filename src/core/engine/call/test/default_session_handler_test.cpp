// The handler that keeps a call's older dialog up: when it starts answering
// that dialog, what it answers, and that it may be deleted by its own end
// report.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/default_referred_session_handler.h"
#include "resip/name_addr.h"
#include "resip/sip_message.h"
#include "session_rig.h"

namespace default_session_handler_test {

using calltest::CallRig;
using Strings = std::vector<std::string>;
using Reason = resip::InviteSessionHandler::TerminatedReason;

struct HandlerRig {
  HandlerRig() {
    calls.media.session = sip.factory.CreateOutgoingSession(
        sip.profile, resip::NameAddr(resip::Data("<sip:referrer@127.0.0.1:9;transport=tcp>")));
  }
  std::unique_ptr<mdl::DefaultReferredSessionHandler> Make() {
    return std::make_unique<mdl::DefaultReferredSessionHandler>(std::make_unique<calltest::ScriptedCallMedia>(calls.media),
                                                                resip::ServerSubscriptionHandle(), calls.timers);
  }
  mdl::Session& Session() { return *calls.media.session; }

  CallRig calls;
  sipfixture::SessionRig sip;
};

const resip::SipMessage kOffer =
    resip::SipMessage::parseFragment(resip::Data("INVITE sip:alice@127.0.0.1 SIP/2.0\r\nCSeq: 3 INVITE\r\n\r\n"));

TEST(ReferredSessionHandler, AnswersTheDialogFromTheNextTickOnAndNeverWhenDeletedBefore) {
  HandlerRig rig;
  rig.Make().reset();
  rig.calls.timers.Advance(0);
  EXPECT_EQ(rig.Session().SigOffer.NumSlots(), 0u);

  const auto handler = rig.Make();
  // Inside the REFER's own callback the dialog is still the call's.
  rig.Session().SigOffer(kOffer, calltest::AudioSdp());
  EXPECT_EQ(rig.calls.Took(), Strings{});
  rig.calls.timers.Advance(0);
  rig.Session().SigOffer(kOffer, calltest::AudioSdp());
  rig.Session().SigOfferRequired(kOffer);
  rig.Session().SigAnswer(resip::InviteSessionHandle(), kOffer, calltest::AudioSdp());
  EXPECT_EQ(rig.calls.Took(), (Strings{"OnRemoteOffer", "ProvideLocalOffer"}));
  EXPECT_TRUE(handler->HasCallId(L"call-1"));
  EXPECT_FALSE(handler->HasCallId(L""));

  // Taken back: the handler answers nothing more, and deleting it leaves
  // the leg alone.
  const auto leg = handler->ReleaseSdpChannel();
  ASSERT_TRUE(leg);
  rig.Session().SigOffer(kOffer, calltest::AudioSdp());
  EXPECT_EQ(rig.calls.Took(), Strings{});
  EXPECT_FALSE(handler->HasCallId(L"call-1"));
}

// The call channel deletes the handler from its end report.
TEST(ReferredSessionHandler, AnEndReportThatDeletesTheHandlerIsSafe) {
  HandlerRig rig;
  auto handler = rig.Make();
  rig.calls.timers.Advance(0);
  std::vector<Reason> ends;
  const auto connection = handler->ConnectOnTerminated([&](Reason reason, const resip::SipMessage*) {
    ends.push_back(reason);
    handler.reset();
  });
  rig.Session().SigTerminated(resip::InviteSessionHandler::RemoteBye, nullptr);
  EXPECT_EQ(ends, std::vector<Reason>{resip::InviteSessionHandler::RemoteBye});
  EXPECT_FALSE(handler);
  EXPECT_EQ(rig.Session().SigTerminated.NumSlots(), 0u);
}

}  // namespace default_session_handler_test
