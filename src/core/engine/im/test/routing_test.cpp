// Incoming MESSAGEs from sipp straight to a signed-in account, and what the
// account sends to a sipp that listens: which conversation takes what,
// and what each request is answered.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "chat_rig.h"
#include "engine/contact/contact.h"
#include "engine/im/iim_channel.h"
#include "engine/im/iim_manager.h"
#include "engine/im/im_channel.h"
#include "engine/sip/user_agent.h"
#include "kamailio_peer.h"
#include "resip/dum/user_profile.h"
#include "resip/name_addr.h"
#include "sipp_peer.h"

namespace {

using namespace std::chrono_literals;
using chattest::ChatUser;

const char kComposing[] =
    "<?xml version=\"1.0\"?><isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\"><state>active</state>"
    "</isComposing>";
const char kImdn[] =
    "<?xml version=\"1.0\"?><imdn xmlns=\"urn:ietf:params:xml:ns:imdn\"><message-id>x-1</message-id>"
    "<delivery-notification><status><delivered/></status></delivery-notification></imdn>";

struct RouteCase {
  const char* name;
  // bob has a conversation with alice before the request comes.
  bool known;
  // The To parameter: none, one naming the conversation, or another.
  enum Tag { None, Own, Other } tag;
  const char* contentType;  // nullptr: no Content-Type header
  const char* body;
  const char* from;
  int status;
  // The request opened a conversation of its own.
  bool opens;
};

std::ostream& operator<<(std::ostream& out, const RouteCase& c) { return out << c.name; }

class RoutingTest : public ::testing::TestWithParam<RouteCase>, protected chattest::AliceRig {
 protected:
  void SetUp() override { ASSERT_TRUE(SignInAlice()) << kamailio_.Log(); }

  int Port() { return static_cast<mdl::UserAgent*>(alice_.engine_->GetUserAgent())->TransportPort(0); }

