// The conference row over a conference double: its title and lines, hold
// and resume, leaving the meeting (with its question) and hanging up one
// participant by a replacing call.
#include "calls/conference_row/local_conf_call_list_item.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "calls/conference_row/local_call_sizer.h"
#include "calls/local_call_row/call_row_services.h"
#include "engine/call/icall_media_source.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "program_pictures.h"
#include "support/doubles/adhoc_conf_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/manual_timer_source.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/static_text.h"
#include "ui/lists/list_window.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

using mdl::adhocconf::AdHocConfEndpoint;
using mdl::adhocconf::AdHocConfParticipant;
using State = mdl::ILocalCallChannel::State;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;

// Records the replacing calls it is asked for and hands out call doubles.
struct ConferenceCallsDouble : doubles::LocalCallManagerDouble {
  // Stands in for the call manager: it notes the address and, if present, the dialog to be
  // replaced, then returns a fresh call double. The test keeps that double in `last` to drive its
  // states by hand.
  mdl::ILocalCallChannel::Ptr CreateOutgoing(const mdl::OutgoingCallRequest& request) override {
    std::ostringstream target;
    request.target.encode(target);
    placed.push_back(target.str());
    if (request.replaces) {
      // For Dora this gives "dialog-Dora Lind;to-tag=to-Dora Lind;from-tag=from-Dora Lind", so
      // mixed-up tags or a wrong participant show in the comparison.
      replaced.push_back(request.replaces->callId + ";to-tag=" + request.replaces->toTag +
                         ";from-tag=" + request.replaces->fromTag);
    }
    last = boost::make_shared<doubles::LocalCallChannelDouble>();
    return last;
  }
  std::vector<std::string> placed;
  std::vector<std::string> replaced;
  boost::shared_ptr<doubles::LocalCallChannelDouble> last;
};

// Makes a participant with one device, whose address equals the participant's entity. The tags and
// the dialog id are built from the name, so a recorded call tells whose dialog it replaced.
AdHocConfParticipant Participant(const std::wstring& name, const std::wstring& entity,
                                 const std::wstring& status = L"connected") {
  return {name, entity, {AdHocConfEndpoint{entity, status, L"to-" + name, L"from-" + name, L"dialog-" + name}}};
}

// The entity has to equal the address formed from remote_, user id "alice" at "example.com";
// otherwise the row would not recognise this participant as the user.
const AdHocConfParticipant kMe = Participant(L"alice", L"sip:alice@example.com");
const AdHocConfParticipant kBob = Participant(L"Bob Stone", L"sip:bob@example.com");
const AdHocConfParticipant kCarl = Participant(L"Carl Moor", L"sip:carl@example.com", L"on-hold");
const AdHocConfParticipant kDora = Participant(L"Dora Lind", L"sip:dora@example.com", L"dialing-out");

class ConferenceRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlook::LoadProgramPictures(look_);
    services_.localCallManager = &calls_;
    services_.timers = &timers_;
    services_.remoteSettings = &remote_;
    // Must come before a row is made: lines read the own address and display name from these
    // services while they are being built.
    gui::SetCallRowServices(&services_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Calls", wxDefaultPosition, wxSize(560, 320));
    list_ = new gui::PlainListWindow(frame_, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    conference_.state = State::StateConnected;
    conference_.stateText = L"Connected";
  }
  void TearDown() override {
    // A top-level window is deleted only when the event loop gets to it. Pumping here makes the
    // rows go while the services and the conference double still exist.
    frame_->Destroy();
    PumpIdle();
    gui::SetCallRowServices(nullptr);
    mdl::LiveAidManager::Get().DropAdopted();
  }

  // The participants have to be set on the double beforehand, because the row reads them in its
  // constructor. The list is the row's parent, and it is expanded so that the lines can be seen
  // and clicked.
  gui::LocalConfCallListItem& MakeRow() {
    row_ = new gui::LocalConfCallListItem(list_, list_, conference_.Self());
    list_->AddItem(row_);
    list_->ExpandItem(row_, true);
    frame_->Layout();
    PumpIdle();
    return *row_;
  }

  // The names come in the order of the entities, so expected lists start with alice, then bob,
  // then carl.
  std::vector<std::wstring> LineNames() const {
    std::vector<std::wstring> names;
    for (auto* line : row_->GetLines()) names.push_back(line->GetNameText()->GetLabel().ToStdWstring());
    return names;
  }

  // Compares the entity alone, so kCarl still finds his line after his status has changed.
  gui::LocalCallSizer& LineOf(const AdHocConfParticipant& participant) {
    for (auto* line : row_->GetLines()) {
      if (line->GetParticipant().entity == participant.entity) return *line;
    }
    throw std::runtime_error("no line");
  }

  // The hang-up question the row put up, if any.
  static MessageDialog* Question() {
    // A destroyed dialog stays in this list until the event loop deletes it, so one already on its
    // way out must not count as an open question.
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<MessageDialog*>(window); dialog && !dialog->IsBeingDeleted()) return dialog;
    }
    return nullptr;
  }

  testlook::TestLook look_;
  ConferenceCallsDouble calls_;
  testsupport::ManualTimerSource timers_;
  mdl::RemoteSettings remote_{
      "<user-info><user-settings><user-id>alice</user-id><display-name>Alice Example</display-name>"
      "</user-settings><sip-server-settings><domain>example.com</domain></sip-server-settings></user-info>"};
  gui::CallRowServices services_;
  doubles::AdHocConfDouble conference_;
  wxFrame* frame_ = nullptr;
  gui::ListWindow* list_ = nullptr;
  gui::LocalConfCallListItem* row_ = nullptr;
};

