// The user's desk phone under the server's call control, for real: the
// account signs in at kamailio with its configuration from the fake server,
// whose CTI module drives a baresip registered as the user's desk phone and
// reports its calls in the "call" package; the program acts on them through
// the REST call control. Calls go through kamailio to baresip parties.
#include <algorithm>
#include <chrono>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "../../useraccount/test/account_rig.h"
#include "baresip_peer.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/callcontrol/icti_call_control_manager.h"
#include "engine/contact/contact.h"
#include "engine/contact/icontact.h"
#include "engine/cti/cti_call_channel.h"
#include "engine/cti/iadhoc_cti_conf_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/rest/account_service_events.h"
#include "engine/settings/settings_batch.h"
#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "support/free_port.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using testsupport::JsonString;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// alice signed in, her desk phone registered beside her, and the parties
// "tone" and "echo" answering every call.
class DeskPhoneTest : public ::testing::Test, public accounttest::AccountRig {
 protected:
  DeskPhoneTest()
      : notifierPort_(testsupport::FreeTcpPort()),
        controlPort_(testsupport::FreeTcpPort()),
        kamailio_(Routes(notifierPort_)) {}

  static sipfixture::KamailioPeer::Options Routes(int port) {
    sipfixture::KamailioPeer::Options options;
    options.authenticatedRoutes = sipfixture::KamailioPeer::CallStateRoute(port);
    return options;
  }
  static sipfixture::BaresipPeer::Options Party(const std::string& user) {
    sipfixture::BaresipPeer::Options options;
    options.user = user;
    options.throughRegistrar = true;
    return options;
  }

