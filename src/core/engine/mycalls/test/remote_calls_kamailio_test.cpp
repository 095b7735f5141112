// The user's calls on another device, for real: alice signs in at kamailio
// (her configuration from the fake server names her own address as the
// call list), her "mobile" is a baresip registered as alice too, and bob is
// a sipp that calls alice. kamailio publishes the call's dialog state, the
// account's my-calls manager shows it as a remote call, and a pick-up
// places an INVITE with Replaces to bob, which sipp (unlike baresip)
// honours; bob then leaves the replaced dialog and the remote call ends.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "baresip_peer.h"
#include "brisolutils/text_conversions.h"
#include "child_process.h"
#include "engine/activation/activation_data.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/contact/icontact.h"
#include "engine/contact/remote_id.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/settings/settings_batch.h"
#include "engine/useraccount/user_account.h"
#include "media_harness.h"
#include "platform/isecurity.h"
#include "settings/settings_manager.h"
#include "sonvex/engine_control.h"
#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "sipp_peer.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "voice_test_fixture.h"

namespace {

using namespace std::chrono_literals;
using testsupport::JsonString;

// Requests to a contact address with a port (a device's, as a pick-up
// calls one) go there, their dialog state published like any call's; a
// user's address goes through the location table.
sipfixture::KamailioPeer::Options ContactRoutes() {
  sipfixture::KamailioPeer::Options options;
  options.authenticatedRoutes =
      "    if (is_method(\"INVITE\") && $ru =~ \"@[^:;>]+:[0-9]+\" && !(uri == myself)) "
      "{ setflag(4); record_route(); t_relay(); exit; }";
  return options;
}

class RemoteCallsTest : public ::testing::Test {
 protected:
  RemoteCallsTest() : kamailio_(ContactRoutes()) {}

  void SetUp() override {
    sipfixture::BaresipPeer::Options mobile;
    mobile.user = "alice";
    mobile.throughRegistrar = true;
    mobile_ = std::make_unique<sipfixture::BaresipPeer>(kamailio_.TcpPort(), kamailio_.Password(), mobile);

    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password><display-name>Alice Example</display-name></user-settings>"
        "<sip-server-settings><proxy>sip:127.0.0.1:" + std::to_string(kamailio_.TcpPort()) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        "<configuration-settings><registration-expires>600</registration-expires>"
        "<call-list-uri>sip:alice@127.0.0.1</call-list-uri></configuration-settings></user-info>";
    server_.SetState(R"({"configuration": {"tickets": ["ACT"], "document": )" + JsonString(document) + "}}");
    {
      mdl::SettingsBatch batch(*settings_, false);
      batch.SetString(L"/server/address", brisol::Utf8ToWide(server_.Url("")));
      batch.SetString(L"/debug/allow-http", L"1");
      batch.SetString(L"/server/user-name", L"alice");
      batch.SetString(L"/server/device-activation-info",
                      mdl::SerializeActivationData({L"alice", L"ACT", brisol::Utf8ToWide(server_.Url("")), L"127.0.0.1"}));
    }
    // The calls here carry a tone on the test's own voice engine.
    voice_ = vctest::MakeEngine({"pcmu/8000", "pcma/8000", "telephone-event/8000"});
    voice_->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(440, 0.3));
    engine_->SetCertificateDirectory((dir_.Path() / "certs").wstring());
    mdl::EngineOptions options;
    options.sipPort = static_cast<std::uint16_t>(testsupport::FreeTcpPorts(6));
    options.voiceEngine = [this] { return voice_; };
    engine_->StartWithOptions(options);
    account_ = engine_->CreateUserAccount(nullptr, nullptr, nullptr);
    account_->SignIn();
    ASSERT_TRUE(Pump([&] { return account_->IsSignedIn(); }, 20s)) << kamailio_.Log();
    calls_ = account_->GetMyCallsManager();
    ASSERT_TRUE(calls_);
    created_ = calls_->ConnectRemoteCallCreated([this](mdl::IRemoteCallChannel::Ptr c) { seen_.push_back("created"); });
    ended_ = calls_->ConnectRemoteCallTerminated([this](mdl::IRemoteCallChannel::Ptr c) {
      seen_.push_back("ended");
      // The ended call has left the list before it is told.
      const auto& now = calls_->GetRemoteCalls();
      EXPECT_EQ(std::find(now.begin(), now.end(), c), now.end());
    });
    // The subscription is up once the presence server sent its first NOTIFY.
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

  // What the manager shows, for failure messages.
  std::string Shown() const {
    std::string text = std::to_string(calls_->GetRemoteCalls().size()) + " calls:";
    for (const auto& call : calls_->GetRemoteCalls()) {
      mdl::RemoteId from, to;
      call->GetFromIdentity(from);
      call->GetToIdentity(to);
      text += " [" + brisol::WideToUtf8(call->GetCallId() + L" " + from.GetAddress() + L" -> " + to.GetAddress() +
                                        L" " + call->GetStateText()) +
              (call->CanPickUp() ? " pick-up" : "") + (call->IsLocalCall() ? " local" : "") + "]";
    }
    return text + "\n";
  }

  mdl::IRemoteCallChannel::Ptr OnlyCall() const {
    const auto& calls = calls_->GetRemoteCalls();
    return calls.size() == 1 ? calls.front() : nullptr;
  }

