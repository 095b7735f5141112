// The calls of the user's desk phone in the call list: the real CTI call
// manager, call control and device list against the fake server; the test
// speaks for the server's call-state reports.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "call_list_rows.h"
#include "calls/call_list/call_list_window.h"
#include "calls/call_list/call_rows.h"
#include "calls/cti_conference_row/cti_conf_call_list_item.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/monitored_call_row/monitored_call_list_item.h"
#include "calls/remote_call_row/remote_call_list_item.h"
#include "engine/cti/cti_device_info_manager.h"
#include "engine/cti/test/cti_rig.h"
#include "engine/mycalls/remote_call_channel.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "program_pictures.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/glib_loop.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

using ctitest::Call;
using ctitest::kOnDesk;
using ctitest::Offered;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// The server's answer to the device request. It names two devices, while the device list ends up
// with three entries: the move choices below show this client as the further one.
constexpr char kDevices[] = R"([
    {"deviceId": "desk-1", "deviceType": "DESKPHONE", "deviceName": "Desk phone", "deviceIcon": "TYPE_1"},
    {"deviceId": "mobile-1", "deviceType": "MOBILE", "deviceName": "Mobile"}])";

// Lets a test say which call id belongs to this device and which calls ring here. Both decide
// whether a call reported by the server gets a monitored row.
struct LocalCalls : doubles::LocalCallManagerDouble {
  bool IsLocalCallId(const std::wstring& id) const override { return id == localId; }
  std::vector<mdl::ILocalCallChannel::Ptr> GetRingingChannels() const override { return ringing; }
  std::wstring localId;
  std::vector<mdl::ILocalCallChannel::Ptr> ringing;
};

// Joins a real CTI call manager and device list to a fake server, with timers that the test
// advances. Tests call MakeList first and then Report, which delivers a server report and lets the
// list react before the rows are read.
class CtiCallRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlook::LoadProgramPictures(look_);
    // The answer is scripted before the request is sent. SetUp then waits for the device list to
    // fill, because the answer and move choices are built from it.
    rig_.server.Script("GET", "/api/device/info/v1/shortlist/*", testsupport::FakeAnswer(200).Json(kDevices));
    devices_.FetchDeviceInfoList();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return devices_.GetCTIDeviceInfoList().size() == 3; }));
    rowServices_.localCallManager = &localCalls_;
    rowServices_.settings = &rig_.settings;
    rowServices_.timers = &rig_.timers;
    rowServices_.ctiDevices = &devices_;
    // The rows find these services through a global pointer, so it is set before any list can make
    // a row.
    gui::SetCallRowServices(&rowServices_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Calls", wxDefaultPosition, wxSize(460, 420));
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  void TearDown() override {
    frame_->Destroy();
    // A frame's destruction is finished by the event loop. Running the loop here lets the rows go
    // while the services they use are still set, and the pointer is cleared after that.
    PumpIdle();
    gui::SetCallRowServices(nullptr);
    // The live aid manager is shared by the whole process, so messages raised by one test would
    // still be there for the next.
    mdl::LiveAidManager::Get().DropAdopted();
  }

  void MakeList() {
    gui::CallListServices services;
    services.localCalls = &localCalls_;
    services.ctiCalls = &rig_.manager;
    services.myCalls = &myCalls_;
    // Asked anew through the callback at each call, so a test can switch callControl_ after the
    // list has been made.
    services.callControlEnabled = [this] { return callControl_; };
    services.timers = &rig_.timers;
    list_ = new gui::CallListWindow(nullptr, services, frame_);
    frame_->GetSizer()->Add(list_, 1, wxEXPAND);
    frame_->Show();
    frame_->Layout();
    // The list follows its managers from its first population on, so this comes before any report.
    rig_.timers.Advance(gui::CallListWindow::kFirstPopulationMs);
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  }
  // A report of the server, and the list's pass over it 10 ms later.
  void Report(const std::vector<std::string>& calls) {
    rig_.Report(calls, true);
    // The list handles a report in a delayed pass, not at once. The loop then runs so that rows
    // queued for removal are gone before a test reads them.
    rig_.timers.Advance(gui::CallListWindow::kRepopulationMs);
    PumpIdle();
    frame_->Layout();
  }
  // What the rows say, top to bottom: headings by their text, calls by
  // their caller line.
  std::vector<std::wstring> Rows() const {
    // The local result includes rows of other kinds as "other row", so an unexpected row makes a
    // comparison fail instead of going unnoticed.
    return calllisttest::RowTexts<gui::MonitoredCallListItem>(*list_, [](gui::MonitoredCallListItem& row) {
      return L"monitored " + row.GetCallerText()->GetLabel().ToStdWstring();
    });
  }
  gui::MonitoredCallListItem* Row() const { return calllisttest::FirstRow<gui::MonitoredCallListItem>(*list_); }
  template <typename T = wxWindow>
  T& Find(const char* name) {
    // Controls are found by window name inside the first monitored row. A test with several
    // monitored rows would still get the controls of the first.
    wxWindow* found = Row() ? Row()->FindWindow(name) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return dynamic_cast<T&>(*found);
  }
  // The paths of the call-control requests, in order.
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const auto& r : rig_.server.Requests()) {
      // Keeps what follows "/v1/", skipping those four characters, so a path ending in
      // "/v1/hold/example.org/alice/c1" becomes "hold/example.org/alice/c1". Requests outside
      // "/api/call/", such as the device list's, are left out.
      if (r.path.find("/api/call/") == 0) paths.push_back(r.path.substr(r.path.find("/v1/") + 4));
    }
    return paths;
  }
  // Searches all call requests made so far, not just new ones, so a path that was already sent
  // earlier in the test satisfies it at once.
  bool AwaitPath(const std::string& path) {
    return PumpUntil([&] {
      const auto paths = Paths();
      return std::find(paths.begin(), paths.end(), path) != paths.end();
    });
  }

  testlook::TestLook look_;
  ctitest::Rig rig_;
  mdl::CTIDeviceInfoManager devices_{rig_.account, rig_.timers};
  LocalCalls localCalls_;
  doubles::MyCallsManagerDouble myCalls_;
  gui::CallRowServices rowServices_;
  bool callControl_ = true;
  wxFrame* frame_ = nullptr;
  gui::CallListWindow* list_ = nullptr;
};