  void SetUp() override {
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password><display-name>Alice Example</display-name></user-settings>"
        "<sip-server-settings><proxy>sip:127.0.0.1:" + std::to_string(kamailio_.TcpPort()) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        "<configuration-settings><registration-expires>600</registration-expires><device-id>alice-client"
        "</device-id></configuration-settings></user-info>";
    server_.SetState(R"({"configuration": {"tickets": ["ACT"], "document": )" + JsonString(document) +
                     R"(}, "cti": {"sip": {"listen": )" + std::to_string(notifierPort_) +
                     R"(}, "users": {"alice@127.0.0.1": {"devices": [
                         {"deviceId": "desk-1", "deviceType": "DESKPHONE", "deviceName": "Desk phone",
                          "deviceIcon": "TYPE_1", "control": "127.0.0.1:)" + std::to_string(controlPort_) + R"("},
                         {"deviceId": "mobile-1", "deviceType": "MOBILE", "deviceName": "Mobile",
                          "address": "sip:mobile@127.0.0.1"}]}}}})");
    {
      mdl::SettingsBatch batch(*settings_, false);
      batch.SetString(L"/server/address", brisol::Utf8ToWide(server_.Url("")));
      batch.SetString(L"/server/user-name", L"alice");
      batch.SetString(L"/server/device-activation-info",
                      mdl::SerializeActivationData({L"alice", L"ACT", brisol::Utf8ToWide(server_.Url("")), L"127.0.0.1"}));
      batch.SetString(L"/general/enable-call-control", L"1");
    }

    mdl::UserAccountParts parts;
    // No local calls: the desk phone takes alice's calls.
    parts.localCallManager = std::make_shared<accounttest::RecordingService>("local calls", notes_);
    account_ = MakeAccount(parts, nullptr, true);
    accountEvents_ = account_->ConnectOnEvent([this](const mdl::UserAccountEventPtr& e) {
      events_.push_back(e->kind);
      if (e->info) events_.push_back(e->info->statusCode);
    });
    account_->SignIn();
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] {
          timers_.Advance(0);
          return account_->IsSignedIn();
        },
        20s))
        << ::testing::PrintToString(events_) << [this] {
             std::string paths;
             for (const auto& r : server_.Requests()) paths += r.method + " " + r.path + "?" + r.query + "\n";
             return paths;
           }() << kamailio_.Log();
    calls_ = account_->GetCTICallManager();
    ASSERT_TRUE(calls_);
    account_->GetCTICallControlManager()->SetSelectedDevice(L"DESKPHONE");
    connections_.emplace_back(calls_->ConnectOnCTICallCreated([this](mdl::ICTICallManager::ChannelPtr c) {
      if (c && c->GetCTICallId() != L"-1") created_.push_back(c);
    }));
    connections_.emplace_back(
        calls_->ConnectOnCTICallTerminated([this](mdl::ICTICallManager::ChannelPtr c) { ended_.push_back(c); }));
    connections_.emplace_back(
        calls_->ConnectOnCTICallUpdated([this](mdl::ICTICallManager::ChannelPtr c) { updated_.push_back(c); }));
    // The subscription is up once the server's first document is in.
    ASSERT_TRUE(Pump([&] { return Count(kamailio_.Log(), "REQ NOTIFY") > 0; })) << kamailio_.Log();
  }

  void TearDown() override {
    if (!account_) return;
    account_->SignOut(mdl::SignOutUserLogout);
    Pump([&] {
      timers_.Advance(0);
      return account_->GetLastEvent()->kind == mdl::UserAccountEvent::SignedOut;
    });
  }

  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    return testsupport::RunLoopUntil(done, limit);
  }
  // The desk phone's call the program sees, once the manager has one
  // whose state text is `text`.
  mdl::ICTICallManager::ChannelPtr AwaitCall(const std::wstring& text) {
    mdl::ICTICallManager::ChannelPtr found;
    Pump([&] {
      for (const auto& call : calls_->GetCTICalls()) {
        if (call->GetCTICallId() != L"-1" && call->GetStateText() == text) found = call;
      }
      return found != nullptr;
    });
    return found;
  }
  // What the desk phone was told to do and what it did, for failure messages.
  std::string Logs() const {
    return desk_.Log() + "\n---- kamailio ----\n" + kamailio_.Log() + "\n---- server ----\n" + server_.Log();
  }

  const int notifierPort_;
  const int controlPort_;
  sipfixture::KamailioPeer kamailio_;
  testsupport::FakeServer server_{dir_.Path()};
  sipfixture::BaresipPeer desk_{kamailio_.TcpPort(), sipfixture::KamailioPeer::Password(), [this] {
                                  auto options = Party("alice");
                                  options.manualAnswer = true;
                                  options.controlPort = controlPort_;
                                  return options;
                                }()};
  sipfixture::BaresipPeer tone_{kamailio_.TcpPort(), sipfixture::KamailioPeer::Password(), Party("tone")};
  sipfixture::BaresipPeer echo_{kamailio_.TcpPort(), sipfixture::KamailioPeer::Password(), Party("echo")};
  std::vector<std::string> notes_;
  boost::shared_ptr<mdl::UserAccount> account_;
  std::vector<int> events_;
  mdl::IUserAccount::EventSignal::Connection accountEvents_;
  mdl::ICTICallManager* calls_ = nullptr;
  std::vector<mdl::ICTICallManager::ChannelPtr> created_;
  std::vector<mdl::ICTICallManager::ChannelPtr> ended_;
  std::vector<mdl::ICTICallManager::ChannelPtr> updated_;
  std::vector<boost::signals2::scoped_connection> connections_;

  // The ringing call of the desk phone the manager keeps (not announced).
  mdl::ICTICallManager::ChannelPtr AwaitRinging() {
    mdl::ICTICallManager::ChannelPtr ringing;
    Pump([&] {
      for (const auto& call : updated_) {
        if (call->IsRinging() && std::find(ended_.begin(), ended_.end(), call) == ended_.end()) ringing = call;
      }
      return ringing != nullptr;
    });
    return ringing;
  }
};