  // sipp's answer; the trace of the exchange in `trace`.
  int Send(const RouteCase& c, const std::string& tag, std::string& trace) {
    const std::string to = c.tag == RouteCase::None ? "" : ";conversation-party-tag=" + tag;
    const std::string type =
        c.contentType ? std::string("Content-Type: ") + c.contentType : std::string("Subject: no type");
    sipfixture::SippPeer sipp("uac_message_routed.xml",
                              {"-key", "tinstance", brisol::WideToUtf8(alice_.account->GetAccountId()), "-key",
                               "from", c.from, "-key", "to_params", to, "-key", "content_type", type, "-key",
                               "reply_to", "X-No-Reply-To: 1", "-key", "body", c.body,
                               "127.0.0.1:" + std::to_string(Port())});
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
    trace = sipp.Messages();
    for (int status : {200, 302, 404}) {
      if (trace.find("SIP/2.0 " + std::to_string(status)) != std::string::npos) return status;
    }
    return 0;
  }

};

TEST_P(RoutingTest, EachRequestGoesWhereItsPeerTagAndTypeSay) {
  const RouteCase& c = GetParam();
  mdl::IImManager& manager = *alice_.account->GetImManager();
  chattest::Opened incoming(manager);
  auto& opened = incoming.channels;
  std::unique_ptr<mdl::IImChannel> held;
  int heldTexts = 0;
  mdl::IImChannel::MessageReceivedSignal::Connection heldConnection;
  if (c.known) {
    const resip::NameAddr bob(resip::Data("sip:bob@127.0.0.1"));
    // The conversation the user started is this test's.
    held.reset(manager.CreateChannel(bob, mdl::Contact(mdl::RemoteId(bob, false)), false));
    heldConnection = held->ConnectOnMessageReceived([&](const std::wstring&) { ++heldTexts; });
  }
  const std::string tag =
      c.tag == RouteCase::Own && held ? brisol::WideToUtf8(static_cast<mdl::ImChannel*>(held.get())->GetId()) : "elsewhere";
  std::string trace;
  EXPECT_EQ(Send(c, tag, trace), c.status) << trace;
  EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
  if (c.status == 302) {
    // One Contact, the user's address of record.
    const std::size_t response = trace.find("SIP/2.0 302");
    const std::string answer = trace.substr(response, trace.find("\r\n\r\n", response) - response);
    std::size_t contacts = 0;
    for (std::size_t at = answer.find("\nContact:"); at != std::string::npos; at = answer.find("\nContact:", at + 1)) {
      ++contacts;
    }
    EXPECT_EQ(contacts, 1u) << answer;
    EXPECT_NE(answer.find("Contact: <sip:alice@127.0.0.1>"), std::string::npos) << answer;
  }
  if (c.known && c.status == 200 && std::string(c.contentType ? c.contentType : "text/plain").rfind("text/plain", 0) == 0) {
    EXPECT_EQ(heldTexts, 1);
  }
}

const char kBob[] = "<sip:bob@127.0.0.1>";

INSTANTIATE_TEST_SUITE_P(
    Requests, RoutingTest,
    ::testing::Values(
        RouteCase{"ATextFromANewPeerOpensAConversation", false, RouteCase::None, "text/plain", "hi", kBob, 200, true},
        RouteCase{"SoDoesOneWithoutContentType", false, RouteCase::None, nullptr, "hi", kBob, 200, true},
        RouteCase{"OrOneThatNamesItsCharset", false, RouteCase::None, "text/plain;charset=UTF-8", "hi", kBob, 200,
                  true},
        RouteCase{"TypingFromANewPeerOpensNone", false, RouteCase::None, "application/im-iscomposing+xml", kComposing,
                  kBob, 302, false},
        RouteCase{"NorDoesADeliveryNotification", false, RouteCase::None, "message/imdn+xml", kImdn, kBob, 302, false},
        RouteCase{"NorATextNamingAConversationThatIsOver", false, RouteCase::Other, "text/plain", "hi", kBob, 302,
                  false},
        RouteCase{"TypingFromAKnownPeerGoesToItsConversation", true, RouteCase::None,
                  "application/im-iscomposing+xml", kComposing, kBob, 200, false},
        RouteCase{"ATextNamingItsConversation", true, RouteCase::Own, "text/plain", "hi", kBob, 200, false},
        RouteCase{"ATextWithItsCharsetNamingItsConversation", true, RouteCase::Own, "text/plain; charset=utf-8", "hi",
                  kBob, 200, false},
        RouteCase{"ATextNamingAnotherConversation", true, RouteCase::Other, "text/plain", "hi", kBob, 302, false},
        RouteCase{"TheSamePeerUnderAnotherNameAndParameters", true, RouteCase::None, "text/plain", "hi",
                  "\"Bobby\" <sip:bob@127.0.0.1;transport=tcp>", 200, false}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(RoutingTest, AMessageForNoSignedInAccountIsRefused) {
  // Named by an account id the engine has never had.
  sipfixture::SippPeer sipp("uac_message_routed.xml",
                            {"-key", "tinstance", "nobody", "-key", "from", kBob, "-key", "to_params", "", "-key",
                             "content_type", "Content-Type: text/plain", "-key", "reply_to", "X-No-Reply-To: 1",
                             "-key", "body", "hi",
                             "127.0.0.1:" + std::to_string(Port())});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
  EXPECT_NE(sipp.Messages().find("SIP/2.0 404"), std::string::npos) << sipp.Messages();
}

// What goes on the wire: Reply-To names the user (the GRUU once the user
// has one) with the conversation's tag; texts carry numbered Message-Ids.
TEST_F(RoutingTest, ATextSaysWhereToReplyAndCarriesTheConversationsMessageId) {
  for (const bool gruu : {false, true}) {
    SCOPED_TRACE(gruu ? "with a GRUU" : "without");
    alice_.account->GetUserProfile()->setPublicGruu(gruu ? resip::Uri(resip::Data("sip:alice@127.0.0.1;gr=urn:uuid:1"))
                                                         : resip::Uri());
    sipfixture::SippPeer sipp("uas_message.xml");
    kamailio_.AddBinding("bob@127.0.0.1", "sip:bob@" + sipp.Address() + ";transport=tcp");
    const resip::NameAddr peer(resip::Data("sip:bob@127.0.0.1"));
    const auto none = alice_.account->GetImManager()->ConnectOnNewChannel([](mdl::IImChannel*, bool) {});
    std::unique_ptr<mdl::IImChannel> chat(
        alice_.account->GetImManager()->CreateChannel(peer, mdl::Contact(mdl::RemoteId(peer, false)), false));
    int sent = 0;
    const auto connection = chat->ConnectOnMessageSent([&] { ++sent; });
    chat->SendMessage(L"hello over SIP", false);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return sent == 1; }, 10s)) << sipp.Messages();
    const std::string id = brisol::WideToUtf8(static_cast<mdl::ImChannel*>(chat.get())->GetId());
    EXPECT_EQ(sipp.FirstReceivedHeader("Message-Id"), id + "-1");
    // The text is UTF-8, not the US-ASCII a text/plain without charset means.
    EXPECT_EQ(sipp.FirstReceivedHeader("Content-Type"), "text/plain;charset=UTF-8");
    EXPECT_EQ(sipp.FirstReceivedHeader("Reply-To"),
              (gruu ? "<sip:alice@127.0.0.1;gr=urn:uuid:1>" : "<sip:alice@127.0.0.1>") +
                  std::string(";conversation-party-tag=") + id);
  }
}

// A text whose Reply-To names the peer's conversation: the answer goes
// there and names that conversation in its To.
TEST_F(RoutingTest, TheAnswerToATextGoesToItsReplyToAndNamesThePeersConversation) {
  sipfixture::SippPeer far("uas_message.xml");
  kamailio_.AddBinding("bob@127.0.0.1", "sip:bob@" + far.Address() + ";transport=tcp");
  std::unique_ptr<mdl::IImChannel> chat;
  const auto watch = alice_.account->GetImManager()->ConnectOnNewChannel(
      [&](mdl::IImChannel* channel, bool) { chat.reset(channel); });
  sipfixture::SippPeer sipp(
      "uac_message_routed.xml",
      {"-key", "tinstance", brisol::WideToUtf8(alice_.account->GetAccountId()), "-key", "from", kBob, "-key",
       "to_params", "", "-key", "content_type", "Content-Type: text/plain", "-key", "reply_to",
       "Reply-To: <sip:bob@127.0.0.1>;conversation-party-tag=theirs", "-key", "body",
       "hi", "127.0.0.1:" + std::to_string(Port())});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running() && chat; }, 10s)) << sipp.Messages();
  int sent = 0;
  const auto connection = chat->ConnectOnMessageSent([&] { ++sent; });
  chat->SendMessage(L"hello over SIP", false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return sent >= 1; }, 10s)) << far.Messages();
  EXPECT_EQ(far.FirstReceived().substr(0, far.FirstReceived().find("\r\n")),
            "MESSAGE sip:bob@" + far.Address() + ";transport=tcp SIP/2.0");
  EXPECT_NE(far.FirstReceivedHeader("To").find(";conversation-party-tag=theirs"), std::string::npos)
      << far.FirstReceived();
}

}  // namespace