const std::wstring kNoDeskPhoneCalls = L"There are currently no active calls";
const std::wstring kMonitored = L"Monitored calls";

TEST_F(CtiCallRowsTest, ADeskPhoneCallIsAnsweredThereHeldAndMovedFromItsRow) {
  MakeList();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoDeskPhoneCalls});

  Report({Call("c1", "RINGING", Offered({"ANSWER"}) + kOnDesk)});
  ASSERT_EQ(Rows(), (std::vector<std::wstring>{kMonitored, L"monitored Carol"}));
  // The reference is used again after the next report. That is valid because the list updates the
  // row of c1 and does not replace it.
  auto& answerWith = Find<wxChoice>("AnswerWithChoice");
  EXPECT_TRUE(answerWith.IsShownOnScreen());
  EXPECT_EQ(answerWith.GetStringSelection(), "Desk phone") << "it rings there";
  EXPECT_FALSE(Find("MoveToChoice").IsShownOnScreen()) << "a ringing call is not moved";
  testsupport::gui::SaveScreenshot(*frame_, "cti-call-ringing-on-desk-phone");

  ClickOn(Find("AnswerButton"));
  // The last part of the path is the device chosen in the row, here the desk phone, which was
  // preselected because the call rings there.
  ASSERT_TRUE(AwaitPath("answer/example.org/alice/c1/desk-1")) << ::testing::PrintToString(Paths());

  // The id is still c1, so this report changes the existing row: the call is now active and can be
  // moved.
  Report({Call("c1", "ACTIVE", Offered({"HOLD", "SINGLE_STEP_TRANSFER", "HANGUP"}) + kOnDesk)});
  ASSERT_EQ(Rows(), (std::vector<std::wstring>{kMonitored, L"monitored Carol"})) << "the same row";
  EXPECT_FALSE(answerWith.IsShownOnScreen());
  auto& moveTo = Find<wxChoice>("MoveToChoice");
  ASSERT_TRUE(moveTo.IsShownOnScreen());
  const wxArrayString offered = moveTo.GetStrings();
  // Copied into a standard vector so that it can be compared with the expected names and printed
  // on failure.
  const std::vector<wxString> targets(offered.begin(), offered.end());
  EXPECT_EQ(targets, (std::vector<wxString>{"My Vozerudiv", "Mobile"}))
      << "every device but the desk phone the call is on";
  EXPECT_TRUE(Find("HoldButton").IsEnabled());
  EXPECT_FALSE(Find("bitmapGauge").IsShownOnScreen()) << "the server reports no network quality of its calls";
  testsupport::gui::SaveScreenshot(*frame_, "cti-call-talking-on-desk-phone");

  ClickOn(Find("HoldButton"));
  ASSERT_TRUE(AwaitPath("hold/example.org/alice/c1")) << ::testing::PrintToString(Paths());
  Report({Call("c1", "HELD", Offered({"RESUME", "HANGUP"}) + kOnDesk)});
  // The report offers RESUME in place of HOLD, and the same button now resumes the call.
  EXPECT_EQ(Find("HoldButton").GetToolTipText(), "Resume Call");

  // Index 1 is "Mobile" in the choices checked above, which is why the request below ends in
  // mobile-1.
  moveTo.SetSelection(1);
  ClickOn(Find("MoveToButton"));
  ASSERT_TRUE(AwaitPath("move/example.org/alice/c1/mobile-1")) << ::testing::PrintToString(Paths());
  const std::string held = Call("c1", "HELD", Offered({"RESUME", "HANGUP"}) + kOnDesk);
  // The call's JSON ends with its closing brace. Cutting off that last character allows an event
  // field to be added before the object is closed again, so the report differs from the held call
  // by the event alone.
  Report({held.substr(0, held.size() - 1) + R"(, "event": "MOVE_INITIATED"})"});
  ASSERT_FALSE(mdl::LiveAidManager::Get().GetShown().empty());
  EXPECT_EQ(mdl::LiveAidManager::Get().GetShown().back()->GetText(), L"Move call started");
  Report({held.substr(0, held.size() - 1) + R"(, "event": "MOVE_FAILED"})"});
  EXPECT_EQ(mdl::LiveAidManager::Get().GetShown().back()->GetText(), L"Move call failed");
  // A failure appears in two places, as a live aid message and as feedback text in the row itself.
  EXPECT_EQ(Row()->GetFeedbackText()->GetLabel(), "Move call failed");
  EXPECT_TRUE(Row()->GetFeedbackText()->IsShownOnScreen());
  testsupport::gui::SaveScreenshot(*frame_, "cti-call-move-failed");

  // The server reports the call gone: its row and heading leave.
  Report({});
  // The row and its heading leave on later turns, so the test waits for them. The comparison after
  // it repeats the condition to print the actual rows if the wait runs out.
  PumpUntil([&] { return Rows() == std::vector<std::wstring>{kNoDeskPhoneCalls}; });
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoDeskPhoneCalls});
}

