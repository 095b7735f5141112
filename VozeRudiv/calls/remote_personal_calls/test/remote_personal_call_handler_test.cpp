// The notice of a call on another of the user's devices, with the real
// remote call channel built from the dialogs the test writes.
#include "calls/remote_personal_calls/remote_personal_call_handler.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "engine/call/icall_media_source.h"
#include "engine/cti/cti_device_info_manager.h"
#include "engine/cti/test/cti_rig.h"
#include "engine/mycalls/remote_call_channel.h"
#include "engine/remote_settings/remote_settings.h"
#include "http/test/fake_account.h"
#include "resip/name_addr.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/glib_loop.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

using mdl::DialogInfo;

struct PersonalCalls : doubles::LocalCallManagerDouble {
  mdl::ILocalCallChannel::Ptr CreateOutgoing(const mdl::OutgoingCallRequest& request) override {
    requests.push_back(request);
    return {};
  }
  std::vector<mdl::OutgoingCallRequest> requests;
};

struct PersonalCallsAccount : httptest::FakeAccount {
  using httptest::FakeAccount::FakeAccount;
  mdl::ILocalCallManager* GetLocalCallManager() override { return &calls; }
  PersonalCalls calls;
};

resip::Uri SipUri(const std::string& text) { return resip::Uri(resip::Data(text)); }

// Ann talks to bob on the device of answer-place type `aptype`.
DialogInfo Dialog(const std::wstring& aptype, DialogInfo::State state = DialogInfo::confirmed) {
  DialogInfo dialog(L"d1");
  dialog.callId = L"call-1";
  dialog.localTag = L"ann-tag";
  dialog.remoteTag = L"bob-tag";
  dialog.state = state;
  dialog.local.identity = SipUri("sip:ann@example.org");
  dialog.local.target = SipUri("sip:ann@10.0.0.1:5060");
  if (!aptype.empty()) dialog.local.targetParameters[L"aptype"] = aptype;
  dialog.remote.identity = SipUri("sip:bob@example.org");
  dialog.remote.target = SipUri("sip:bob@10.0.0.2:5060");
  return dialog;
}

// ann's configuration, her desk phone labelled `deskLabel`.
boost::shared_ptr<mdl::RemoteSettings> DeskSettings(const std::string& deskLabel) {
  return boost::make_shared<mdl::RemoteSettings>(
      R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id>)"
      R"(<answerplaces><answerplace type="DESKPHONE" label=")" + deskLabel + R"(" uri="sip:desk@example.org"/>)"
      R"(</answerplaces>)"
      R"(</user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>)");
}

class RemotePersonalCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = DeskSettings("Desk phone");
    account_.remoteSettings = settings_;
    account_.addressOfRecord = resip::NameAddr(resip::Data("<sip:ann@example.org>"));
  }
  void TearDown() override { mdl::LiveAidManager::Get().DropAdopted(); }

  boost::shared_ptr<mdl::RemoteCallChannel> Offer(const DialogInfo& dialog) {
    auto call = boost::make_shared<mdl::RemoteCallChannel>(account_, dialog);
    myCalls_.calls.push_back(call);
    myCalls_.created(call);
    return call;
  }

  boost::shared_ptr<mdl::RemoteSettings> settings_;
  httptest::FakeSettings store_;
  httptest::FakeEngine engine_{nullptr};
  PersonalCallsAccount account_{engine_, store_};
  doubles::MyCallsManagerDouble myCalls_;
};

