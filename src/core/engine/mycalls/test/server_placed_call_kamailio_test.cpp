// A call the server places for the user, for real: alice signs in at
// kamailio, her desk phone is a baresip registered as alice that the fake
// server's remote call control dials from, and "tone" answers. The program
// asks the server for the call, kamailio publishes the desk phone's dialog,
// and the server-placed call binds to that dialog by the Call-ID the server
// answered with, follows it to "Connected" and ends with it when the
// program asks the server to hang up.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "baresip_peer.h"
#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/contact/contact.h"
#include "engine/contact/remote_id.h"
#include "engine/mycalls/ihttp_call_channel.h"
#include "engine/mycalls/my_calls_manager.h"
#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/settings/settings_batch.h"
#include "engine/webquery/javascript_query_result.h"
#include "engine/webquery/remote_call_handler.h"
#include "engine/useraccount/user_account.h"
#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "platform/isecurity.h"
#include "resip/name_addr.h"
#include "settings/settings_manager.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::JsonString;

sipfixture::BaresipPeer::Options Party(const std::string& user, int controlPort = 0) {
  sipfixture::BaresipPeer::Options options;
  options.user = user;
  options.throughRegistrar = true;
  options.controlPort = controlPort;
  options.manualAnswer = controlPort != 0;
  return options;
}

class ServerPlacedCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password><display-name>Alice Example</display-name></user-settings>"
        "<sip-server-settings><proxy>sip:127.0.0.1:" + std::to_string(kamailio_.TcpPort()) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        "<configuration-settings><registration-expires>600</registration-expires><device-id>alice-client"
        "</device-id><call-list-uri>sip:alice@127.0.0.1</call-list-uri></configuration-settings></user-info>";
    server_.SetState(R"({"configuration": {"tickets": ["ACT"], "document": )" + JsonString(document) +
                     R"(}, "cti": {"users": {"alice@127.0.0.1": {"devices": [
                         {"deviceId": "desk-1", "deviceType": "DESKPHONE", "deviceName": "Desk phone",
                          "deviceIcon": "TYPE_1", "control": "127.0.0.1:)" + std::to_string(controlPort_) +
                     R"("}]}}}})");
    {
      mdl::SettingsBatch batch(*settings_, false);
      batch.SetString(L"/server/address", brisol::Utf8ToWide(server_.Url("")));
      batch.SetString(L"/debug/allow-http", L"1");
      batch.SetString(L"/server/user-name", L"alice");
      batch.SetString(L"/server/device-activation-info",
                      mdl::SerializeActivationData({L"alice", L"ACT", brisol::Utf8ToWide(server_.Url("")), L"127.0.0.1"}));
      batch.SetString(L"/general/enable-call-control", L"1");
    }
    engine_->SetCertificateDirectory((dir_.Path() / "certs").wstring());
    mdl::EngineOptions options;
    options.sipPort = static_cast<std::uint16_t>(testsupport::FreeTcpPorts(6));
    engine_->StartWithOptions(options);
    account_ = engine_->CreateUserAccount(nullptr, nullptr, nullptr);
    account_->SignIn();
    ASSERT_TRUE(Pump([&] { return account_->IsSignedIn(); }, 20s)) << kamailio_.Log();
    calls_ = dynamic_cast<mdl::MyCallsManager*>(account_->GetMyCallsManager());
    ASSERT_TRUE(calls_);
    ASSERT_TRUE(Pump([&] {
      return kamailio_.Log().find("on behalf of sip:alice@127.0.0.1 for event dialog") != std::string::npos;
    })) << kamailio_.Log();
  }

  void TearDown() override {
    if (!account_) return;
    account_->SignOut(mdl::SignOutUserLogout);
    Pump([&] { return account_->GetLastEvent()->kind == mdl::UserAccountEvent::SignedOut; });
  }

  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    return testsupport::RunLoopUntil(done, limit);
  }

  std::string Logs() const {
    return desk_.Log() + "\n---- kamailio ----\n" + kamailio_.Log() + "\n---- server ----\n" + server_.Log();
  }

  const int controlPort_ = testsupport::FreeTcpPort();
  testsupport::TempDir dir_;
  boost::shared_ptr<mdl::SettingsManager> settings_ = boost::make_shared<mdl::SettingsManager>(
      mdl::SettingsLocation{dir_.Path() / "config.dat", dir_.Path() / "data"}, mdl::CreateSecurity());
  boost::shared_ptr<mdl::Engine> engine_ = boost::make_shared<mdl::Engine>(settings_);
  sipfixture::KamailioPeer kamailio_;
  testsupport::TempDir serverDir_;
  testsupport::FakeServer server_{serverDir_.Path()};
  sipfixture::BaresipPeer desk_{kamailio_.TcpPort(), sipfixture::KamailioPeer::Password(), Party("alice", controlPort_)};
  sipfixture::BaresipPeer tone_{kamailio_.TcpPort(), sipfixture::KamailioPeer::Password(), Party("tone")};
  boost::shared_ptr<mdl::UserAccount> account_;
  mdl::MyCallsManager* calls_ = nullptr;
};

