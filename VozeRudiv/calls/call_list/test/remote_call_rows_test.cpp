// The calls the server's dialog list reports in the call list: the real
// remote call channel built from the dialogs the test gives, its pick-up
// recorded where the local call manager would place it.
#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "call_list_rows.h"
#include "calls/call_list/call_list_window.h"
#include "calls/call_list/call_rows.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/remote_call_row/remote_call_list_item.h"
#include "engine/call/icall_media_source.h"
#include "engine/cti/test/cti_rig.h"
#include "engine/mycalls/remote_call_channel.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "http/test/fake_account.h"
#include "program_pictures.h"
#include "resip/name_addr.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/manual_timer_source.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/static_text.h"

namespace {

using mdl::DialogInfo;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// This device's calls: the ones a test gives, and the calls a pick-up asks
// for.
struct Calls : doubles::LocalCallManagerDouble {
  // Records what a pick-up asks for and hands back an empty pointer, so no local call comes into
  // being. The tests read the wish from requests, which keeps its entries for the life of the
  // fixture.
  mdl::ILocalCallChannel::Ptr CreateOutgoing(const mdl::OutgoingCallRequest& request) override {
    requests.push_back(request);
    return {};
  }
  // Exactly one call id counts as this device's own, the one a test has put into localId.
  bool IsLocalCallId(const std::wstring& id) const override { return id == localId; }
  std::vector<mdl::OutgoingCallRequest> requests;
  std::wstring localId;
};

// The remote call channels are built on this account, so a pick-up that asks it for the local call
// manager ends up in the recording Calls above.
struct Account : httptest::FakeAccount {
  using httptest::FakeAccount::FakeAccount;
  mdl::ILocalCallManager* GetLocalCallManager() override { return &calls; }
  Calls calls;
};

resip::Uri Uri(const std::string& text) { return resip::Uri(resip::Data(text)); }

// A dialog of ann's second device: bob calls her there (ringing) unless the
// state says otherwise.
DialogInfo Dialog(std::optional<DialogInfo::State> state = DialogInfo::early) {
  // The dialogs share the id d1 and, unless changed, the call id call-1. A test that shows several
  // calls at once gives each its own callId.
  DialogInfo dialog(L"d1");
  dialog.callId = L"call-1";
  // The tags are seen from ann's side: hers is the local one, bob's the remote one. The pick-up
  // tests check that they are handed on the right way round.
  dialog.localTag = L"ann-tag";
  dialog.remoteTag = L"bob-tag";
  dialog.state = state;
  dialog.direction = DialogInfo::receiver;
  dialog.local.identity = Uri("sip:ann@example.org");
  dialog.local.displayName = L"Ann";
  dialog.local.target = Uri("sip:ann@10.0.0.1:5060");
  dialog.remote.identity = Uri("sip:bob@example.org");
  dialog.remote.displayName = L"Bob Bauer";
  dialog.remote.target = Uri("sip:bob@10.0.0.2:5060");
  // Only bob's side carries the user type. That is why the first test finds the caller marked
  // Internal and ann, the callee, marked External.
  dialog.remote.targetParameters[L"brisol-user-type"] = L"internal";
  return dialog;
}

class RemoteCallRowsTest : public ::testing::Test {
 protected:
  // The row services are filled and registered before the list exists. They are handed over as a
  // pointer to the fixture's member, so a test can still swap single services before it offers its
  // call.
  void SetUp() override {
    testlook::LoadProgramPictures(look_);
    // Settings of the user ann with one answer place of type DESKPHONE. Two tests lean on them:
    // the desk call that gets no row, and the camped-on calls whose attendant ann is the user
    // herself.
    account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id>)"
        R"(<answerplaces><answerplace type="DESKPHONE" label="Desk" uri="sip:desk@example.org"/></answerplaces>)"
        R"(</user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>)");
    account_.addressOfRecord = resip::NameAddr(resip::Data("<sip:ann@example.org>"));
    rowServices_.localCallManager = &account_.calls;
    rowServices_.timers = &clock_;
    rowServices_.remoteSettings = account_.remoteSettings.get();
    gui::SetCallRowServices(&rowServices_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Calls", wxDefaultPosition, wxSize(560, 300));
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
    gui::CallListServices services;
    services.localCalls = &account_.calls;
    services.myCalls = &myCalls_;
    services.timers = &clock_;
    list_ = new gui::CallListWindow(nullptr, services, frame_);
    frame_->GetSizer()->Add(list_, 1, wxEXPAND);
    frame_->Show();
    frame_->Layout();
    // The clock is turned by hand, so the list's first filling happens only when the time for it
    // is advanced here.
    clock_.Advance(gui::CallListWindow::kFirstPopulationMs);
    // A fatal failure here keeps the test body from running, while TearDown still follows and
    // destroys the frame.
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  }
  void TearDown() override {
    // A top-level window is not deleted by Destroy at once but in idle time. The pump lets the
    // frame and its rows go while the row services are still registered; only then are these
    // withdrawn.
    frame_->Destroy();
    PumpIdle();
    gui::SetCallRowServices(nullptr);
  }