// A call gets its row only while call control is on and while it is not a
// call of this device; the pass after the local call's end offers it again.
TEST_F(CtiCallRowsTest, ACallOfThisDeviceOrWithoutCallControlHasNoMonitoredRow) {
  callControl_ = false;
  MakeList();
  // The same report is sent three times below, so any difference in the rows comes from the switch
  // or the local id and not from the call.
  const std::string active = Call("c2", "ACTIVE", Offered({"HOLD"}) + kOnDesk + R"(, "deviceCallId": "sip-2")");
  Report({active});
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoDeskPhoneCalls}) << "call control off";

  callControl_ = true;
  // It matches the server's id of the call, c2, and not the deviceCallId given in the report.
  localCalls_.localId = L"c2";
  Report({active});
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoDeskPhoneCalls}) << "the call is this device's";

  // The call is no longer this device's. The report has not changed, yet the pass must now give
  // the call a row, so an earlier refusal may not be remembered for good.
  localCalls_.localId.clear();
  Report({active});
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kMonitored, L"monitored Carol"}));
}

// A call to the user rings on the desk phone and here at once: while it
// rings here it is this device's call, and the desk phone's gets no row.
TEST_F(CtiCallRowsTest, ACallRingingHereTooIsShownOnceAsThisDevicesCall) {
  MakeList();
  // Here the caller may be known by number, or (a SIP caller) by its
  // address alone.
  struct Case {
    const char* title;
    mdl::RemoteId caller;
  };
  const Case cases[] = {
      {"by number", mdl::RemoteId(L"200", L"", L"Carol", L"", false)},
      {"by address", mdl::RemoteId(L"", L"carol@example.org", L"Carol", L"", false)},
      {"by address, in other letters", mdl::RemoteId(L"", L"Carol@Example.org", L"Carol", L"", false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto ringing = boost::make_shared<doubles::LocalCallChannelDouble>();
    ringing->contact = boost::make_shared<mdl::IContact>(boost::make_shared<mdl::Contact>(c.caller));
    ringing->SetState(mdl::ILocalCallChannel::StateRinging, L"Ringing");
    // The call is put among the ringing ones without firing the added signal, so it gets no local
    // row here. What is checked is that the desk phone's call gets none either, which leaves the
    // heading for no calls.
    localCalls_.ringing = {ringing};
    Report({Call("c3", "RINGING", Offered({"ANSWER"}) + kOnDesk)});
    EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoDeskPhoneCalls});
  }
  auto here = boost::make_shared<doubles::LocalCallChannelDouble>();
  here->SetRemote(L"Carol", L"200");
  here->SetState(mdl::ILocalCallChannel::StateRinging, L"Ringing");
  localCalls_.ringing = {here};
  Report({Call("c3", "RINGING", Offered({"ANSWER"}) + kOnDesk)});
  // Another caller rings on the desk phone only.
  const std::string other = Call("c4", "RINGING", Offered({"ANSWER"}) + kOnDesk);
  // The lengths 17, 7 and 5 cover the address, the quoted name and the quoted number. Address and
  // number both have to change, because either one left as Carol's would match the call ringing
  // here and hide the row.
  std::string dave = other;
  dave.replace(dave.find("carol@example.org"), 17, "dave@example.org");
  dave.replace(dave.find(R"("Carol")"), 7, R"("Dave")");
  dave.replace(dave.find(R"("200")"), 5, R"("201")");
  // Both calls are in one report: c3 is still matched with the call ringing here, while c4 gets
  // its row.
  Report({Call("c3", "RINGING", Offered({"ANSWER"}) + kOnDesk), dave});
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kMonitored, L"monitored Dave"}));
}

