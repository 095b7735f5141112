// Texts between the program and linphone, a real chat client, both
// registered at kamailio. linphone's command line sends no typing notices
// and asks for no delivery notifications: the program's own notices reach
// it and are answered, and those of the other direction are tested between
// two of the program's users (chat_test.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "chat_rig.h"
#include "engine/contact/contact.h"
#include "engine/im/iim_channel.h"
#include "engine/im/iim_manager.h"
#include "kamailio_peer.h"
#include "linphone_peer.h"
#include "resip/name_addr.h"

namespace {

using namespace std::chrono_literals;

class LinphoneTest : public ::testing::TestWithParam<chattest::TextCase>, protected chattest::AliceRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SignInAlice()) << kamailio_.Log();
    linphone_ = std::make_unique<sipfixture::LinphonePeer>("carol", kamailio_.TcpPort(), "secret");
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !kamailio_.Bindings("carol@127.0.0.1").empty(); }, 20s))
        << linphone_->Log() << kamailio_.Log();
  }

  std::unique_ptr<sipfixture::LinphonePeer> linphone_;
};

TEST_P(LinphoneTest, TextsGoBothWaysWithLinphone) {
  const std::wstring& text = GetParam().text;
  const std::string utf8 = brisol::WideToUtf8(text);
  mdl::IImManager& manager = *alice_.account->GetImManager();
  chattest::Opened incoming(manager);
  auto& opened = incoming.channels;
  auto& received = incoming.received;

  // linphone starts the conversation; the program opens one for it.
  linphone_->Send("sip:alice@127.0.0.1", utf8);
  ASSERT_TRUE(Pump([&] { return !received.empty(); })) << linphone_->Log();
  EXPECT_EQ(received, std::vector<std::wstring>{text});
  ASSERT_EQ(opened.size(), 1u);
  mdl::IImChannel& chat = *opened[0];
  EXPECT_EQ(chat.GetContact()->GetRemoteId().GetAddress(), L"carol@127.0.0.1");

  int sent = 0;
  std::vector<std::wstring> failures;
  const auto sentConnection = chat.ConnectOnMessageSent([&] { ++sent; });
  const auto failedConnection =
      chat.ConnectOnMessageFailed([&](int, const std::wstring& why) { failures.push_back(why); });
  // The answer, with the user typing first: the notice is answered too.
  chat.NotifyComposing();
  chat.SendMessage(L"re: " + text, false);
  std::vector<sipfixture::LinphonePeer::Message> got;
  ASSERT_TRUE(Pump([&] {
    for (auto& m : linphone_->TakeReceived()) got.push_back(m);
    return !got.empty() && sent >= 2;
  })) << linphone_->Log();
  EXPECT_EQ(got.at(0).text, "re: " + utf8);
  EXPECT_NE(got.at(0).from.find("sip:alice@127.0.0.1"), std::string::npos) << got.at(0).from;
  EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, LinphoneTest, ::testing::ValuesIn(chattest::Texts()), chattest::TextCaseName);

}  // namespace