TEST_F(RemotePersonalCallsTest, TheNoticeNamesTheDeviceAndOffersTheMoveWhileTheCallIsUp) {
  struct Case {
    const char* name;
    std::wstring aptype;
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {"a configured answer place", L"DESKPHONE", L"You are currently speaking on your Desk phone"},
      {"the user's mobile", L"mobile_voip", L"You are currently speaking on your Mobile"},
  };
  for (const Case& c : cases) {
    auto handler = std::make_unique<gui::RemotePersonalCallHandler>(myCalls_, [this] { return settings_.get(); });
    const auto call = Offer(Dialog(c.aptype));
    const gui::RemotePersonalCallItem* item = handler->FindItem(call);
    ASSERT_NE(item, nullptr) << c.name;
    const mdl::LiveAidItem& notice = item->GetNotice();
    EXPECT_TRUE(notice.IsShown()) << c.name;
    ASSERT_EQ(notice.GetMembers().size(), 2u) << c.name;
    EXPECT_EQ(notice.GetMembers()[0]->GetText(), c.text) << c.name;
    EXPECT_EQ(notice.GetMembers()[1]->GetText(), L"Move here") << c.name;
    EXPECT_EQ(notice.GetMembers()[1]->GetToolTip(), L"Move call here") << c.name;

    notice.FindMember(L"Move here")->Click();
    ASSERT_EQ(account_.calls.requests.size(), 1u) << c.name;
    ASSERT_TRUE(account_.calls.requests.front().replaces) << c.name;
    EXPECT_EQ(account_.calls.requests.front().replaces->toTag, "bob-tag") << c.name;
    EXPECT_FALSE(account_.calls.requests.front().replaces->earlyOnly) << c.name;

    myCalls_.calls.clear();
    myCalls_.terminated(call);
    EXPECT_EQ(handler->FindItem(call), nullptr) << c.name;
    EXPECT_TRUE(mdl::LiveAidManager::Get().GetShown().empty()) << c.name << ": the notice goes with the call";
    account_.calls.requests.clear();
  }
}

TEST_F(RemotePersonalCallsTest, NoNoticeWhileTheCallRingsOrForAnotherPersonsCall) {
  auto handler = std::make_unique<gui::RemotePersonalCallHandler>(myCalls_, [this] { return settings_.get(); });
  const auto call = Offer(Dialog(L"DESKPHONE", DialogInfo::early));
  ASSERT_NE(handler->FindItem(call), nullptr);
  EXPECT_FALSE(handler->FindItem(call)->GetNotice().IsShown()) << "a ringing call is picked up from its row";
  call->UpdateDialog(Dialog(L"DESKPHONE", DialogInfo::confirmed));
  EXPECT_TRUE(handler->FindItem(call)->GetNotice().IsShown()) << "answered on the desk phone";

  const auto colleague = Offer(Dialog(L""));
  EXPECT_FALSE(handler->FindItem(colleague)->GetNotice().IsShown()) << "not one of the user's places";
  EXPECT_EQ(handler->FindItem(colleague)->GetSpeakingOnText(), L"You are currently speaking on another device");
}

TEST_F(RemotePersonalCallsTest, CallsUpBeforeTheHandlerGetTheirNotice) {
  const auto call = Offer(Dialog(L"DESKPHONE"));
  auto handler = std::make_unique<gui::RemotePersonalCallHandler>(myCalls_, [this] { return settings_.get(); });
  ASSERT_NE(handler->FindItem(call), nullptr);
  EXPECT_TRUE(handler->FindItem(call)->GetNotice().IsShown());
  handler.reset();
  EXPECT_TRUE(mdl::LiveAidManager::Get().GetShown().empty()) << "the notices go with the handler";
}