// A call from the desk phone to "tone": placed, held, resumed, given a
// digit and transferred to "echo", each through the call control, each
// seen on the wire and in the channel the reports move.
TEST_F(DeskPhoneTest, ACallPlacedFromTheDeskPhoneIsHeldResumedAndTransferred) {
  // The embedded pages' feed of the account's events, as the engine makes
  // it beside its local web server.
  std::vector<boost::property_tree::wptree> pageEvents;
  const boost::signals2::scoped_connection pages =
      mdl::NotificationCentre::Instance()->Connect([&](const boost::shared_ptr<mdl::NotificationBase>& n) {
        if (n->GetName() != sdk::rest::kJavascriptEvent) return;
        std::wistringstream text(boost::any_cast<std::wstring>(n->GetData()));
        boost::property_tree::wptree event;
        boost::property_tree::read_json(text, event);
        if (event.get<std::wstring>(L"eventType").rfind(L"cti", 0) == 0) pageEvents.push_back(event);
      });
  sdk::rest::AccountServiceEvents feed(*account_);
  feed.ConnectEvents();

  mdl::Contact tone(mdl::RemoteId(L"", L"tone@127.0.0.1", L"Tone", L"", false));
  const auto pending = calls_->CreateCTICallChannel(L"tone@127.0.0.1", tone, L"DESKPHONE", false, false);
  ASSERT_TRUE(pending);
  const boost::posix_time::ptime placed = boost::posix_time::second_clock::local_time();
  pending->MakeCall(L"desk-1");
  const auto call = AwaitCall(L"Connected");
  ASSERT_TRUE(call) << Logs();
  EXPECT_FALSE(calls_->GetCTICallChannel(L"-1")) << "the pending call gave way to the server's";
  EXPECT_FALSE(call->IsIncoming()) << Logs();
  EXPECT_EQ(call->GetContact()->GetNumberOrAddress(), L"tone");
  EXPECT_EQ(call->GetContact()->GetAddress(), L"tone@127.0.0.1");
  EXPECT_EQ(call->GetCTICallInfo().GetSingleDeviceId(), L"desk-1");
  EXPECT_EQ(call->CanHold(), mdl::ICallControl::OperationPending);
  EXPECT_TRUE(call->CanTransfer());
  EXPECT_TRUE(call->CanSendDtmf());
  EXPECT_FALSE(call->CanResume());
  EXPECT_EQ(Count(tone_.Log(), "INVITE sip:tone"), 1u) << tone_.Log();

  // What the desk phone cannot do, the server refuses in its own words.
  std::vector<mdl::callcontrol::OperationResult> parked;
  const auto parking = account_->GetCTICallControlManager()->ConnectOnParkCallStatusChanged(
      [&](mdl::callcontrol::RequestStatus s, const mdl::callcontrol::OperationResult& r) {
        if (s == mdl::callcontrol::RequestStatus::Completed) parked.push_back(r);
      });
  call->ParkClick();
  ASSERT_TRUE(Pump([&] { return !parked.empty(); }));
  EXPECT_EQ(parked[0].httpCode, 501);
  EXPECT_EQ(parked[0].code, L"NOT_SUPPORTED");
  EXPECT_EQ(parked[0].description, L"The desk phone cannot park calls");

  std::vector<std::string> digits;
  const auto dtmf = call->ConnectOnSendDtmfStatus(
      [&](bool ok, int code, const std::wstring&) { digits.push_back((ok ? "ok " : "failed ") + std::to_string(code)); });
  EXPECT_TRUE(call->SendDtmf(5));
  ASSERT_TRUE(Pump([&] { return !digits.empty(); }));
  EXPECT_EQ(digits, std::vector<std::string>{"ok 200"});

  call->HoldClick();
  ASSERT_TRUE(Pump([&] { return call->IsHeld(); })) << Logs();
  EXPECT_EQ(call->GetStateText(), L"On Hold");
  EXPECT_TRUE(call->CanResume());
  EXPECT_EQ(call->CanHold(), mdl::ICallControl::OperationNotPossible);
  EXPECT_TRUE(Pump([&] { return tone_.Log().find("a=sendonly") != std::string::npos; })) << tone_.Log();

  call->UnholdClick();
  // The server's report, not the request's answer: its state token is the
  // one the next request needs.
  ASSERT_TRUE(Pump([&] { return call->GetCTICallInfo().HasStatus(L"ACTIVE"); })) << Logs();
  EXPECT_EQ(call->GetStateText(), L"Connected");
  // The call started when the server says it did: after it was placed
  // (the server counts whole seconds), not later than now.
  ASSERT_FALSE(call->GetStartTime().is_not_a_date_time());
  EXPECT_GE(call->GetStartTime(), placed - boost::posix_time::seconds(1));
  EXPECT_LE(call->GetStartTime(), boost::posix_time::second_clock::local_time());
  EXPECT_LE(call->GetDuration(), boost::posix_time::second_clock::local_time() - placed + boost::posix_time::seconds(1));

  EXPECT_EQ(call->TransferTo(mdl::RemoteId(L"echo", L"", L"", L"", false), false, false, false, false,
                             false),
            mdl::ICallControl::OperationPending);
  ASSERT_TRUE(Pump([&] { return std::find(ended_.begin(), ended_.end(), call) != ended_.end(); })) << Logs();
  // tone was sent on to echo, who took the call.
  EXPECT_NE(tone_.Log().find("REFER"), std::string::npos) << tone_.Log();
  EXPECT_TRUE(Pump([&] { return Count(echo_.Log(), "INVITE sip:echo") > 0; })) << echo_.Log() << tone_.Log();
  EXPECT_TRUE(calls_->GetCTICalls().empty());

  // The pages saw the call come, change and go, each with the server's own
  // record of it.
  std::wstring seen;
  for (const auto& e : pageEvents) {
    seen += e.get<std::wstring>(L"eventType") + L" " + e.get<std::wstring>(L"call.callId", e.get<std::wstring>(L"callId", L"")) +
            L" " + e.get<std::wstring>(L"call.status", L"") + L"\n";
  }
  const std::wstring id = call->GetCTICallId();
  const auto told = [&](const std::wstring& line) { return seen.find(line) != std::wstring::npos; };
  // Created with the server's first report of it: still "INITIATED" when
  // the server reported the call before the far end answered.
  EXPECT_TRUE(told(L"ctiCallCreated " + id + L" ")) << brisol::WideToUtf8(seen);
  EXPECT_TRUE(told(L" " + id + L" ACTIVE\n")) << brisol::WideToUtf8(seen);
  EXPECT_TRUE(told(L"ctiCallUpdated " + id + L" HELD\n")) << brisol::WideToUtf8(seen);
  ASSERT_FALSE(pageEvents.empty());
  EXPECT_EQ(pageEvents.back().get<std::wstring>(L"eventType"), L"ctiCallTerminated");
  EXPECT_EQ(pageEvents.back().get<std::wstring>(L"callId"), id);
}