  // The manager's report of a new call, as the dialog list's first dialog.
  boost::shared_ptr<mdl::RemoteCallChannel> Offer(const DialogInfo& dialog) {
    // The call is in the manager's list before the signal is raised, so a listener that looks
    // through the list on the signal finds it there.
    auto call = boost::make_shared<mdl::RemoteCallChannel>(account_, dialog);
    myCalls_.calls.push_back(call);
    myCalls_.created(call);
    Settle();
    return call;
  }
  // Takes the call from the list, ends it and then announces the end. Pass a pointer of your own,
  // not a reference to an element of myCalls_.calls: the erase shifts or destroys the elements
  // while call is still needed for the two steps after it.
  void End(const boost::shared_ptr<mdl::RemoteCallChannel>& call) {
    myCalls_.calls.erase(std::remove(myCalls_.calls.begin(), myCalls_.calls.end(), call), myCalls_.calls.end());
    call->Terminate();
    myCalls_.terminated(call);
    Settle();
  }
  // Pending events come first, as they may add or remove rows; the layout then gives the rows that
  // are left their place, which clicks and screenshots depend on.
  void Settle() {
    PumpIdle();
    frame_->Layout();
  }
  // What the rows say, top to bottom: remote calls by their caller's
  // number.
  std::vector<std::wstring> Rows() const {
    // The prefix tells a call's row from the list's headings and notices, which appear in the
    // result with their bare text.
    return calllisttest::RowTexts<gui::RemoteCallListItem>(*list_, [](gui::RemoteCallListItem& row) {
      return L"remote " + row.GetCallerNumberText()->GetFullLabel().ToStdWstring();
    });
  }
  // The first remote row from the top, null when there is none. The row belongs to the list, so
  // ask again after a call has ended instead of keeping the pointer.
  gui::RemoteCallListItem* Row() const { return calllisttest::FirstRow<gui::RemoteCallListItem>(*list_); }

  // Members are built in this order and destroyed in reverse: the engine and the settings must
  // stand before the account that takes them, and outlive it.
  testlook::TestLook look_;
  httptest::FakeSettings settings_;
  httptest::FakeEngine engine_{nullptr};
  Account account_{engine_, settings_};
  doubles::MyCallsManagerDouble myCalls_;
  // Time passes only through Advance, which makes it possible to check a timer to the millisecond.
  testsupport::ManualTimerSource clock_;
  gui::CallRowServices rowServices_;
  wxFrame* frame_ = nullptr;
  gui::CallListWindow* list_ = nullptr;
};

// The one line of a list without remote calls. With the first call it gives way to the heading
// below.
const std::wstring kNoRemoteCalls = L"There are currently no active calls";
const std::wstring kRemote = L"Remote calls";

TEST_F(RemoteCallRowsTest, ACallOnAnotherDeviceIsShownAndPickedUpFromItsRow) {
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoRemoteCalls});
  const auto call = Offer(Dialog());
  ASSERT_EQ(Rows(), (std::vector<std::wstring>{kRemote, L"remote bob@example.org"}));
  // This reference is used again after the dialog's update, so the update has to change the
  // existing row and not replace it. It must not be used once the call has ended.
  gui::RemoteCallListItem& row = *Row();
  EXPECT_EQ(row.GetCallerNameText()->GetFullLabel(), "Bob Bauer");
  EXPECT_TRUE(row.GetCallerNameText()->IsShownOnScreen());
  EXPECT_EQ(row.FindWindow("CallerInternal")->GetLabel(), "Internal");
  EXPECT_EQ(row.GetCalleeNumberText()->GetFullLabel(), "ann@example.org");
  EXPECT_EQ(row.FindWindow("CalleeInternal")->GetLabel(), "External");
  EXPECT_EQ(row.GetStateText()->GetLabel(), "Incoming...");
  ASSERT_TRUE(row.GetPickupButton()->IsShownOnScreen());
  EXPECT_EQ(row.GetPickupButton()->GetToolTipText(), "Pick up the call");
  EXPECT_FALSE(row.IsSelected()) << "the user's own calls keep the selection";
  testsupport::gui::SaveScreenshot(*frame_, "remote-call-ringing-on-another-device");

  ClickOn(*row.GetPickupButton());
  // The click takes effect through the event loop. The wait has to succeed before front() is
  // called, which needs a request to be there.
  ASSERT_TRUE(PumpUntil([&] { return !account_.calls.requests.empty(); }));
  const mdl::OutgoingCallRequest& pickup = account_.calls.requests.front();
  ASSERT_TRUE(pickup.replaces) << "the call replaces the other device's leg";
  EXPECT_EQ(pickup.replaces->callId, "call-1");
  // In a SIP Replaces header the tags are meant from the view of whoever receives the INVITE. Bob
  // receives it, so his tag is the to-tag and that of ann's other device the from-tag.
  EXPECT_EQ(pickup.replaces->toTag, "bob-tag");
  EXPECT_EQ(pickup.replaces->fromTag, "ann-tag");
  // The dialog is still ringing. With early-only, a call answered in the meantime is not taken
  // away from the other device.
  EXPECT_TRUE(pickup.replaces->earlyOnly);

  // The same call id and tags with a new state: bob's call was answered on the other device.
  call->UpdateDialog(Dialog(DialogInfo::confirmed));
  Settle();
  EXPECT_EQ(row.GetStateText()->GetLabel(), "Ongoing");

  End(call);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{kNoRemoteCalls}; }))
      << ::testing::PrintToString(Rows());
}