// The account takes a new configuration on each sign-in (after the server
// or the network was lost) while a call on another device lasts: the
// call's notice names the device as the configuration in force says, never
// from the one it began with, which the account let go (the program read
// freed memory there and crashed).
TEST_F(RemotePersonalCallsTest, ANoticeReadsTheConfigurationTheAccountHoldsNow) {
  struct Case {
    const char* name;
    // The first configuration outlives its replacement elsewhere.
    bool firstStillHeld;
  };
  const std::vector<Case> cases = {{"the first one still held", true}, {"the first one let go", false}};
  for (const Case& c : cases) {
    settings_ = DeskSettings("Desk phone");
    account_.remoteSettings = settings_;
    auto handler = std::make_unique<gui::RemotePersonalCallHandler>(myCalls_, [this] { return settings_.get(); });
    const auto call = Offer(Dialog(L"DESKPHONE"));
    ASSERT_NE(handler->FindItem(call), nullptr) << c.name;
    boost::shared_ptr<mdl::RemoteSettings> first = settings_;
    settings_ = DeskSettings("Office phone");
    account_.remoteSettings = settings_;
    if (!c.firstStillHeld) first.reset();

    call->UpdateDialog(Dialog(L"DESKPHONE"));
    const gui::RemotePersonalCallItem* item = handler->FindItem(call);
    ASSERT_NE(item, nullptr) << c.name;
    ASSERT_FALSE(item->GetNotice().GetMembers().empty()) << c.name;
    EXPECT_EQ(item->GetNotice().GetMembers()[0]->GetText(), L"You are currently speaking on your Office phone")
        << c.name;
    handler.reset();
    myCalls_.calls.clear();
    mdl::LiveAidManager::Get().DropAdopted();
  }
}

// The server reports the call again, saying nothing new, between the click
// on "Move here" and its action (which runs once the link's own handler is
// left): the notice stays as it is, and the click is taken, once.
TEST_F(RemotePersonalCallsTest, AClickOnMoveHereOutlivesAReportThatChangesNothing) {
  auto handler = std::make_unique<gui::RemotePersonalCallHandler>(myCalls_, [this] { return settings_.get(); });
  const auto call = Offer(Dialog(L"DESKPHONE"));
  const gui::RemotePersonalCallItem* item = handler->FindItem(call);
  ASSERT_NE(item, nullptr);
  item->GetNotice().FindMember(L"Move here")->OnClick();
  call->UpdateDialog(Dialog(L"DESKPHONE"));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !account_.calls.requests.empty(); }))
      << "the click went with a notice laid out anew";
  EXPECT_EQ(account_.calls.requests.size(), 1u);
  handler.reset();
  myCalls_.calls.clear();
}

// The user's devices as the server lists them: the desk phone and this
// program's own, chosen for call control.
void ListDevicesWithOwnChosen(ctitest::Rig& rig, mdl::CTIDeviceInfoManager& devices) {
  rig.server.Script("GET", "/api/device/info/v1/shortlist/*",
                    testsupport::FakeAnswer(200).Json(R"([
      {"deviceId": "desk-1", "deviceType": "DESKPHONE", "deviceName": "Desk phone"},
      {"deviceId": "own-1", "deviceType": "VOZERUDIV", "deviceName": "My Vozerudiv"}])"));
  devices.FetchDeviceInfoList();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return devices.GetCTIDeviceInfoList().size() >= 2; }));
  mdl::CTIDeviceInfo own;
  ASSERT_TRUE(devices.GetCTIDeviceInfoByDeviceId(L"own-1", own));
  devices.SetSelectedDeviceInfo(own);
}