// Calls to alice ring on her desk phone: one is refused there, the next is
// answered there through the call control and moved to her mobile through
// the remote call control.
TEST_F(DeskPhoneTest, ACallToTheDeskPhoneIsAnsweredAndMovedAnotherHungUp) {
  auto callerOptions = Party("carol");
  callerOptions.dial = "sip:alice@127.0.0.1";
  auto carol = std::make_unique<sipfixture::BaresipPeer>(kamailio_.TcpPort(), sipfixture::KamailioPeer::Password(),
                                                         callerOptions);
  const auto refused = AwaitRinging();
  ASSERT_TRUE(refused) << Logs();
  refused->HangupClick();
  ASSERT_TRUE(Pump([&] { return std::find(ended_.begin(), ended_.end(), refused) != ended_.end(); })) << Logs();
  // The desk phone's refusal and the program's 480 (it takes no calls
  // here) end the forked call; carol hears the one the proxy chose.
  EXPECT_TRUE(Pump([&] {
    const std::string log = carol->Log();
    return log.find("SIP/2.0 480") != std::string::npos || log.find("SIP/2.0 486") != std::string::npos ||
           log.find("SIP/2.0 603") != std::string::npos;
  })) << carol->Log();
  carol.reset();

  sipfixture::BaresipPeer mobile{kamailio_.TcpPort(), sipfixture::KamailioPeer::Password(), Party("mobile")};
  callerOptions.user = "dave";
  sipfixture::BaresipPeer dave{kamailio_.TcpPort(), sipfixture::KamailioPeer::Password(), callerOptions};
  const auto ringing = AwaitRinging();
  ASSERT_TRUE(ringing) << Logs();
  EXPECT_EQ(ringing->GetStateText(), L"Ringing");
  EXPECT_TRUE(ringing->IsIncoming());
  EXPECT_EQ(ringing->GetContact()->GetAddress(), L"dave@127.0.0.1");
  EXPECT_EQ(ringing->GetAnswerDeviceIds(), (std::vector<std::wstring>{L"alice-client", L"desk-1"}));
  EXPECT_TRUE(created_.empty()) << "a ringing call is not announced";

  ringing->AnswerClickWithText(L"desk-1");
  ASSERT_TRUE(Pump([&] { return !created_.empty(); })) << Logs();
  EXPECT_EQ(created_.front(), ringing);
  EXPECT_EQ(ringing->GetStateText(), L"Connected");
  EXPECT_TRUE(Pump([&] { return dave.Log().find("SIP/2.0 200 OK") != std::string::npos; })) << dave.Log();

  // The remote call control lists alice's devices and moves the call.
  mdl::callcontrol::ICallControlManager& remote = *account_->GetCallControlManager();
  std::vector<mdl::callcontrol::RequestStatus> listed, moved;
  const auto listing = remote.ConnectOnQueryDevicesStatusChanged(
      [&](mdl::callcontrol::RequestStatus s, const mdl::callcontrol::OperationResult&) { listed.push_back(s); });
  const std::wstring server = brisol::Utf8ToWide(server_.Url(""));
  remote.QueryDevices(server, L"127.0.0.1", L"alice", L"");
  ASSERT_TRUE(Pump([&] { return listed.size() == 2; }));
  ASSERT_EQ(remote.GetRegisteredDevices().size(), 2u);
  EXPECT_EQ(remote.GetRegisteredDevices()[1].id, L"mobile-1");
  EXPECT_EQ(remote.GetRegisteredDevices()[1].deviceType, L"mobile");
  const auto moving = remote.ConnectOnMoveCallStatusChanged(
      [&](mdl::callcontrol::RequestStatus s, const mdl::callcontrol::OperationResult&) { moved.push_back(s); });
  remote.MoveCall(server, L"127.0.0.1", L"alice", L"", ringing->GetCTICallId(), remote.GetRegisteredDevices()[1]);
  ASSERT_TRUE(Pump([&] { return std::find(ended_.begin(), ended_.end(), ringing) != ended_.end(); })) << Logs();
  EXPECT_EQ(moved.back(), mdl::callcontrol::RequestStatus::Completed);
  EXPECT_TRUE(Pump([&] { return Count(mobile.Log(), "INVITE sip:mobile") > 0; })) << mobile.Log();
  EXPECT_NE(dave.Log().find("REFER"), std::string::npos) << dave.Log();

  // The CTI device list has the same devices, this client first.
  bool fetched = false;
  const auto fetch = account_->GetCTIDeviceInfoManager()->ConnectOnDeviceInfoFetchStatus([&](bool ok) { fetched = ok; });
  account_->GetCTIDeviceInfoManager()->FetchDeviceInfoList();
  ASSERT_TRUE(Pump([&] { return fetched; }));
  const auto list = account_->GetCTIDeviceInfoManager()->GetCTIDeviceInfoList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->deviceId, L"alice-client");
  EXPECT_EQ(list[1]->deviceName, L"Desk phone");
}