// While the user's calls are controlled on another device, the server picks
// the call up to the device the settings name (the call control of the
// fake server); without that device nothing is asked of anyone.
TEST_F(RemoteCallRowsTest, WithCallControlElsewhereTheServerPicksTheCallUpToTheChosenDevice) {
  ctitest::Rig rig;
  // Only the rows get these settings, with the ctiv5 feature enabled; the account keeps those from
  // SetUp.
  const auto ctiv5 = boost::make_shared<mdl::RemoteSettings>(
      R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id>)"
      R"(<features><feature><name>ctiv5</name><enabled>true</enabled></feature></features>)"
      R"(</user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>)");
  doubles::CallManagerDouble gui;
  gui.otherDevice = true;
  rowServices_.remoteSettings = ctiv5.get();
  rowServices_.callManager = &gui;
  rowServices_.ctiCallControl = rig.control.get();
  rowServices_.settings = &rig.settings;
  // The server's answer; a refusal, or a pick-up that cannot be asked, is
  // said in the row where the button was pressed.
  struct Case {
    const char* title;
    const wchar_t* device;
    // The HTTP status the fake server gives. In the case without a device it plays no part,
    // because no request goes out.
    int answer;
    // Asked and failed are independent: without a device the pick-up fails unasked, with 501 or
    // 409 it fails after the server was asked, and with 200 it is asked and succeeds.
    bool asked;
    bool failed;
  };
  const Case cases[] = {
      {"no device chosen", L"", 200, false, true},
      {"picked up", L"desk-7", 200, true, false},
      {"the server cannot pick calls up", L"desk-7", 501, true, true},
      {"the server refuses", L"desk-7", 409, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    rig.server.Script("*", "/api/call/*", testsupport::FakeAnswer(c.answer));
    rig.settings.values[L"/advanced-call-options/device-info-device-id"] = c.device;
    // The server's log keeps the requests of earlier passes, so a new one shows only as growth
    // over this count.
    const std::size_t before = rig.server.Requests().size();
    const auto call = Offer(Dialog());
    ASSERT_NE(Row(), nullptr);
    const auto* feedback = dynamic_cast<wxStaticTextEx*>(Row()->FindWindow("FeedbackText"));
    ASSERT_NE(feedback, nullptr);
    EXPECT_FALSE(feedback->IsShown()) << "nothing to say before the press";
    ClickOn(*Row()->GetPickupButton());
    if (c.failed) {
      EXPECT_TRUE(PumpUntil([&] { return feedback->IsShownOnScreen(); }));
      EXPECT_EQ(feedback->GetFullLabel().ToStdWstring(), L"Pick-up failed");
      testsupport::gui::SaveScreenshot(*frame_, "remote-call-pick-up-failed");
    } else {
      // Success leaves no trace in the row to wait for, so the wait is on the call control's
      // status. The pump after it gives a wrong message the chance to appear before its absence is
      // checked.
      ASSERT_TRUE(PumpUntil([&] { return rig.control->GetResumeParkedCallStatus() ==
                                         mdl::callcontrol::RequestStatus::Completed; }));
      PumpIdle();
      EXPECT_FALSE(feedback->IsShown()) << "a pick-up the server took says nothing";
    }
    if (c.asked) {
      ASSERT_TRUE(PumpUntil([&] { return rig.server.Requests().size() > before; }));
      const auto request = rig.server.Requests().back();
      EXPECT_NE(request.path.find("/pickup/"), std::string::npos) << request.path;
      EXPECT_NE(request.path.find("example.org/ann/desk-7"), std::string::npos) << request.path;
      ASSERT_FALSE(request.body.empty()) << request.path;
      std::map<std::wstring, std::wstring> body;
      // The values are compared as text, so earlyOnly is expected as the word true. Since whole
      // maps are compared, a missing field fails the test just as an extra one does.
      for (const auto& [key, value] : brisol::ReadJsonTree(brisol::Utf8ToWide(request.body))) body[key] = value.data();
      const std::map<std::wstring, std::wstring> expected{
          {L"callId", L"call-1"}, {L"toTag", L"bob-tag"}, {L"fromTag", L"ann-tag"}, {L"earlyOnly", L"true"}};
      EXPECT_EQ(body, expected) << request.body;
    } else {
      // A request sent late would still turn up during this pump and break the count.
      PumpIdle();
      EXPECT_EQ(rig.server.Requests().size(), before) << "no device: no request";
    }
    // The recorded requests are never cleared, so this covers the earlier passes too.
    EXPECT_TRUE(account_.calls.requests.empty()) << "no INVITE of this device's";
    End(call);
  }
}