// The desk phone's report of a call to the user may come before the call
// rings here: its row goes once the call rings here.
TEST_F(CtiCallRowsTest, TheDeskPhonesRowGoesWhenTheSameCallRingsHereLater) {
  MakeList();
  Report({Call("c3", "RINGING", Offered({"ANSWER"}) + kOnDesk)});
  ASSERT_EQ(Rows(), (std::vector<std::wstring>{kMonitored, L"monitored Carol"}));
  auto here = boost::make_shared<doubles::LocalCallChannelDouble>();
  here->id = L"here-1";
  here->contact = boost::make_shared<mdl::IContact>(
      boost::make_shared<mdl::Contact>(mdl::RemoteId(L"", L"carol@example.org", L"Carol", L"", false)));
  here->SetState(mdl::ILocalCallChannel::StateRinging, L"Ringing");
  // The ringing list is filled before the signal, so the pass that follows finds the call there
  // and can match it with the desk phone's row.
  localCalls_.ringing = {here};
  localCalls_.added(here);
  rig_.timers.Advance(gui::CallListWindow::kRepopulationMs);
  PumpIdle();
  const auto rows = Rows();
  // The local call now has a row of its own, so counts are checked instead of the full list:
  // neither Carol's monitored row nor its heading may remain.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), L"monitored Carol"), 0) << "one row for the one call";
  EXPECT_EQ(std::count(rows.begin(), rows.end(), kMonitored), 0);
}