TEST_F(ConferenceRowTest, LinesFollowTheParticipants) {
  conference_.participants = {kMe, kBob};
  MakeRow();
  EXPECT_EQ(row_->GetTitleText()->GetLabel(), "2 call(s) in meeting");
  EXPECT_EQ(LineNames(), (std::vector<std::wstring>{L"Alice Example (You)", L"Bob Stone"}));
  EXPECT_EQ(LineOf(kBob).GetStateText()->GetLabel(), "Ongoing");

  conference_.SetParticipants({kMe, kBob, kCarl});
  EXPECT_EQ(row_->GetTitleText()->GetLabel(), "3 call(s) in meeting");
  EXPECT_EQ(LineOf(kCarl).GetStateText()->GetLabel(), gui::CallListItem::TranslateStatusText(L"on-hold"));

  // A changed status reaches the line of the same participant.
  AdHocConfParticipant carlBack = kCarl;
  // Only the status differs from kCarl. The line has to keep its identity and take over the new
  // record, which turns "on-hold" into "Ongoing".
  carlBack.endpoints.front().status = L"connected";
  conference_.SetParticipants({kMe, kBob, carlBack});
  EXPECT_EQ(LineOf(kCarl).GetStateText()->GetLabel(), "Ongoing");

  conference_.SetParticipants({kMe, carlBack});
  EXPECT_EQ(LineNames(), (std::vector<std::wstring>{L"Alice Example (You)", L"Carl Moor"}));
  EXPECT_EQ(row_->GetTitleText()->GetLabel(), "2 call(s) in meeting");

  // Collapsed, the lines hide; expanded, they show again.
  list_->ExpandItem(row_, false);
  // The label is a child of the row, nested two sizers below the hidden area, so this also checks
  // that hiding goes all the way down.
  EXPECT_FALSE(LineOf(kCarl).GetNameText()->IsShown());
  list_->ExpandItem(row_, true);
  EXPECT_TRUE(LineOf(kCarl).GetNameText()->IsShown());
}

// After lines came and went, each hang-up button still acts for its own
// participant.
TEST_F(ConferenceRowTest, EachLineHangsUpItsOwnParticipant) {
  // Three lines take the ids 7256 to 7258. Bob leaves and Dora joins, and she gets 7259; an id
  // taken from the number of lines would have repeated 7258.
  conference_.participants = {kMe, kBob, kCarl};
  MakeRow();
  conference_.SetParticipants({kMe, kCarl});
  conference_.SetParticipants({kMe, kCarl, kDora});
  frame_->Layout();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  EXPECT_NE(LineOf(kCarl).GetHangupButton()->GetId(), LineOf(kDora).GetHangupButton()->GetId());

  // With three in the meeting and Dora not being the user, the click takes the path of the
  // replacing call and not that of leaving.
  ClickOn(*LineOf(kDora).GetHangupButton());
  ASSERT_EQ(calls_.placed.size(), 1u);
  EXPECT_EQ(calls_.placed[0], "\"Dora Lind\" <sip:dora@example.com>");
  EXPECT_EQ(calls_.replaced, std::vector<std::string>{"dialog-Dora Lind;to-tag=to-Dora Lind;from-tag=from-Dora Lind"});
  EXPECT_TRUE(conference_.actions.empty()) << "the user stays";

  // The replacing call is hung up on a later turn once it connects.
  auto call = calls_.last;
  call->Move(State::StateCalling, L"Calling");
  // Calling alone must not schedule the hang-up; the timer is started by the connected state.
  EXPECT_EQ(timers_.Pending(), 0u);
  call->Move(State::StateConnected, L"Connected");
  EXPECT_TRUE(call->actions.empty());
  // The delay is zero, yet the timer still has to run: the hang-up happens in the timer's turn,
  // not inside the state signal checked just above.
  timers_.Advance(0);
  EXPECT_EQ(call->actions, std::vector<std::wstring>{L"HangupClick"});
}