// While a call of this device is being set up, rings or is being put on
// hold, no remote call is taken over; the button follows the local calls.
TEST_F(RemoteCallRowsTest, NoPickUpWhileALocalCallIsBusy) {
  Offer(Dialog(DialogInfo::confirmed));
  ASSERT_NE(Row(), nullptr);
  auto local = boost::make_shared<doubles::LocalCallChannelDouble>();
  local->id = L"local-1";
  local->SetState(mdl::ILocalCallChannel::StateCalling, L"Calling");
  // As in Offer, the call is known to the manager before its arrival is signalled.
  account_.calls.known = {local};
  account_.calls.added(local);
  Settle();
  EXPECT_FALSE(Row()->GetPickupButton()->IsShownOnScreen());
  testsupport::gui::SaveScreenshot(*frame_, "remote-call-beside-a-local-call");
  // The manager raises no signal here; the button has to come back on the change of the channel's
  // state alone.
  local->Move(mdl::ILocalCallChannel::StateConnected, L"Connected");
  Settle();
  EXPECT_TRUE(Row()->GetPickupButton()->IsShownOnScreen());
  EXPECT_TRUE(Row()->MakeContextMenu()->IsEnabled(gui::RemoteCallListItem::kPickupMenuId))
      << "the menu's pick-up stays for the user who insists";
}

TEST_F(RemoteCallRowsTest, CallsShownElsewhereGetNoRemoteRow) {
  struct Case {
    const char* name;
    DialogInfo dialog;
  };
  // Each dialog departs from the plain ringing or confirmed call just in what should keep it out
  // of the list. The unchanged call does get a row, as the first test shows.
  DialogInfo voicemail = Dialog();
  voicemail.remote.targetParameters[L"brisol-media-service"] = L"voice_rec";
  DialogInfo desk = Dialog();
  // Matches the type of the answer place in the settings from SetUp.
  desk.local.targetParameters[L"aptype"] = L"DESKPHONE";
  DialogInfo own = Dialog();
  own.callId = L"mine";
  DialogInfo conference = Dialog(DialogInfo::confirmed);
  conference.local.targetParameters = {
      {L"brisol-media-service", L"ad-hoc-conf"}, {L"conference-owner-leg", L"true"}, {L"ad-hoc-conf-id", L"7"}};
  conference.remote.targetParameters[L"brisol-media-service"] = L"parked";
  // Makes the call id of the dialog named own a local one. It has to be set before that dialog is
  // offered.
  account_.calls.localId = L"mine";
  const std::vector<Case> cases = {
      {"a voicemail recording", voicemail},
      {"a call on one of the user's answer places (its notice offers the move)", desk},
      {"this device's own call", own},
      {"the parked leg of the user's own conference", conference},
  };
  for (const Case& c : cases) {
    const auto call = Offer(c.dialog);
    EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoRemoteCalls}) << c.name;
    End(call);
  }
}

