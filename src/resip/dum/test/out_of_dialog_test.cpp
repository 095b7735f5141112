/*
 * Runs sipp as the client against a dum that has no call, to check how requests outside a dialog
 * are answered. The fixture fills the master profile, registers the OPTIONS handler and starts the
 * stack; each test then runs one sipp scenario to its end. The scenario itself judges the
 * responses, so a test mostly asks whether sipp passed.
 */
#include <gtest/gtest.h>

#include "dum_rig.h"
#include "options_answerer.h"
#include "resip/sip_message.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

struct OutOfDialogTest : ::testing::Test {
  OutOfDialogTest() {
    // Cleared first so that the list below is the whole set. PUBLISH is not in it, which the test
    // of refused requests depends on.
    rig.master->clearSupportedMethods();
    for (resip::MethodTypes m : {resip::INVITE, resip::ACK, resip::BYE, resip::CANCEL, resip::OPTIONS, resip::MESSAGE}) {
      rig.master->addSupportedMethod(m);
    }
    rig.master->addSupportedOptionTag(resip::Token("replaces"));
    // The only body type added for MESSAGE here.
    rig.master->addSupportedMimeType(resip::MESSAGE, resip::Mime("text", "plain"));
    rig.dum.addOutOfDialogHandler(resip::OPTIONS, &answerer);
    rig.dum.process();  // the stack listens from here on
  }
  std::string Target() { return "127.0.0.1:" + std::to_string(rig.port); }

  dumtest::DumRig rig;
  dumtest::OptionsAnswerer answerer;
};

TEST_F(OutOfDialogTest, OptionsIsAnsweredFromTheProfile) {
  sipfixture::SippPeer sipp("uac_options.xml", {Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // Exactly one: the request reached the handler and was not handed over twice.
  EXPECT_EQ(answerer.received, 1);
}

TEST_F(OutOfDialogTest, ABodyOfAnUnacceptedTypeIsAnswered415) {
  sipfixture::SippPeer sipp("uac_unaccepted_body.xml", {Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(OutOfDialogTest, RequestsNeedingAnExtensionOrAMethodTheProfileLacksAreRefused) {
  // A MESSAGE requiring an unknown extension (420 naming it), then a
  // PUBLISH, which the profile does not allow (405 with Allow).
  sipfixture::SippPeer sipp("uac_refused_requests.xml", {Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

}  // namespace
