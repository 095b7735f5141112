// The calls the server places for the user in the call list: the real
// server-placed call channel, its requests to the fake server's remote
// call control, bound to a real remote call made from the dialog the test
// writes (the dialog list's report of the user's device).
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "call_list_rows.h"
#include "calls/call_list/call_list_window.h"
#include "calls/call_list/call_rows.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/monitored_call_row/monitored_call_list_item.h"
#include "calls/remote_call_row/remote_call_list_item.h"
#include "engine/contact/contact.h"
#include "engine/contact/remote_id.h"
#include "engine/http/http_manager.h"
#include "engine/mycalls/http_call_channel.h"
#include "engine/mycalls/remote_call_channel.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "http/test/fake_account.h"
#include "program_pictures.h"
#include "resip/name_addr.h"
#include "support/doubles/call_control_doubles.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace server_placed_rows {

using mdl::DialogInfo;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

const std::wstring kNoCalls = L"There are currently no active calls";
const std::wstring kMonitored = L"Monitored calls";
const std::wstring kRemote = L"Remote calls";

// This device's calls: the id of the one a test says is here.
struct Calls : doubles::LocalCallManagerDouble {
  bool IsLocalCallId(const std::wstring& id) const override { return !localId.empty() && id == localId; }
  std::wstring localId;
};

struct Account : httptest::FakeAccount {
  using httptest::FakeAccount::FakeAccount;
  mdl::ILocalCallManager* GetLocalCallManager() override { return &calls; }
  Calls calls;
};

// The desk phone's dialog of the call the server placed: ann calls bob.
DialogInfo Dialog(std::optional<DialogInfo::State> state) {
  DialogInfo dialog(L"d1");
  dialog.callId = L"desk-call-1";
  dialog.localTag = L"ann-tag";
  dialog.remoteTag = L"bob-tag";
  dialog.state = state;
  dialog.direction = DialogInfo::initiator;
  dialog.local.identity = resip::Uri(resip::Data("sip:ann@example.org"));
  dialog.local.target = resip::Uri(resip::Data("sip:ann@10.0.0.1:5060"));
  dialog.local.targetParameters[L"aptype"] = L"desktop";
  dialog.remote.identity = resip::Uri(resip::Data("sip:bob@example.org"));
  dialog.remote.displayName = L"Bob Bauer";
  dialog.remote.target = resip::Uri(resip::Data("sip:bob@10.0.0.2:5060"));
  return dialog;
}

class ServerPlacedCallRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlook::LoadProgramPictures(look_);
    settings_.values[L"/server/address"] = brisol::Utf8ToWide(server_.Url(""));
    account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        std::string(R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id>)"
                    R"(</user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings>)"
                    R"(</user-info>)"));
    account_.addressOfRecord = resip::NameAddr(resip::Data("<sip:ann@example.org>"));
    server_.Script("POST", "/api/call/remote/*", testsupport::FakeAnswer().Json(R"({"call": {"id": "desk-call-1"}})"));
    rowServices_.localCallManager = &account_.calls;
    rowServices_.timers = &clock_;
    rowServices_.remoteSettings = account_.remoteSettings.get();
    gui::SetCallRowServices(&rowServices_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Calls", wxDefaultPosition, wxSize(560, 300));
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  void TearDown() override {
    frame_->Destroy();
    PumpIdle();
    gui::SetCallRowServices(nullptr);
  }

  void MakeList() {
    gui::CallListServices services;
    services.localCalls = &account_.calls;
    services.myCalls = &myCalls_;
    services.timers = &clock_;
    services.ctiv5 = [this] { return ctiv5_; };
    services.b2buaMode = [this] { return b2bua_; };
    list_ = new gui::CallListWindow(nullptr, services, frame_);
    frame_->GetSizer()->Add(list_, 1, wxEXPAND);
    frame_->Show();
    frame_->Layout();
    clock_.Advance(gui::CallListWindow::kFirstPopulationMs);
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  }
  // The user asks the server to call bob; the manager tells the list.
  boost::shared_ptr<mdl::HttpCallChannel> Place() {
    const mdl::Contact bob(mdl::RemoteId(resip::NameAddr(resip::Data("\"Bob Bauer\" <sip:bob@example.org>")), false));
    auto call = mdl::HttpCallChannel::Create(account_, clock_, L"", bob, L"desktop", L"", L"");
    myCalls_.httpCalls.push_back(call);
    myCalls_.httpCreated(call);
    call->InitOutgoing();
    EXPECT_TRUE(PumpUntil([&] { return call->GetInitialCallId() == L"desk-call-1"; }));
    Settle();
    return call;
  }
  // The dialog list reports the desk phone's dialog, which the manager
  // binds to the call.
  boost::shared_ptr<mdl::RemoteCallChannel> Report(const boost::shared_ptr<mdl::HttpCallChannel>& call,
                                                   const DialogInfo& dialog) {
    auto remote = boost::make_shared<mdl::RemoteCallChannel>(account_, dialog);
    myCalls_.calls.push_back(remote);
    myCalls_.created(remote);
    call->SetRemoteCallChannel(remote);
    Settle();
    return remote;
  }
  void Settle() {
    PumpIdle();
    clock_.Advance(gui::CallListWindow::kRepopulationMs);
    PumpIdle();
    frame_->Layout();
  }
  std::vector<std::wstring> Rows() const {
    return calllisttest::RowTexts<gui::MonitoredCallListItem>(*list_, [](gui::MonitoredCallListItem& row) {
      return L"monitored " + row.GetCallerText()->GetLabel().ToStdWstring();
    });
  }
  gui::MonitoredCallListItem* Row() const { return calllisttest::FirstRow<gui::MonitoredCallListItem>(*list_); }
  wxWindow& Find(const char* name) {
    wxWindow* found = Row() ? Row()->FindWindow(name) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const auto& r : server_.Requests()) paths.push_back(r.path);
    return paths;
  }

  testlook::TestLook look_;
  // Before the calls, whose timers it holds.
  testsupport::ManualTimerSource clock_;
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  httptest::FakeSettings settings_;
  httptest::FakeEngine engine_{boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0")};
  Account account_{engine_, settings_};
  doubles::MyCallsManagerDouble myCalls_;
  gui::CallRowServices rowServices_;
  // The user's registered devices.
  doubles::NullCallControl control_;
  bool ctiv5_ = false;
  bool b2bua_ = false;
  wxFrame* frame_ = nullptr;
  gui::CallListWindow* list_ = nullptr;
};