TEST_F(RemoteCallRowsTest, HistoryAndSubjectAreShown) {
  DialogInfo diverted = Dialog(DialogInfo::confirmed);
  DialogInfo::History history;
  // Of this address the row shows the display name and the user part, "Carol, 1234"; the host and
  // the user=phone parameter are left out.
  history.entries.push_back({DialogInfo::HistoryEntry::divertedBy,
                             resip::NameAddr(resip::Data("\"Carol\" <sip:1234@example.org;user=phone>"))});
  diverted.history = history;
  diverted.remote.targetParameters[L"subject"] = L"Invoice 42";
  Offer(diverted);
  ASSERT_NE(Row(), nullptr);
  EXPECT_EQ(Row()->GetHistoryText()->GetFullLabel(), "Diverted by Carol, 1234");
  EXPECT_EQ(Row()->GetSubjectText()->GetFullLabel(), "Invoice 42");
  testsupport::gui::SaveScreenshot(*frame_, "remote-call-diverted-with-subject");
}

// A camped-on call turns to the attention colour once it has waited as long
// as the server allows: the user's own limit when it is the user's call, the
// group's otherwise.
TEST_F(RemoteCallRowsTest, ACampedOnCallAsksForAttentionWhenItHasWaitedTooLong) {
  struct Case {
    const char* name;
    std::wstring attendant;
    // Seconds the call had already waited when the dialog was reported, as text the way the server
    // sends it.
    std::wstring duration;
    bool flashingAtOnce;
    unsigned flashesAfterMs;  // 0: never
  };
  // The time left is the limit minus the duration. For ann the limit is 45 s: 45 - 30 leaves 15000
  // ms, and 45 - 45 leaves nothing, so the row flashes at once. For zoe the group's 60 s count: 60
  // - 30 leaves 30000 ms. The text 3x is no number and starts no flashing.
  const std::vector<Case> cases = {
      {"own limit not reached", L"ann", L"30", false, 15000},
      {"own limit reached", L"ann", L"45", true, 0},
      {"group limit of another attendant", L"zoe", L"30", false, 30000},
      {"a garbled duration", L"ann", L"3x", false, 0},
  };
  for (const Case& c : cases) {
    DialogInfo parked = Dialog(DialogInfo::confirmed);
    parked.local.targetParameters = {{L"x-camp-on-duration", c.duration},
                                     {L"x-attendant-user", c.attendant},
                                     {L"x-camp-on-wait", L"45"},
                                     {L"x-camp-on-wait-group", L"60"}};
    const auto call = Offer(parked);
    ASSERT_NE(Row(), nullptr) << c.name;
    EXPECT_EQ(Row()->IsFlashing(), c.flashingAtOnce) << c.name;
    if (c.flashesAfterMs != 0) {
      // One millisecond short of the limit nothing may flash yet; the next one must set it off.
      // The clock runs on from case to case, so the times count from the moment the call was
      // offered.
      clock_.Advance(c.flashesAfterMs - 1);
      EXPECT_FALSE(Row()->IsFlashing()) << c.name;
      clock_.Advance(1);
      EXPECT_TRUE(Row()->IsFlashing()) << c.name;
      EXPECT_EQ(Row()->GetBackgroundColour(), wxColour(255, 234, 234)) << c.name;
      if (c.attendant == L"ann") testsupport::gui::SaveScreenshot(*frame_, "remote-call-camped-on-too-long");
    }
    End(call);
  }
}

TEST_F(RemoteCallRowsTest, QueuedCallsComeFirstEarliestFirst) {
  const auto ringing = Offer(Dialog());
  // The later call is offered before the earlier one, and the ringing call before both, so the
  // expected order cannot come about by mere order of arrival.
  DialogInfo later = Dialog(DialogInfo::confirmed);
  later.callId = L"call-2";
  later.remote.identity = Uri("sip:late@example.org");
  // The assignment replaces all parameters of the plain dialog, so the internal user type is gone
  // as well.
  later.remote.targetParameters = {{L"brisol-media-service", L"queued"}, {L"brisol-queued-timestamp", L"200"}};
  Offer(later);
  // A copy of the queued call with its own call id, caller and a smaller timestamp: 100 sorts
  // ahead of 200.
  DialogInfo earlier = later;
  earlier.callId = L"call-3";
  earlier.remote.identity = Uri("sip:early@example.org");
  earlier.remote.targetParameters[L"brisol-queued-timestamp"] = L"100";
  Offer(earlier);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kRemote, L"remote early@example.org", L"remote late@example.org",
                                               L"remote bob@example.org"}));
  EXPECT_EQ(list_->GetRemoteCallCount(), 3);
  // Ending the call that is not queued must leave the two queued ones in the list.
  End(ringing);
  ASSERT_TRUE(PumpUntil([&] { return list_->GetRemoteCallCount() == 2; }));
  testsupport::gui::SaveScreenshot(*frame_, "remote-calls-queued");
}

}  // namespace