// The dialog list reports the desk phone's call too, with no call id of the
// server's call control: the call keeps its monitored row alone, whichever
// report came first; a dialog with another party is a remote call.
TEST_F(CtiCallRowsTest, ADeskPhoneCallTheDialogListAlsoReportsHasOneRow) {
  MakeList();
  // Builds a confirmed dialog in which alice was called by the given party. The call id differs
  // from those of the server's reports, so the two can be matched by their parties and not by id.
  const auto dialogWith = [](const char* party) {
    mdl::DialogInfo dialog(L"d1");
    dialog.callId = L"sip-call-1";
    dialog.localTag = L"alice-tag";
    dialog.remoteTag = L"far-tag";
    dialog.state = mdl::DialogInfo::confirmed;
    dialog.direction = mdl::DialogInfo::receiver;
    dialog.local.identity = resip::Uri(resip::Data("sip:alice@example.org"));
    dialog.local.target = resip::Uri(resip::Data("sip:alice@10.0.0.9:5060"));
    dialog.remote.identity = resip::Uri(resip::Data(std::string("sip:") + party));
    dialog.remote.target = resip::Uri(resip::Data("sip:far@10.0.0.2:5060"));
    return dialog;
  };
  // Used instead of Rows() because that would print a remote row as "other row". Kinds not named
  // here are skipped.
  const auto rows = [this] {
    std::vector<std::wstring> shown;
    for (gui::ListItem* row : list_->GetItems()) {
      if (auto* heading = dynamic_cast<gui::CallListHeadingItem*>(row)) shown.push_back(heading->GetText().ToStdWstring());
      if (dynamic_cast<gui::RemoteCallListItem*>(row)) shown.push_back(L"remote");
      if (auto* monitored = dynamic_cast<gui::MonitoredCallListItem*>(row))
        shown.push_back(L"monitored " + monitored->GetCallerText()->GetLabel().ToStdWstring());
    }
    return shown;
  };
  struct Case {
    const char* title;
    const char* party;
    bool dialogFirst;
    std::vector<std::wstring> shown;
  };
  const std::vector<std::wstring> once{kMonitored, L"monitored Carol"};
  // The first two cases differ in the order of the reports and must end in the same rows. The
  // third has Dave as the party, so his dialog keeps a remote row beside Carol's monitored one.
  const Case cases[] = {
      {"the desk phone's report first", "carol@example.org", false, once},
      {"the dialog first", "carol@example.org", true, once},
      {"another party's dialog", "dave@example.org", false, {kMonitored, L"monitored Carol", L"Remote calls", L"remote"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Every case has its own id, c1 to c3, so a call ended in one case is not taken for the call
    // of the next.
    const std::string id = "c" + std::to_string(++n);
    auto dialog = boost::make_shared<mdl::RemoteCallChannel>(rig_.account, dialogWith(c.party));
    const auto offer = [&] {
      // The manager's list is set before its signal, so a pass that reads the list and a handler
      // of the signal see the same call.
      myCalls_.calls = {dialog};
      myCalls_.created(dialog);
      PumpIdle();
    };
    if (c.dialogFirst) offer();
    Report({Call(id, "ACTIVE", Offered({"HOLD"}) + kOnDesk)});
    if (!c.dialogFirst) offer();
    rig_.timers.Advance(gui::CallListWindow::kRepopulationMs);
    PumpIdle();
    PumpIdle();
    EXPECT_EQ(rows(), c.shown);
    // The list window is shared by the cases, so both reports of the call are ended here. A row
    // left over would appear in the next case's comparison.
    myCalls_.calls.clear();
    dialog->Terminate();
    myCalls_.terminated(dialog);
    Report({Call(id, "TERMINATED", kOnDesk)});
    PumpIdle();
  }
}

// The desk phone's call of a party known by one word ("tone") names it
// once, not as a name over the same number.
TEST_F(CtiCallRowsTest, APartyWhoseNameIsItsNumberReadsOnce) {
  MakeList();
  std::string tone = Call("c5", "ACTIVE", Offered({"HOLD", "HANGUP"}) + kOnDesk);
  // Name and number both become "tone" here, seven characters with quotes for the name and five
  // for the number, which makes the two texts of the row equal.
  tone.replace(tone.find(R"("Carol")"), 7, R"("tone")");
  tone.replace(tone.find(R"("200")"), 5, R"("tone")");
  Report({tone});
  ASSERT_NE(Row(), nullptr);
  EXPECT_EQ(Row()->GetCallerText()->GetLabel(), "tone");
  // The address line may be hidden or show something else. It fails only when it is visible and
  // repeats the name.
  EXPECT_FALSE(Row()->GetRemoteAddressText()->IsShownOnScreen() &&
               Row()->GetRemoteAddressText()->GetLabel() == "tone");
  testsupport::gui::SaveScreenshot(*frame_, "cti-call-of-a-party-named-by-its-number");
}

// The server's history of a desk-phone call says how it came: the row
// names who diverted or transferred it, and follows a later report.
TEST_F(CtiCallRowsTest, ADeskPhoneCallSaysWhoDivertedOrTransferredIt) {
  MakeList();
  // Builds the same active call with a different reason for its diversion. The id stays c6, so the
  // second report changes the row that is already shown.
  const auto came = [](const std::string& reason) {
    return Call("c6", "ACTIVE", Offered({"HOLD", "HANGUP"}) + kOnDesk +
                                    R"(, "historyInfo": {"previousRetargetReason": ")" + reason +
                                    R"(", "previousParty": {"partyId": "dora@example.org", "displayName": "Dora"}})");
  };
  Report({came("UNCONDITIONAL")});
  ASSERT_NE(Row(), nullptr);
  // Expanded before the check, which asks whether the text is really visible on screen and not
  // just set.
  list_->ExpandItem(Row(), true);
  PumpIdle();
  EXPECT_EQ(Row()->GetMetaInfoText()->GetLabel(), "Diverted by: Dora");
  EXPECT_TRUE(Row()->GetMetaInfoText()->IsShownOnScreen());
  EXPECT_FALSE(Row()->GetInfoMessageText()->IsShownOnScreen()) << "no messages offered: not an attendant";
  testsupport::gui::SaveScreenshot(*frame_, "cti-call-diverted");

  // A new reason for the same call replaces the text. The row is not expanded again, so it also
  // has to stay open through the update.
  Report({came("TRANSFERRED")});
  EXPECT_EQ(Row()->GetMetaInfoText()->GetLabel(), "Transferred by: Dora");
  EXPECT_TRUE(Row()->GetMetaInfoText()->IsShownOnScreen());
}

