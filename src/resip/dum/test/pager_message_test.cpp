#include "resip/dum/pager_message.h"

#include <gtest/gtest.h>

#include "dum_rig.h"
#include "resip/plain_contents.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

class Pager : public resip::ClientPagerMessageHandler, public resip::ServerPagerMessageHandler {
 public:
  void onSuccess(resip::ClientPagerMessageHandle, const resip::SipMessage&) override { ++sent; }
  void onFailure(resip::ClientPagerMessageHandle, const resip::SipMessage& status,
                 std::unique_ptr<resip::Contents> contents) override {
    failed = status.header(resip::h_StatusLine).responseCode();
    returned = std::move(contents);
  }
  void onMessageArrived(resip::ServerPagerMessageHandle h, const resip::SipMessage& message) override {
    text = message.getRawBody().str();
    h->send(h->accept(200));
  }
  int sent = 0;
  int failed = 0;
  std::unique_ptr<resip::Contents> returned;
  std::string text;
};

struct PagerMessageTest : ::testing::Test {
  PagerMessageTest() {
    rig.master->addSupportedMethod(resip::MESSAGE);
    rig.master->addSupportedMimeType(resip::MESSAGE, resip::Mime("text", "plain"));
    rig.dum.setClientPagerMessageHandler(&pager);
    rig.dum.setServerPagerMessageHandler(&pager);
    rig.dum.process();
  }
  dumtest::DumRig rig;
  Pager pager;
};

TEST_F(PagerMessageTest, APageIsSentAndAnswered) {
  sipfixture::SippPeer sipp("uas_message.xml");
  auto h = rig.dum.makePagerMessage(resip::NameAddr(resip::Data("<sip:bob@" + sipp.Address() + ";transport=tcp>")),
                                    rig.profile);
  h->page(std::make_unique<resip::PlainContents>("hello over SIP"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return pager.sent == 1 || pager.failed; }, 10s)) << sipp.Messages();
  EXPECT_EQ(pager.sent, 1);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(PagerMessageTest, APageFromAProfileWithAnOutboundProxyGoesThroughTheProxy) {
  sipfixture::SippPeer proxy("uas_message.xml");
  rig.profile->setOutboundProxy(resip::Uri(resip::Data("sip:" + proxy.Address() + ";transport=tcp")));
  auto h = rig.dum.makePagerMessage(resip::NameAddr(resip::Data("<sip:bob@far.example.invalid;transport=tcp>")),
                                    rig.profile);
  h->page(std::make_unique<resip::PlainContents>("hello over SIP"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return pager.sent == 1 || pager.failed; }, 10s)) << proxy.Messages();
  EXPECT_EQ(pager.sent, 1);
  EXPECT_NE(proxy.Messages().find("MESSAGE sip:bob@far.example.invalid;transport=tcp SIP/2.0"), std::string::npos)
      << proxy.Messages();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !proxy.Running(); }, 5s));
  EXPECT_TRUE(proxy.Passed()) << proxy.Messages() << proxy.Errors();
}

TEST_F(PagerMessageTest, AnIncomingMessageReachesTheHandlerAndIsAnswered) {
  sipfixture::SippPeer sipp("uac_message.xml", {"127.0.0.1:" + std::to_string(rig.port)});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(pager.text, "hi there\r\n");
}

}  // namespace