TEST_F(ConferenceRowTest, LeavingAsksOnlyWhenOthersCouldTalkOn) {
  // The two conditions of AsksBeforeLeaving are varied separately: too few participants with a
  // call, then enough participants without one. Only the middle case meets both.
  struct Case {
    const char* what;
    mdl::adhocconf::AdHocConfParticipants participants;
    bool hasCall;
    bool asked;
  };
  const Case cases[] = {
      {"two: leave at once", {kMe, kBob}, true, false},
      {"four with the call: ask", {kMe, kBob, kCarl, kDora}, true, true},
      {"four without the call: leave", {kMe, kBob, kCarl, kDora}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    conference_.participants = c.participants;
    conference_.hasCall = c.hasCall;
    conference_.actions.clear();
    MakeRow();
    // The event is sent straight to the button, so the window need not be active. As a command
    // event it travels up to the row, which has bound the id.
    wxCommandEvent click(wxEVT_BUTTON, gui::LocalConfCallListItem::IdHangupAll);
    row_->GetHangupAllButton()->ProcessWindowEvent(click);
    EXPECT_EQ(Question() != nullptr, c.asked);
    if (c.asked) {
      EXPECT_TRUE(conference_.actions.empty());
      // Emitting the signal directly answers the question without a click. That does not close the
      // dialog, so it is destroyed by hand, and the pump removes it before the next question is
      // looked for.
      Question()->okSignal();
      EXPECT_EQ(conference_.actions, std::vector<std::wstring>{L"Disconnect:1"});
      Question()->Destroy();
      PumpIdle();
      // The row outlives the first answer in this test, so it can be asked again for the other
      // one. "Disconnect:1" lets the others continue, "Disconnect:0" ends the meeting.
      row_->HangupConference();
      Question()->cancelSignal();
      EXPECT_EQ(conference_.actions, (std::vector<std::wstring>{L"Disconnect:1", L"Disconnect:0"}));
      Question()->Destroy();
      PumpIdle();
    } else {
      EXPECT_EQ(conference_.actions, std::vector<std::wstring>{L"Disconnect:0"});
    }
    // The next case makes its own row over the same conference double, so this one must not stay
    // in the list.
    list_->RemoveItem(row_);
  }

  // The user's own line, and any line of a meeting of two, leave too.
  conference_.participants = {kMe, kBob, kCarl};
  conference_.hasCall = true;
  MakeRow();
  conference_.actions.clear();
  // Three participants with a call: the own line leads to the question instead of a replacing
  // call.
  row_->HangupClick(kMe);
  ASSERT_NE(Question(), nullptr);
  Question()->cancelSignal();
  EXPECT_EQ(conference_.actions, std::vector<std::wstring>{L"Disconnect:0"});
  Question()->Destroy();
  PumpIdle();
  conference_.SetParticipants({kMe, kBob});
  // The count has dropped to two, so Bob's line ends the conference and no call is placed.
  row_->HangupClick(kBob);
  EXPECT_TRUE(calls_.placed.empty());
}

// Moving the meeting to the meeting server fails: a notice says why.
TEST_F(ConferenceRowTest, MoveFailuresBecomeNotices) {
  struct Case {
    std::function<void()> failure;
    const wchar_t* notice;
  };
  const Case cases[] = {
      {[] { throw mdl::adhocconf::MeetingAddressInvalid("sip:"); }, L"The meeting server address is invalid"},
      {[] { throw std::runtime_error("refused"); }, L"An error occurred during setup of the meet"},
  };
  conference_.participants = {kMe, kBob, kCarl};
  MakeRow();
  for (const Case& c : cases) {
    // The same row serves both cases; asking again connects it to the new dialog.
    conference_.disconnectFailure = c.failure;
    row_->HangupConference();
    ASSERT_NE(Question(), nullptr);
    Question()->okSignal();
    const auto& shown = mdl::LiveAidManager::Get().GetShown();
    ASSERT_FALSE(shown.empty());
    // Notices pile up over the cases, so the newest one is compared.
    EXPECT_EQ(shown.back()->GetText(), c.notice);
    Question()->Destroy();
    PumpIdle();
  }
}

// What the focus sent cannot always be called: a device address that is
// no SIP address places nothing and says so; a participant without a
// device is left alone silently.
TEST_F(ConferenceRowTest, SingleHangupThatCannotStart) {
  AdHocConfParticipant garbled = Participant(L"Eve Odd", L"sip:eve@example.com");
  // Only the device's address is broken while the participant's entity stays valid, so the refusal
  // must come from the device address.
  garbled.endpoints.front().entity = L"<<no address>>";
  AdHocConfParticipant deviceless{L"Finn Bare", L"sip:finn@example.com", {}};
  conference_.participants = {kMe, kBob, garbled, deviceless};
  MakeRow();
  // The notice manager is shared, so the checks count from what is already shown.
  const std::size_t notices = mdl::LiveAidManager::Get().GetShown().size();
  row_->HangupClick(deviceless);
  EXPECT_EQ(mdl::LiveAidManager::Get().GetShown().size(), notices);
  row_->HangupClick(garbled);
  EXPECT_TRUE(calls_.placed.empty());
  ASSERT_EQ(mdl::LiveAidManager::Get().GetShown().size(), notices + 1);
  EXPECT_EQ(mdl::LiveAidManager::Get().GetShown().back()->GetText(), L"Eve Odd cannot be hung up alone");
  EXPECT_TRUE(conference_.actions.empty());
}

// The question is modeless: the row may be gone before it is answered.
TEST_F(ConferenceRowTest, QuestionAnsweredAfterTheRowWentDoesNothing) {
  conference_.participants = {kMe, kBob, kCarl};
  MakeRow();
  row_->HangupConference();
  ASSERT_NE(Question(), nullptr);
  // Removing the row also ends its scoped connections to the question, which is what keeps a late
  // answer away from it.
  list_->RemoveItem(row_);
  PumpIdle();
  // The dialog may go with the row, its parent; if it stays, its answer
  // must not reach the destroyed row.
  if (MessageDialog* question = Question()) {
    question->okSignal();
    question->Destroy();
    PumpIdle();
  }
  EXPECT_TRUE(conference_.actions.empty());
}

TEST_F(ConferenceRowTest, HoldButtonFollowsTheConferenceCall) {
  conference_.participants = {kMe, kBob, kCarl};
  MakeRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  auto& hold = *row_->GetHoldButton();
  EXPECT_EQ(hold.GetToolTipText(), "Hold");
  ClickOn(hold);
  EXPECT_EQ(conference_.actions, std::vector<std::wstring>{L"Hold"});

  // The recorded "Hold" does not change the double's state, so the change is played here, and the
  // button follows the signal.
  conference_.Move(State::StateOnHold, L"On Hold");
  EXPECT_EQ(hold.GetToolTipText(), "Resume");
  wxMenu menu;
  row_->FillContextMenu(menu);
  EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), "Resume");
  // The selection is cleared first, so that the check below can only pass if resuming selected the
  // row.
  list_->SelectItem(nullptr);
  ClickOn(hold);
  EXPECT_EQ(conference_.actions, (std::vector<std::wstring>{L"Hold", L"Resume"}));
  EXPECT_EQ(list_->GetSelectedItem(), row_) << "resuming selects the row";

  // During the change neither holding nor resuming is possible, so the button is disabled.
  conference_.Move(State::StateHolding, L"Holding");
  EXPECT_FALSE(hold.IsEnabled());
}

TEST_F(ConferenceRowTest, EndedConferenceLeavesTheList) {
  conference_.participants = {kMe, kBob};
  MakeRow();
  conference_.terminated(conference_.Self());
  // The row is still listed when the signal returns, and it disappears once events are processed.
  // Removing it at once would destroy it during its own handler.
  EXPECT_EQ(list_->GetItems().size(), 1u) << "not inside the signal";
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return list_->GetItems().empty(); }));
}

TEST_F(ConferenceRowTest, Screenshot) {
  conference_.participants = {kMe, kBob, kCarl};
  MakeRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  frame_->Layout();
  PumpIdle();
  testsupport::gui::SaveScreenshot(*frame_, "local-conference-row");
}

}  // namespace
