// Conversations between two signed-in users through kamailio, each on an
// engine of its own: texts both ways, typing notices, delivery
// notifications, a peer that is not there, and conversations that end in
// the middle of an exchange.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chat_rig.h"
#include "engine/contact/contact.h"
#include "engine/im/iim_channel.h"
#include "engine/im/iim_manager.h"
#include "engine/im/im_manager.h"
#include "kamailio_peer.h"
#include "resip/name_addr.h"

namespace {

using namespace std::chrono_literals;
using chattest::ChatUser;

// What a conversation told its window, in order.
class Window {
 public:
  explicit Window(mdl::IImChannel* channel) : channel_(channel) {
    connections_.push_back(channel->ConnectOnMessageReceived([this](const std::wstring& t) {
      texts.push_back(t);
      log.push_back("text");
    }));
    connections_.push_back(channel->ConnectOnMessageSent([this] { ++sent; }));
    connections_.push_back(channel->ConnectOnMessageFailed([this](int code, const std::wstring& text) {
      failures.push_back(std::to_string(code) + " " + brisol::WideToUtf8(text));
    }));
    connections_.push_back(channel->ConnectOnComposing([this] { log.push_back("typing"); }));
    connections_.push_back(channel->ConnectOnComposingStopped([this] { log.push_back("stopped"); }));
  }
  mdl::IImChannel* operator->() const { return channel_.get(); }
  mdl::IImChannel* get() const { return channel_.get(); }
  void Close() { channel_.reset(); }

  std::vector<std::wstring> texts;
  std::vector<std::string> log;
  std::vector<std::string> failures;
  int sent = 0;

 private:
  std::unique_ptr<mdl::IImChannel> channel_;
  std::vector<mdl::IImChannel::NoticeSignal::Connection> connections_;
};

// The chat windows a user's account opens for conversations that others start.
class Windows {
 public:
  explicit Windows(mdl::IImManager& manager)
      : connection_(manager.ConnectOnNewChannel([this](mdl::IImChannel* channel, bool incoming) {
          if (incoming) opened.push_back(std::make_unique<Window>(channel));
          else ++created;
        })) {}
  std::vector<std::unique_ptr<Window>> opened;
  int created = 0;

 private:
  mdl::IImManager::NewChannelSignal::Connection connection_;
};

class ChatTest : public ::testing::Test, protected chattest::AliceRig {
 protected:
  void SetUp() override {
    chattest::ServeUsers(server_, kamailio_.TcpPort(), {"alice", "bob"});
    ASSERT_TRUE(alice_.SignIn()) << kamailio_.Log();
    ASSERT_TRUE(bob_.SignIn()) << kamailio_.Log();
  }

  // A conversation alice starts with `peer`.
  std::unique_ptr<Window> Open(ChatUser& user, const std::string& peer) {
    const mdl::Contact contact{mdl::RemoteId(resip::NameAddr(resip::Data(peer)), false)};
    return std::make_unique<Window>(
        user.account->GetImManager()->CreateChannel(resip::NameAddr(resip::Data(peer)), contact, false));
  }

  bool Pump(const std::function<bool()>& done) {
    return AliceRig::Pump(done, [this] { bob_.Tick(); });
  }