// The call has its row from the request on, follows the desk phone's
// dialog (whose own remote row it stands for), and is hung up through the
// server from its row.
TEST_F(ServerPlacedCallRowsTest, APlacedCallIsShownFollowsItsDialogAndIsHungUpFromItsRow) {
  MakeList();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoCalls});
  const auto call = Place();
  ASSERT_EQ(Rows(), (std::vector<std::wstring>{kMonitored, L"monitored Bob Bauer"}));
  EXPECT_TRUE(Row()->IsSelected());
  EXPECT_TRUE(Row()->GetCallerText()->IsShownOnScreen());

  const auto dialog = Report(call, Dialog(DialogInfo::early));
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kMonitored, L"monitored Bob Bauer"}))
      << "the dialog of the placed call has no remote row of its own";
  EXPECT_EQ(call->GetStateText(), L"Calling");
  ASSERT_EQ(call->GetRemoteCallChannel(), dialog);
  dialog->UpdateDialog(Dialog(DialogInfo::confirmed));
  Settle();
  EXPECT_EQ(call->GetStateText(), L"Connected");
  EXPECT_NE(Row()->GetStatusText().find(L"Connected"), std::wstring::npos) << Row()->GetStatusText();
  auto& hangup = Find("HangupButton");
  ASSERT_TRUE(hangup.IsShownOnScreen());
  testsupport::gui::SaveScreenshot(*frame_, "server-placed-call-connected");

  ClickOn(hangup);
  ASSERT_TRUE(PumpUntil([&] {
    const auto paths = Paths();
    return std::find(paths.begin(), paths.end(), "/api/call/remote/example.org/ann/hangup/desk-call-1") != paths.end();
  })) << ::testing::PrintToString(Paths());
  // The server answered and hangs the desk phone up: the dialog list
  // reports the end, and 400 ms after the answer the call is gone.
  ASSERT_TRUE(PumpUntil([&] { return clock_.Pending() > 0; }));
  dialog->UpdateDialog(Dialog(DialogInfo::terminated));
  myCalls_.calls.clear();
  myCalls_.terminated(dialog);
  clock_.Advance(400);
  ASSERT_TRUE(PumpUntil([&] {
    Settle();
    return Rows() == std::vector<std::wstring>{kNoCalls};
  })) << ::testing::PrintToString(Rows());
}

// The connected call's row offers the user's other registered device under
// "Move this call to: "; its button asks the server to move the call there.
TEST_F(ServerPlacedCallRowsTest, APlacedCallIsMovedToAnotherDeviceFromItsRow) {
  control_.devices = {{L"desk-1", L"desktop", L""}, {L"mobile-1", L"mobile", L""}};
  rowServices_.callControl = &control_;
  MakeList();
  const auto call = Place();
  Report(call, Dialog(DialogInfo::confirmed));
  list_->ExpandItem(Row(), true);
  Settle();
  auto& move = Find("MoveToButton");
  ASSERT_TRUE(move.IsShownOnScreen());
  ASSERT_TRUE(move.IsEnabled());
  EXPECT_EQ(dynamic_cast<wxChoice&>(Find("MoveToChoice")).GetStringSelection(), "mobile [mobile-1]");
  testsupport::gui::SaveScreenshot(*frame_, "server-placed-call-move-to");
  ClickOn(move);
  ASSERT_TRUE(PumpUntil([&] {
    const auto paths = Paths();
    return std::find(paths.begin(), paths.end(), "/api/call/remote/example.org/ann/move/mobile/mobile-1/desk-call-1") !=
           paths.end();
  })) << ::testing::PrintToString(Paths());
}

// Calls the list does not show as the server's placed calls: with "ctiv5"
// (the server reports them as CTI calls), or once ended; the dialog then
// keeps its remote row.
TEST_F(ServerPlacedCallRowsTest, APlacedCallGetsNoRowWithCtiv5) {
  ctiv5_ = true;
  MakeList();
  const auto call = Place();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoCalls});
  Report(call, Dialog(DialogInfo::confirmed));
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kRemote, L"other row"}));
}

// In the server's back-to-back mode the dialog's update tells that the call
// was taken over here: the local call manager holds it, and the monitored
// row goes (the local call's row stands for it).
TEST_F(ServerPlacedCallRowsTest, InBackToBackModeACallTakenOverHereLeavesItsMonitoredRow) {
  b2bua_ = true;
  MakeList();
  const auto call = Place();
  const auto dialog = Report(call, Dialog(DialogInfo::confirmed));
  ASSERT_EQ(Rows(), (std::vector<std::wstring>{kMonitored, L"monitored Bob Bauer"}));
  // An update of a call still elsewhere changes nothing.
  myCalls_.updated(dialog);
  Settle();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kMonitored, L"monitored Bob Bauer"}));
  account_.calls.localId = L"desk-call-1";
  myCalls_.updated(dialog);
  Settle();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoCalls});
}

}  // namespace server_placed_rows