  testsupport::TempDir dir_;
  boost::shared_ptr<mdl::SettingsManager> settings_ = boost::make_shared<mdl::SettingsManager>(
      mdl::SettingsLocation{dir_.Path() / "config.dat", dir_.Path() / "data"}, mdl::CreateSecurity());
  std::shared_ptr<mdl::VoiceEngine> voice_;
  boost::shared_ptr<mdl::Engine> engine_ = boost::make_shared<mdl::Engine>(settings_);
  sipfixture::KamailioPeer kamailio_;
  testsupport::TempDir serverDir_;
  testsupport::FakeServer server_{serverDir_.Path()};
  std::unique_ptr<sipfixture::BaresipPeer> mobile_;
  boost::shared_ptr<mdl::UserAccount> account_;
  mdl::IMyCallsManager* calls_ = nullptr;
  std::vector<std::string> seen_;
  mdl::IMyCallsManager::RemoteCallSignal::Connection created_;
  mdl::IMyCallsManager::RemoteCallSignal::Connection ended_;
};

TEST_F(RemoteCallsTest, ACallOnTheMobileIsShownAndPickedUpHere) {
  // bob calls alice on her mobile alone: a call to her address would ring
  // here too, and kamailio tells the tags of a call's first early fork only.
  sipfixture::SippPeer bob("uac_call_picked_up.xml",
                           {"-s", "alice", "-key", "device_port", std::to_string(mobile_->Port()), "-oocsf",
                            (sipfixture::FixturesDir() / "sipp" / "uas_replaces_answer.xml").string(),
                            "127.0.0.1:" + std::to_string(kamailio_.TcpPort())});
  // bob's call is answered by the mobile: a running remote call of alice's
  // with bob calling.
  ASSERT_TRUE(Pump([&] {
    const auto call = OnlyCall();
    // Until the mobile answered, the call rang here too (kamailio forks).
    return call && call->GetStateText() == L"Connected" && call->CanPickUp() && !call->IsLocalCall();
  }))
      << Shown() << kamailio_.Log() << bob.Messages() << mobile_->Log();
  const mdl::IRemoteCallChannel::Ptr call = OnlyCall();
  mdl::RemoteId caller;
  ASSERT_TRUE(call->GetFromIdentity(caller));
  EXPECT_NE(caller.GetAddress().find(L"4711@127.0.0.1"), std::wstring::npos) << caller.GetAddress();
  EXPECT_FALSE(call->IsLocalCall());
  EXPECT_FALSE(call->IsPickupEarlyOnly());

  mdl::ILocalCallManager* local = account_->GetLocalCallManager();
  ASSERT_TRUE(local);
  call->PickUp();
  ASSERT_TRUE(Pump([&] {
    for (const auto& channel : local->GetChannels()) {
      if (channel->GetState() == mdl::ILocalCallChannel::StateConnected) return true;
    }
    return false;
  }))
      << bob.Messages() << kamailio_.Log();
  // The INVITE names bob's dialog with the mobile: bob's own tag as to-tag.
  const std::string trace = bob.Messages();
  const std::string bobTag = sipfixture::TagIn(trace, "INVITE ", "From:");
  const std::string mobileTag = sipfixture::TagIn(trace, "SIP/2.0 200", "To:");
  ASSERT_FALSE(bobTag.empty()) << trace;
  const std::size_t replaces = trace.find("\nReplaces: ");
  ASSERT_NE(replaces, std::string::npos) << trace;
  const std::string header = trace.substr(replaces + 1, trace.find_first_of("\r\n", replaces + 1) - replaces - 1);
  EXPECT_NE(header.find("to-tag=" + bobTag), std::string::npos) << header;
  EXPECT_NE(header.find("from-tag=" + mobileTag), std::string::npos) << header;
  EXPECT_EQ(header.find("early-only"), std::string::npos) << header;
  // The INVITE went to bob's contact; the call here is with bob, by the
  // address the dialog named.
  const std::vector<mdl::ILocalCallChannel::Ptr> channels = local->GetChannels();
  const auto picked = std::find_if(channels.begin(), channels.end(), [](const auto& channel) {
    return channel->GetState() == mdl::ILocalCallChannel::StateConnected;
  });
  ASSERT_NE(picked, channels.end());
  EXPECT_EQ((*picked)->GetContact()->GetAddress(), caller.GetAddress());

  // bob leaves the replaced dialog: the mobile's call ends. The call here
  // runs on until it is hung up, shown as this client's own.
  const std::wstring mobileCall = call->GetCallId();
  ASSERT_TRUE(Pump([&] {
    for (const auto& shown : calls_->GetRemoteCalls()) {
      if (shown->GetCallId() == mobileCall) return false;
    }
    return true;
  }, 20s)) << Shown() << kamailio_.Log();
  ASSERT_TRUE(Pump([&] { return OnlyCall() && OnlyCall()->IsLocalCall(); })) << Shown();
  for (const auto& channel : local->GetChannels()) channel->HangupClick();
  EXPECT_TRUE(Pump([&] { return local->GetChannelCount() == 0 && calls_->GetRemoteCalls().empty(); })) << Shown();
  EXPECT_TRUE(Pump([&] { return !bob.Running(); }, 20s));
  EXPECT_TRUE(bob.Passed()) << bob.Messages() << bob.Errors();
  EXPECT_EQ(seen_.front(), "created");
  EXPECT_EQ(seen_.back(), "ended");
}

}  // namespace