  ChatUser bob_{server_, "bob"};
};

class ChatTextTest : public ChatTest, public ::testing::WithParamInterface<chattest::TextCase> {};

TEST_P(ChatTextTest, ATextGoesToThePeerAndTheAnswerComesBackToTheSameConversation) {
  const std::wstring& text = GetParam().text;
  Windows bobs(*bob_.account->GetImManager());
  Windows alices(*alice_.account->GetImManager());
  std::unique_ptr<Window> chat = Open(alice_, bob_.Aor());

  (*chat)->SendMessage(text, false);
  ASSERT_TRUE(Pump([&] { return !bobs.opened.empty() && !bobs.opened[0]->texts.empty(); })) << kamailio_.Log();
  Window& bob = *bobs.opened[0];
  EXPECT_EQ(bob.texts, std::vector<std::wstring>{text});
  EXPECT_EQ(bob->GetContact()->GetRemoteId().GetAddress(), L"alice@127.0.0.1");
  // Bob's window acknowledges the text; alice's hears of its 200 and of no failure.
  ASSERT_TRUE(Pump([&] { return chat->sent >= 1 && bob.sent >= 1; })) << kamailio_.Log();

  bob->SendMessage(L"re: " + text, false);
  ASSERT_TRUE(Pump([&] { return !chat->texts.empty(); })) << kamailio_.Log();
  EXPECT_EQ(chat->texts, std::vector<std::wstring>{L"re: " + text});
  EXPECT_TRUE(alices.opened.empty()) << "the answer opened a conversation of its own";
  EXPECT_EQ(alices.created, 1);
  EXPECT_TRUE(chat->failures.empty()) << chat->failures.front();
  EXPECT_TRUE(bob.failures.empty()) << bob.failures.front();
}

INSTANTIATE_TEST_SUITE_P(Texts, ChatTextTest, ::testing::ValuesIn(chattest::Texts()), chattest::TextCaseName);

TEST_F(ChatTest, TypingIsShownToThePeerAndEndsWithTheText) {
  Windows bobs(*bob_.account->GetImManager());
  std::unique_ptr<Window> chat = Open(alice_, bob_.Aor());
  // No notice before the first text of a conversation.
  (*chat)->NotifyComposing();
  (*chat)->SendMessage(L"first", false);
  ASSERT_TRUE(Pump([&] { return !bobs.opened.empty() && bobs.opened[0]->texts.size() == 1; }));
  Window& bob = *bobs.opened[0];
  EXPECT_EQ(bob.log, (std::vector<std::string>{"text"}));

  (*chat)->NotifyComposing();
  ASSERT_TRUE(Pump([&] { return bob.log.size() == 2; }));
  (*chat)->SendMessage(L"second", false);
  ASSERT_TRUE(Pump([&] { return bob.texts.size() == 2; }));
  EXPECT_EQ(bob.log, (std::vector<std::string>{"text", "typing", "stopped", "text"}));

  // Bob types back, and clears his input: alice sees both.
  bob->NotifyComposing();
  ASSERT_TRUE(Pump([&] { return chat->log == std::vector<std::string>{"typing"}; })) << ::testing::PrintToString(chat->log);
  bob->NotifyComposingStopped();
  ASSERT_TRUE(Pump([&] { return chat->log.size() == 2; }));
  EXPECT_EQ(chat->log, (std::vector<std::string>{"typing", "stopped"}));
}

TEST_F(ChatTest, ATextToAUserWhoIsNotSignedInFailsOnceWithTheServersAnswer) {
  std::unique_ptr<Window> chat = Open(alice_, "sip:carol@127.0.0.1");
  (*chat)->SendMessage(L"are you there?", false);
  ASSERT_TRUE(Pump([&] { return !chat->failures.empty(); })) << kamailio_.Log();
  testsupport::RunLoopFor(500ms);
  EXPECT_EQ(chat->failures, std::vector<std::string>{"404 Unknown user"});
  EXPECT_EQ(chat->sent, 0);
}

// Conversations closed while their texts, answers and acknowledgements are
// on their way: nothing reaches a closed conversation, nothing is left
// behind (the sanitizer run checks), and the others carry on.
TEST_F(ChatTest, ConversationsClosedMidExchangeLeaveNothingBehind) {
  Windows bobs(*bob_.account->GetImManager());
  std::unique_ptr<Window> chat = Open(alice_, bob_.Aor());
  (*chat)->SendMessage(L"one", false);
  (*chat)->NotifyComposing();
  // Alice closes before the 200 of her text is back.
  chat->Close();
  ASSERT_TRUE(Pump([&] { return !bobs.opened.empty() && !bobs.opened[0]->texts.empty(); }));
  // Bob's window closes with its acknowledgement queued and the peer shown typing.
  bobs.opened[0]->Close();
  testsupport::RunLoopFor(300ms);
  alice_.Tick();
  bob_.Tick();

  // A new conversation after both closed works as the first did.
  std::unique_ptr<Window> again = Open(alice_, bob_.Aor());
  (*again)->SendMessage(L"two", false);
  ASSERT_TRUE(Pump([&] { return bobs.opened.size() == 2 && !bobs.opened[1]->texts.empty(); }));
  EXPECT_EQ(bobs.opened[1]->texts, std::vector<std::wstring>{L"two"});
  ASSERT_TRUE(Pump([&] { return again->sent >= 1; }));
}

// A conversation whose manager goes (its account is torn down while the
// window stays open): what was still unconfirmed is reported failed, and so
// is what the window sends afterwards; nothing touches the manager again.
TEST_F(ChatTest, AConversationThatOutlivesItsManagerReportsItsTextsAsNotSent) {
  auto manager = std::make_unique<mdl::ImManager>(*alice_.account, alice_.Clock());
  std::unique_ptr<Window> chat;
  const auto connection = manager->ConnectOnNewChannel([&](mdl::IImChannel* c, bool) { chat = std::make_unique<Window>(c); });
  const mdl::Contact contact{mdl::RemoteId(resip::NameAddr(resip::Data("sip:carol@127.0.0.1")), false)};
  manager->CreateChannel(resip::NameAddr(resip::Data("sip:carol@127.0.0.1")), contact, false);
  ASSERT_TRUE(chat);
  (*chat)->SendMessage(L"in flight", false);
  manager.reset();
  alice_.Tick();
  EXPECT_EQ(chat->failures, std::vector<std::string>{"0 Not signed in"});
  (*chat)->SendMessage(L"after", false);
  (*chat)->NotifyComposing();
  alice_.Tick();
  EXPECT_EQ(chat->failures, (std::vector<std::string>{"0 Not signed in", "0 Not signed in"}));
  // The answer to the first text comes to the account's own manager, which
  // knows no such conversation.
  testsupport::RunLoopFor(500ms);
  chat->Close();
}

}  // namespace