// The conference the server runs for the desk phone: its row counts the
// parties, names the user's own leg, hangs one party up while others stay
// and the whole conference once only two are left.
TEST_F(CtiCallRowsTest, TheDeskPhonesConferenceHasItsRow) {
  MakeList();
  // The server lists the parties without the user, so two participants make a conference of three.
  // The second has a number but no name, and is found below by its party id.
  const std::string three =
      R"(, "conference": true, "participants": [{"id": "p1", "remoteParty": {"partyId": "bob@x", "displayName": "Bob"}},)"
      R"( {"id": "p2", "remoteParty": {"partyId": "dan@x", "displayNumber": "44"}}])";
  Report({Call("conf", "ACTIVE", Offered({"HOLD", "HANGUP"}) + kOnDesk + three)});
  auto* row = dynamic_cast<gui::CTIConfCallListItem*>(list_->GetCTIConferenceRow());
  ASSERT_NE(row, nullptr) << ::testing::PrintToString(Rows());
  EXPECT_EQ(row->GetTitleText()->GetLabel(), "3 call(s) in meeting");
  EXPECT_EQ(row->GetStateText()->GetLabel(), "Ongoing");
  const auto names = row->GetLineNames();
  EXPECT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
  // The user's own line is not among the reported participants. The row adds it and marks it with
  // "(You)".
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::wstring& n) { return n.find(L"(You)") != n.npos; }))
      << ::testing::PrintToString(names);
  EXPECT_TRUE(row->GetHoldButton()->IsEnabled());
  EXPECT_EQ(row->GetHoldButton()->GetToolTipText(), "Hold");
  testsupport::gui::SaveScreenshot(*frame_, "cti-conference-of-three");

  // The button is looked up by the party id dan@x, but the request that follows names the
  // participant id p2. The row therefore has to keep both ids for a line.
  ASSERT_NE(row->GetLineHangupButton(L"dan@x"), nullptr);
  ClickOn(*row->GetLineHangupButton(L"dan@x"));
  ASSERT_TRUE(PumpUntil([&] {
    const auto paths = Paths();
    return std::any_of(paths.begin(), paths.end(), [](const std::string& p) { return p.find("p2") != p.npos; });
  })) << ::testing::PrintToString(Paths());

  const std::string two =
      R"(, "conference": true, "participants": [{"id": "p1", "remoteParty": {"partyId": "bob@x", "displayName": "Bob"}}])";
  // One participant and the user are left, which gives two. The same report puts the conference on
  // hold, so title and hold button change together.
  Report({Call("conf", "HELD", Offered({"RESUME", "HANGUP"}) + kOnDesk + two)});
  ASSERT_EQ(list_->GetCTIConferenceRow(), row) << "the same row follows the conference";
  EXPECT_EQ(row->GetTitleText()->GetLabel(), "2 call(s) in meeting");
  EXPECT_EQ(row->GetLineNames().size(), 2u);
  EXPECT_EQ(row->GetHoldButton()->GetToolTipText(), "Resume");
  // Earlier requests stay in the list, so the test waits for it to grow and then looks at the last
  // entry, which deletes the whole conference and not a single party.
  const std::size_t before = Paths().size();
  ClickOn(*row->GetHangupAllButton());
  ASSERT_TRUE(PumpUntil([&] { return Paths().size() > before; })) << "two left: hung up without a question";
  EXPECT_EQ(Paths().back(), "delete/example.org/alice/conf");

  Report({Call("conf", "TERMINATED")});
  // The row leaves first and the headings settle after it, so they are waited for separately.
  ASSERT_TRUE(PumpUntil([&] { return list_->GetCTIConferenceRow() == nullptr; }));
  PumpUntil([&] { return Rows() == std::vector<std::wstring>{kNoDeskPhoneCalls}; });
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoDeskPhoneCalls});
}