// A call the server controls, talking on the desk phone while call control
// is off here: its notice names the desk phone and moves the call to this
// program's device; it keeps one notice while it is held and loses it when
// it ends.
TEST(RemotePersonalCtiCalls, ACallOnTheDeskPhoneIsMovedHere) {
  ctitest::Rig rig;
  mdl::CTIDeviceInfoManager devices(rig.account, rig.timers);
  ListDevicesWithOwnChosen(rig, devices);
  if (HasFatalFailure()) return;
  doubles::MyCallsManagerDouble myCalls;
  gui::RemotePersonalCallHandler handler(myCalls, [] { return nullptr; }, &rig.manager, &devices);

  rig.Report({ctitest::Call("c1", "RINGING", ctitest::kOnDesk)});
  const auto call = rig.manager.GetCTICallChannel(L"c1");
  ASSERT_TRUE(call);
  EXPECT_EQ(handler.FindItem(call), nullptr) << "a ringing call has its own notices";
  rig.Report({ctitest::Call("c1", "ACTIVE", ctitest::kOnDesk)});
  const gui::RemotePersonalCallItem* item = handler.FindItem(call);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->GetNotice().IsShown());
  EXPECT_EQ(item->GetNotice().GetMembers()[0]->GetText(), L"You are currently speaking on your Desk phone");
  item->GetNotice().FindMember(L"Move here")->Click();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    for (const auto& r : rig.server.Requests()) {
      if (r.path.find("/move/example.org/alice/c1/own-1") != std::string::npos) return true;
    }
    return false;
  }));

  // A click, then a report that changes nothing the notice says before
  // the click's action runs: the click is taken all the same.
  const auto moves = [&] {
    std::size_t n = 0;
    for (const auto& r : rig.server.Requests()) n += r.path.find("/move/example.org/alice/c1/own-1") != std::string::npos;
    return n;
  };
  item->GetNotice().FindMember(L"Move here")->OnClick();
  rig.Report({ctitest::Call("c1", "ACTIVE", ctitest::kOnDesk)});
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return moves() == 2; })) << "the click went with the old notice";

  rig.Report({ctitest::Call("c1", "HELD", ctitest::kOnDesk)});
  EXPECT_EQ(handler.FindItem(call), item) << "one notice for the call";
  rig.Report({ctitest::Call("c1", "TERMINATED", ctitest::kOnDesk)}, true);
  EXPECT_EQ(handler.FindItem(call), nullptr);
}

// The server refuses the move (409): the notice says so beside "Move here",
// which stays for another try; the next click takes the text away at the
// call's next report.
TEST(RemotePersonalCtiCalls, AMoveTheServerRefusesIsToldInTheNotice) {
  ctitest::Rig rig;
  rig.server.Script("POST", "/api/call/control/v1/move/*",
                    {testsupport::FakeAnswer(409).Json(
                         R"({"validationResult": {"deviceId": {"code": "NOT_REACHABLE"}}})"),
                     testsupport::FakeAnswer(200)});
  mdl::CTIDeviceInfoManager devices(rig.account, rig.timers);
  ListDevicesWithOwnChosen(rig, devices);
  if (HasFatalFailure()) return;
  doubles::MyCallsManagerDouble myCalls;
  gui::RemotePersonalCallHandler handler(myCalls, [] { return nullptr; }, &rig.manager, &devices);
  rig.Report({ctitest::Call("c1", "ACTIVE", ctitest::kOnDesk)});
  const auto call = rig.manager.GetCTICallChannel(L"c1");
  ASSERT_TRUE(call);
  const gui::RemotePersonalCallItem* item = handler.FindItem(call);
  ASSERT_NE(item, nullptr);
  const std::wstring speaking = L"You are currently speaking on your Desk phone";
  EXPECT_EQ(item->GetNotice().GetText(), speaking + L"[Move here]");
  item->GetNotice().FindMember(L"Move here")->Click();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    return item->GetNotice().GetText().find(L"The call could not be moved here.") != std::wstring::npos;
  })) << brisol::WideToUtf8(item->GetNotice().GetText());
  EXPECT_TRUE(item->GetNotice().IsShown());
  ASSERT_NE(item->GetNotice().FindMember(L"Move here"), nullptr) << "another try";

  item->GetNotice().FindMember(L"Move here")->Click();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return rig.control->GetMoveCallStatus() !=
                                                     mdl::callcontrol::RequestStatus::Pending; }));
  rig.Report({ctitest::Call("c1", "HELD", ctitest::kOnDesk)});
  EXPECT_EQ(item->GetNotice().GetText(), speaking + L"[Move here]");
}

