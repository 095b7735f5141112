// One conversation against scripted far ends (a scripted responder behind
// kamailio, sipp straight to the account): the one resend after a
// redirect, typing notices the peer refuses, delivery notifications that
// report a failure, and acknowledgements in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chat_rig.h"
#include "engine/contact/contact.h"
#include "engine/im/iim_channel.h"
#include "engine/im/iim_manager.h"
#include "engine/im/im_channel.h"
#include "engine/sip/user_agent.h"
#include "kamailio_peer.h"
#include "raw_sip_peer.h"
#include "resip/name_addr.h"
#include "sipp_peer.h"

namespace {

using namespace std::chrono_literals;

using Answer = sipfixture::RawResponder::Answer;

// The Message-Id of each request the far end took, in order.
std::vector<std::string> MessageIds(const sipfixture::RawResponder& far) {
  std::vector<std::string> ids;
  for (const std::string& request : far.Taken()) ids.push_back(sipfixture::RawClient::Header(request, "Message-Id"));
  return ids;
}

std::string Taken(const sipfixture::RawResponder& far) {
  std::string all;
  for (const std::string& request : far.Taken()) all += request + "\n";
  return all;
}

class ConversationTest : public ::testing::Test, protected chattest::AliceRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SignInAlice()) << kamailio_.Log();
    window_ = alice_.account->GetImManager()->ConnectOnNewChannel([this](mdl::IImChannel* channel, bool incoming) {
      if (incoming) Watch(channel);
    });
  }

  void Watch(mdl::IImChannel* channel) {
    chat_.reset(channel);
    connections_.push_back(channel->ConnectOnMessageReceived([this](const std::wstring& t) { texts_.push_back(t); }));
    connections_.push_back(channel->ConnectOnMessageSent([this] { ++sent_; }));
    connections_.push_back(channel->ConnectOnMessageFailed(
        [this](int code, const std::wstring& why) { failures_.push_back(std::to_string(code) + " " + brisol::WideToUtf8(why)); }));
  }

  // A conversation alice starts with bob.
  void Open() {
    const resip::NameAddr bob(resip::Data("sip:bob@127.0.0.1"));
    Watch(alice_.account->GetImManager()->CreateChannel(bob, mdl::Contact(mdl::RemoteId(bob, false)), false));
  }

  std::string Id() const { return brisol::WideToUtf8(static_cast<mdl::ImChannel*>(chat_.get())->GetId()); }
  int Port() { return static_cast<mdl::UserAgent*>(alice_.engine_->GetUserAgent())->TransportPort(0); }

  // bob's far end, answering as scripted, behind kamailio as bob and as bob2.
  sipfixture::RawResponder& FarEnd(std::vector<Answer> script) {
    far_ = std::make_unique<sipfixture::RawResponder>(std::move(script));
    for (const char* user : {"bob", "bob2"}) {
      kamailio_.AddBinding(std::string(user) + "@127.0.0.1",
                           "sip:" + std::string(user) + "@127.0.0.1:" + std::to_string(far_->Port()) + ";transport=tcp");
    }
    return *far_;
  }

  // A MESSAGE from bob straight to alice's account, with one more header
  // line `extra`.
  void FromBob(const std::string& contentType, const std::string& body, const std::string& toParams,
               const std::string& extra = "X-Nothing: 1") {
    sipfixture::SippPeer sipp("uac_message_routed.xml",
                              {"-key", "tinstance", brisol::WideToUtf8(alice_.account->GetAccountId()), "-key", "from",
                               "<sip:bob@127.0.0.1>", "-key", "to_params", toParams, "-key", "content_type",
                               "Content-Type: " + contentType, "-key", "reply_to", extra, "-key", "body", body,
                               "127.0.0.1:" + std::to_string(Port())});
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
    ASSERT_NE(sipp.Messages().find("SIP/2.0 200"), std::string::npos) << sipp.Messages();
  }

  bool Pump(const std::function<bool()>& done) {
    return AliceRig::Pump(done, [this] {
      if (far_) far_->Pump();
    });
  }

  std::unique_ptr<sipfixture::RawResponder> far_;
  mdl::IImManager::NewChannelSignal::Connection window_;
  std::unique_ptr<mdl::IImChannel> chat_;
  std::vector<mdl::IImChannel::NoticeSignal::Connection> connections_;
  std::vector<std::wstring> texts_;
  std::vector<std::string> failures_;
  int sent_ = 0;
};