// The conference's heading names where it runs: on one of the user's
// other devices (an incoming call there, never announced as a call of its
// own) or on this client.
TEST_F(CtiCallRowsTest, TheConferenceHeadingSaysWhereTheConferenceRuns) {
  struct Case {
    std::string device;
    std::wstring heading;
  };
  const std::string parties =
      R"(, "conference": true, "participants": [{"id": "p1", "remoteParty": {"partyId": "bob@x", "displayName": "Bob"}},)"
      R"( {"id": "p2", "remoteParty": {"partyId": "dan@x", "displayNumber": "44"}}])";
  // The device id in the report decides the heading: desk-1 is the user's desk phone, and own-1
  // stands for this client.
  const Case cases[] = {{"desk-1", L"Monitored conference call"}, {"own-1", L"Local conference call"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // The list is made for the first case and kept, so the second case also shows that the heading
    // follows the new conference.
    if (!list_) MakeList();
    const std::string id = "conf" + std::to_string(++n);
    Report({Call(id, "ACTIVE", Offered({"HOLD", "HANGUP"}) + R"(, "deviceIds": [")" + c.device + R"("])" + parties)});
    ASSERT_NE(list_->GetCTIConferenceRow(), nullptr) << ::testing::PrintToString(Rows());
    EXPECT_EQ(Rows().front(), c.heading) << ::testing::PrintToString(Rows());
    // The conference is ended and its row awaited, because the next case could otherwise find the
    // old row and its heading.
    Report({Call(id, "TERMINATED")});
    ASSERT_TRUE(PumpUntil([&] { return list_->GetCTIConferenceRow() == nullptr; }));
  }
}

}  // namespace