TEST_F(ServerPlacedCallTest, ThePlacedCallFollowsTheDeskPhonesDialogAndEndsWithIt) {
  const auto contact = std::make_shared<mdl::Contact>(
      mdl::RemoteId(resip::NameAddr(resip::Data("sip:tone@127.0.0.1")), false));
  const mdl::IHttpCallChannel::Ptr call = calls_->CreateHttpChannel(L"tone", contact, L"desktop", L"");
  ASSERT_TRUE(call);
  std::vector<mdl::IHttpCallChannel::CallState> states;
  const auto watch = call->ConnectOnCallStateChanged([&](mdl::IHttpCallChannel::CallState s) { states.push_back(s); });
  int ended = 0;
  const auto endWatch = call->ConnectOnTerminated([&](mdl::ICallControl&, int, int) { ++ended; });
  std::vector<mdl::IHttpCallChannel::Ptr> removed;
  const auto removedWatch =
      calls_->ConnectOnHttpCallRemoved([&](mdl::IHttpCallChannel::Ptr c) { removed.push_back(c); });
  call->InitOutgoing();

  // The desk phone dials through kamailio; tone answers; the server named
  // the call by the desk phone's Call-ID, and that dialog is bound.
  ASSERT_TRUE(Pump([&] { return call->GetRemoteCallChannel() && call->GetStateText() == L"Connected"; }, 20s))
      << brisol::WideToUtf8(call->GetInitialCallId() + L" " + call->GetStateText()) << Logs();
  const mdl::IRemoteCallChannel::Ptr dialog = call->GetRemoteCallChannel();
  EXPECT_EQ(dialog->GetCallId(), call->GetInitialCallId());
  EXPECT_EQ(call->GetCallId(), dialog->GetCallId());
  EXPECT_NE(desk_.Log().find(brisol::WideToUtf8(dialog->GetCallId())), std::string::npos)
      << "not the desk phone's dialog: " << brisol::WideToUtf8(dialog->GetCallId()) << "\n" << desk_.Log();
  EXPECT_EQ(call->GetState(), mdl::ILocalCallChannel::StateConnected);
  EXPECT_FALSE(call->IsIncoming());
  EXPECT_TRUE(call->IsPlacedByClient());
  // One channel for the call: the dialog made no second one.
  EXPECT_EQ(calls_->GetHttpCallCount(), 1u);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), mdl::IHttpCallChannel::Confirmed);
  // The pages' questions about the user's calls go to the account's own
  // handler, which lists the desk phone's call.
  const auto pages = account_->GetRemoteCallHandler();
  ASSERT_TRUE(pages);
  boost::property_tree::wptree query;
  query.put(L"eventType", L"remoteCallAPI");
  query.put(L"requestType", L"Get");
  const mdl::JavascriptQueryResult listed = pages->handleRequest(query);
  EXPECT_EQ(listed.errorCode, 0) << brisol::WideToUtf8(listed.text);
  EXPECT_NE(listed.text.find(dialog->GetCallId()), std::wstring::npos) << brisol::WideToUtf8(listed.text);

  // Hung up through the server: the desk phone leaves, the dialog ends, and
  // the call leaves the list once.
  call->HangupClick();
  ASSERT_TRUE(Pump([&] { return !removed.empty() && calls_->GetRemoteCalls().empty(); }, 20s)) << Logs();
  EXPECT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed.front(), call);
  EXPECT_EQ(calls_->GetHttpCallCount(), 0u);
  EXPECT_EQ(states.back(), mdl::IHttpCallChannel::Terminated);
  EXPECT_GE(ended, 1);
  // The server was asked by the id it answered with.
  bool askedToHangUp = false;
  for (const auto& request : server_.Requests()) {
    askedToHangUp = askedToHangUp || request.path == "/api/call/remote/127.0.0.1/alice/hangup/" +
                                                         brisol::WideToUtf8(dialog->GetCallId());
  }
  EXPECT_TRUE(askedToHangUp) << server_.Log();
}

}  // namespace