// A text to the peer's Reply-To that is redirected: the stack follows the
// redirect itself (the same MESSAGE to the Contact); when that fails too,
// the conversation sends the text once more, to the peer's own address and
// with the next Message-Id, and reports the outcome of that, once.
TEST_F(ConversationTest, ATextToTheReplyToThatFailsIsSentOnceMoreAndThenReported) {
  auto& far = FarEnd({{"302 Moved Temporarily", "Contact: <sip:bob2@127.0.0.1>\r\n"},
                      {"480 Temporarily Unavailable", ""},
                      {"480 Temporarily Unavailable", ""}});
  FromBob("text/plain", "hi", "", "Reply-To: <sip:bob@127.0.0.1>");
  ASSERT_TRUE(chat_);
  chat_->SendMessage(L"answer", false);
  ASSERT_TRUE(Pump([&] { return !failures_.empty(); })) << Taken(far);
  EXPECT_EQ(failures_, std::vector<std::string>{"480 User unavailable"});
  EXPECT_EQ(MessageIds(far), (std::vector<std::string>{Id() + "-1", Id() + "-1", Id() + "-2"})) << Taken(far);
  ASSERT_EQ(far.Taken().size(), 3u);
  EXPECT_EQ(far.Taken()[1].rfind("MESSAGE sip:bob2@", 0), 0u) << Taken(far);
}

// Sent to the peer's own address (no reply target), a timed-out text is
// reported and not sent again.
TEST_F(ConversationTest, ATextToThePeersOwnAddressIsNotResent) {
  auto& far = FarEnd({{"408 Request Timeout", ""}});
  Open();
  chat_->SendMessage(L"anyone?", false);
  ASSERT_TRUE(Pump([&] { return !failures_.empty(); })) << Taken(far);
  chat_->SendMessage(L"next", false);
  ASSERT_TRUE(Pump([&] { return sent_ == 1; })) << Taken(far);
  EXPECT_EQ(failures_, std::vector<std::string>{"408 Request timed out"});
  // The second MESSAGE bob saw is the next text, not the first again.
  EXPECT_EQ(MessageIds(far), (std::vector<std::string>{Id() + "-1", Id() + "-2"}));
}

// A peer that does not take typing notices (415) gets none for the rest of
// the conversation; the texts go on, and nothing is reported.
TEST_F(ConversationTest, APeerThatRefusesTypingNoticesGetsNoMore) {
  auto& far = FarEnd({{"200 OK", ""}, {"415 Unsupported Media Type", ""}});
  Open();
  chat_->SendMessage(L"first", false);
  ASSERT_TRUE(Pump([&] { return sent_ == 1; })) << Taken(far);
  chat_->NotifyComposing();
  ASSERT_TRUE(Pump([&] { return far.Taken().size() == 2; })) << Taken(far);
  chat_->SendMessage(L"second", false);
  ASSERT_TRUE(Pump([&] { return sent_ == 2; })) << Taken(far);
  chat_->NotifyComposing();
  chat_->SendMessage(L"third", false);
  ASSERT_TRUE(Pump([&] { return sent_ == 3; })) << Taken(far);
  std::vector<std::string> types;
  for (const std::string& request : far.Taken()) types.push_back(sipfixture::RawClient::Header(request, "Content-Type"));
  const std::string text = "text/plain;charset=UTF-8";
  EXPECT_EQ(types, (std::vector<std::string>{text, "application/im-iscomposing+xml", text, text}));
  EXPECT_TRUE(failures_.empty()) << failures_.front();
}