// Two calls of the desk phone become one conference, a party is taken out
// of it, and hanging up the conference ends its last leg.
TEST_F(DeskPhoneTest, TheAdHocConferenceAddsAndRemovesParties) {
  const auto conference = calls_->GetAdHocCTIConfChannel();
  std::vector<std::string> changes;
  int conferences = 0, ends = 0;
  const auto c1 = conference->ConnectOnCreated([&](auto) { ++conferences; });
  const auto c2 = conference->ConnectOnCTITerminated([&](auto) { ++ends; });
  const auto c3 = conference->ConnectOnCTIParticipantsUpdated(
      [&](auto, const auto& added, const auto& removed, const auto&) {
        changes.push_back(std::to_string(added.size()) + " added, " + std::to_string(removed.size()) + " removed");
      });
  std::vector<mdl::ICTICallManager::ChannelPtr> legs;
  for (const wchar_t* party : {L"tone@127.0.0.1", L"echo@127.0.0.1"}) {
    mdl::Contact contact(mdl::RemoteId(L"", party, L"", L"", false));
    calls_->CreateCTICallChannel(party, contact, L"DESKPHONE", false, false)->MakeCall(L"desk-1");
    ASSERT_TRUE(Pump([&] {
      for (const auto& call : calls_->GetCTICalls()) {
        if (call->GetCTICallId() != L"-1" && call->GetContact()->GetAddress() == party &&
            call->GetStateText() == L"Connected") {
          legs.push_back(call);
          return true;
        }
      }
      return false;
    })) << Logs();
  }
  EXPECT_TRUE(legs[0]->CanAddToConference());

  // The first call starts the conference, the second joins it.
  std::vector<long> answers;
  const auto added = legs[0]->ConnectOnAddToConferenceResult(
      [&](mdl::ILocalCallChannel::Ptr, long code) { answers.push_back(code); });
  conference->AddCallToConference(legs[0]);
  ASSERT_TRUE(Pump([&] { return conferences == 1 && !answers.empty(); })) << Logs();
  EXPECT_EQ(answers, std::vector<long>{200});
  conference->AddCallToConference(legs[1]);
  ASSERT_TRUE(Pump([&] { return conference->GetCTIParticipantCount() == 3; })) << Logs();
  EXPECT_TRUE(calls_->GetCTICalls().empty()) << "the legs are the conference's now";

  std::wstring echoId;
  for (const auto& party : conference->GetCTIParticipants()) {
    if (party.partyId == L"echo@127.0.0.1") echoId = party.id;
  }
  ASSERT_FALSE(echoId.empty());
  conference->RemoveParticipant(echoId);
  ASSERT_TRUE(Pump([&] { return conference->GetCTIParticipantCount() == 2; })) << Logs();
  EXPECT_EQ(changes.back(), "0 added, 1 removed");
  EXPECT_TRUE(Pump([&] { return echo_.Log().find("BYE sip:echo") != std::string::npos; })) << echo_.Log();

  conference->Disconnect(false);
  ASSERT_TRUE(Pump([&] { return ends > 0; })) << Logs();
  EXPECT_FALSE(conference->GetHostChannel()) << Logs();
  EXPECT_TRUE(Pump([&] { return tone_.Log().find("BYE sip:tone") != std::string::npos; })) << tone_.Log();
}

}  // namespace