// The server reports the desk phone's call through its call control and
// through the dialog list, by the call's id or by the party: the call has
// one "Move here", the call control's (the server's own move), whether
// this handler makes that notice (call control off) or the call's row does
// (on, the handler makes none); the dialog's comes back when the server's
// call ends first, and a call the server does not know keeps the dialog's.
TEST_F(RemotePersonalCallsTest, ACallTheServerControlsHasOneNoticeItsCallControls) {
  struct Case {
    const char* name;
    bool ctiNotices;
    std::wstring callId;
    std::string party;
    // The server lists no device (its list failed): the list holds this
    // program's own alone, and the call's row offers no move of the
    // server's (there is no other device to come from).
    bool oneDevice = false;
  };
  const std::vector<Case> cases = {
      {"call control off, the dialog names the server's call", true, L"c1", "sip:bob@example.org"},
      {"call control off, the same party", true, L"call-9", "sip:carol@example.org"},
      {"call control on, the dialog names the server's call", false, L"c1", "sip:bob@example.org"},
      {"call control on, the same party", false, L"call-9", "sip:Carol@example.org"},
      {"call control on, no device listed but this program's", false, L"c1", "sip:bob@example.org", true},
  };
  const auto moveHereNotices = [] {
    std::size_t n = 0;
    for (const mdl::LiveAidItem* notice : mdl::LiveAidManager::Get().GetShown())
      n += notice->FindMember(L"Move here") != nullptr ? 1 : 0;
    return n;
  };
  for (const Case& c : cases) {
    ctitest::Rig rig;
    mdl::CTIDeviceInfoManager devices(rig.account, rig.timers);
    if (c.oneDevice) {
      rig.server.Script("GET", "/api/device/info/v1/shortlist/*", testsupport::FakeAnswer(503));
      devices.FetchDeviceInfoList();
      ASSERT_TRUE(testsupport::RunLoopUntil([&] { return devices.GetCTIDeviceInfoList().size() == 1; })) << c.name;
    } else {
      ListDevicesWithOwnChosen(rig, devices);
      if (HasFatalFailure()) return;
    }
    gui::RemotePersonalCallHandler handler(myCalls_, [this] { return settings_.get(); }, &rig.manager, &devices,
                                           c.ctiNotices);
    // The dialog's own pick-up stands where no notice of the server's does.
    const bool serversNotice = c.ctiNotices || !c.oneDevice;
    const std::size_t shownMoves = c.ctiNotices || c.oneDevice ? 1u : 0u;
    DialogInfo dialog = Dialog(L"DESKPHONE");
    dialog.callId = c.callId;
    dialog.remote.identity = SipUri(c.party);
    const auto call = Offer(dialog);
    ASSERT_NE(handler.FindItem(call), nullptr) << c.name;
    EXPECT_TRUE(handler.FindItem(call)->GetNotice().IsShown()) << c.name << ": the server knows no call yet";

    rig.Report({ctitest::Call("c1", "ACTIVE", ctitest::kOnDesk)});
    const auto cti = rig.manager.GetCTICallChannel(L"c1");
    ASSERT_TRUE(cti) << c.name;
    EXPECT_EQ(handler.FindItem(call)->GetNotice().IsShown(), !serversNotice) << c.name;
    EXPECT_EQ(moveHereNotices(), shownMoves) << c.name;
    EXPECT_EQ(handler.FindItem(cti) != nullptr, c.ctiNotices) << c.name;
    // Its dialog changes: still the one notice.
    call->UpdateDialog(dialog);
    EXPECT_EQ(moveHereNotices(), shownMoves) << c.name;

    rig.Report({ctitest::Call("c1", "TERMINATED", ctitest::kOnDesk)}, true);
    EXPECT_TRUE(handler.FindItem(call)->GetNotice().IsShown()) << c.name << ": the dialog goes on";
    EXPECT_EQ(moveHereNotices(), 1u) << c.name;

    // Another call of the server's, with another party: not this one.
    std::string dave = ctitest::Call("c2", "ACTIVE", ctitest::kOnDesk);
    dave.replace(dave.find("carol@"), 6, "dave@");
    rig.Report({dave});
    EXPECT_TRUE(handler.FindItem(call)->GetNotice().IsShown()) << c.name;
    myCalls_.calls.clear();
    myCalls_.terminated(call);
    mdl::LiveAidManager::Get().DropAdopted();
  }
}

}  // namespace