// A text the user sends while a typing notice is on its way waits for the
// notice's answer: the server may forward two requests in either order, and
// a notice that overtook the text would leave the peer shown typing.
TEST_F(ConversationTest, ATextWaitsForTheTypingNoticeBeforeIt) {
  auto& far = FarEnd({{"200 OK", ""}, {"", ""}});
  Open();
  chat_->SendMessage(L"first", false);
  ASSERT_TRUE(Pump([&] { return sent_ == 1; })) << Taken(far);
  chat_->NotifyComposing();
  chat_->SendMessage(L"second", false);
  ASSERT_TRUE(Pump([&] { return far.Taken().size() >= 2; })) << Taken(far);
  // Nothing else comes while the notice is unanswered (a text would be
  // taken within milliseconds).
  EXPECT_FALSE(testsupport::RunLoopUntil(
      [&] {
        alice_.Tick();
        far.Pump();
        return far.Taken().size() > 2;
      },
      500ms))
      << Taken(far);
  EXPECT_EQ(sipfixture::RawClient::Header(far.Taken()[1], "Content-Type"), "application/im-iscomposing+xml");
  const std::string notice = far.Taken()[1];
  far.Connection(far.Connections() - 1)
      .Send(sipfixture::RawServer::ResponseHead(notice, "200 OK", "far") + "Content-Length: 0\r\n\r\n");
  ASSERT_TRUE(Pump([&] { return far.Taken().size() == 3; })) << Taken(far);
  EXPECT_EQ(sipfixture::RawClient::Header(far.Taken()[2], "Content-Type"), "text/plain;charset=UTF-8");
  EXPECT_EQ(MessageIds(far).back(), Id() + "-2");
  EXPECT_TRUE(failures_.empty());
}

// A delivery notification that says a text failed is reported once; the
// same notification again, and one for a text never sent, say nothing.
TEST_F(ConversationTest, AFailureNotificationIsReportedOnce) {
  auto& far = FarEnd({});
  Open();
  chat_->SendMessage(L"hello", false);
  ASSERT_TRUE(Pump([&] { return sent_ == 1; })) << Taken(far);
  const auto failed = [](const std::string& id) {
    return "<?xml version=\"1.0\"?><imdn xmlns=\"urn:ietf:params:xml:ns:imdn\"><message-id>" + id +
           "</message-id><delivery-notification><status><failed/></status></delivery-notification></imdn>";
  };
  const std::string tag = ";conversation-party-tag=" + Id();
  FromBob("message/imdn+xml", failed(Id() + "-1"), tag);
  FromBob("message/imdn+xml", failed(Id() + "-1"), tag);
  FromBob("message/imdn+xml", failed(Id() + "-9"), tag);
  EXPECT_EQ(failures_, std::vector<std::string>{"-1 Sending failed"});
}

// Two texts that arrive before either is acknowledged are acknowledged one
// at a time, in the order they came.
TEST_F(ConversationTest, TwoTextsAreAcknowledgedOldestFirst) {
  auto& far = FarEnd({});
  FromBob("text/plain", "one", "", "Message-Id: m-1");
  FromBob("text/plain", "two", "", "Message-Id: m-2");
  ASSERT_EQ(texts_.size(), 2u);
  ASSERT_TRUE(Pump([&] { return sent_ == 2; })) << Taken(far);
  ASSERT_EQ(far.Taken().size(), 2u);
  EXPECT_NE(far.Taken()[0].find("<message-id>m-1</message-id>"), std::string::npos) << Taken(far);
  EXPECT_NE(far.Taken()[1].find("<message-id>m-2</message-id>"), std::string::npos) << Taken(far);
}

}  // namespace
