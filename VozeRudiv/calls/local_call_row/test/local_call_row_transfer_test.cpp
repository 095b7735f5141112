// The call row's transfers: starting one with its options, the other rows
// offering themselves as the target (button and drop), the outcome the row
// reports, and the blinking after a failure.
#include "call_row_fixture.h"
#include "ui/controls/bitmap_dropdown_button.h"

namespace {

using namespace calltest;

class CallRowTransferTest : public LocalCallRowTest {
 protected:
  // A second call, with its own row below the first.
  gui::LocalCallListItem& MakeOtherRow(const std::wstring& name) {
    other_ = boost::make_shared<LocalCallChannelDouble>();
    other_->id = L"8";
    other_->SetRemote(name, L"bob@example.com");
    otherRow_ = new gui::LocalCallListItem(list_, list_, other_, false);
    list_->AddItem(otherRow_);
    frame_->Layout();
    PumpIdle();
    return *otherRow_;
  }

  // The first call waits for its target, as the channel registers it.
  void StartTransferOfFirst() {
    channel_->Move(State::StateTransferring, L"Transferring");
    channel_->transferring = true;
    appState_.SetTransferStarted(channel_.get());
  }

  bool TargetShown(gui::LocalCallListItem& row) { return row.GetTransferToHereButton()->IsShown(); }

  boost::shared_ptr<LocalCallChannelDouble> other_;
  gui::LocalCallListItem* otherRow_ = nullptr;
};

// Every way of starting a transfer sets both transfer flags of the target
// pick, so a later plain start never inherits a bypass.
TEST_F(CallRowTransferTest, StartsSetTheTransferFlags) {
  settings_.SetString(L"/configuration/transferDiversionBypass", L"true");
  MakeRow();
  channel_->Move(State::StateConnected, L"Connected");
  auto& split = Find<wxBitmapDropdownButton>("AdvancedTransferButton");
  struct Case {
    const char* what;
    std::function<void()> start;
    bool transferClicked, bypass, voicemail;
  };
  const auto menu = [&](int tag) {
    wxBitmapDropdownMenuEvent event(wxEVT_BITMAP_DROPDOWN_MENU, split.GetId(), tag);
    event.SetEventObject(&split);
    split.ProcessWindowEvent(event);
  };
  const auto button = [&] {
    wxCommandEvent event(wxEVT_BUTTON, gui::LocalCallListItem::IdTransfer);
    event.SetEventObject(&split);
    split.ProcessWindowEvent(event);
  };
  const Case cases[] = {
      {"bypass entry", [&] { menu(1); }, true, true, false},
      {"plain button after it", button, true, false, false},
      {"unknown entry", [&] { menu(7); }, false, false, false},
      {"Call menu with both", [&] { row_->HandleMenuTransferStart(true, true); }, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    callManager_.options.transferBypassDiversion = true;
    callManager_.options.transferToVoicemail = true;
    channel_->actions.clear();
    c.start();
    EXPECT_EQ(channel_->actions,
              c.transferClicked ? std::vector<std::wstring>{L"TransferClick"} : std::vector<std::wstring>{});
    EXPECT_EQ(callManager_.options.transferBypassDiversion, c.bypass);
    EXPECT_EQ(callManager_.options.transferToVoicemail, c.voicemail);
  }
  // The next call's own bypass is a different choice and stays untouched.
  EXPECT_FALSE(callManager_.options.bypassDiversionRules);
}

// "Transfer to here" stands only on rows that can take the call: not on
// the source, not while ringing or ending, not on a monitored row.
TEST_F(CallRowTransferTest, TargetButtonOnlyWhereTheCallCanBeTaken) {
  MakeRow();
  auto& target = MakeOtherRow(L"Bob Stone");
  struct Case {
    State state;
    bool shown;
  };
  StartTransferOfFirst();
  EXPECT_FALSE(TargetShown(*row_)) << "the source";
  for (const Case& c : {Case{State::StateConnected, true}, Case{State::StateOnHold, true},
                        Case{State::StateRemoteHold, true}, Case{State::StateTransferring, true},
                        Case{State::StateRinging, false}, Case{State::StateCalling, false},
                        Case{State::StateDisconnecting, false}}) {
    SCOPED_TRACE(static_cast<int>(c.state));
    other_->Move(c.state, L"state");
    EXPECT_EQ(TargetShown(target), c.shown);
  }
  other_->Move(State::StateConnected, L"Connected");
  appState_.SetTransferFinished();
  EXPECT_FALSE(TargetShown(target));

  // A row made while a transfer waits shows the button at once.
  appState_.SetTransferStarted(channel_.get());
  auto& late = MakeOtherRow(L"Carl Late");
  other_->Move(State::StateConnected, L"Connected");
  EXPECT_TRUE(TargetShown(late));
  auto monitored = boost::make_shared<LocalCallChannelDouble>();
  monitored->SetState(State::StateConnected, L"Connected");
  auto* monitoredRow = new gui::MonitoredCallListItem(list_, list_, monitored, true);
  list_->AddItem(monitoredRow);
  EXPECT_FALSE(monitoredRow->GetTransferToHereButton()->IsShown());
}

TEST_F(CallRowTransferTest, TransferToHereHandsThisCallToTheWaitingOne) {
  MakeRow();
  auto& target = MakeOtherRow(L"Bob Stone");
  other_->Move(State::StateConnected, L"Connected");
  int chosen = 0;
  auto progress = appState_.ConnectOnTransferProgress([&] { ++chosen; });
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));

  // Nothing waits (the button is hidden then, but a late click may come).
  wxCommandEvent late(wxEVT_BUTTON, gui::LocalCallListItem::IdTransferToHere);
  late.SetEventObject(target.GetTransferToHereButton());
  target.GetTransferToHereButton()->ProcessWindowEvent(late);
  EXPECT_TRUE(channel_->actions.empty());

  StartTransferOfFirst();
  // The engine refuses (a partner is still set): the call keeps waiting.
  channel_->transferResult = mdl::ICallControl::OperationNotPossible;
  ClickOn(*target.GetTransferToHereButton());
  EXPECT_EQ(channel_->actions, std::vector<std::wstring>{L"TransferToCall"});
  EXPECT_EQ(chosen, 0);

  channel_->transferResult = mdl::ICallControl::OperationPending;
  channel_->actions.clear();
  ClickOn(*target.GetTransferToHereButton());
  EXPECT_EQ(channel_->actions, std::vector<std::wstring>{L"TransferToCall"});
  EXPECT_EQ(chosen, 1);
  EXPECT_TRUE(other_->actions.empty());
}

TEST_F(CallRowTransferTest, CancelFromTheNoticeCancelsThisCallsTransfer) {
  MakeRow();
  channel_->Move(State::StateTransferring, L"Transferring");
  channel_->actions.clear();
  row_->GetStateNotice().FindMember(L"Cancel")->Click();
  EXPECT_EQ(channel_->actions, std::vector<std::wstring>{L"TransferCancelClick"});
}

// The outcome: under 400 the row says where the call went; from 400 on it
// reports the failure and the target's reason in a notice, the feedback
// line and with a sound. An attended transfer reports from the hold it
// went back to (it never shows the blind transfer's status).
TEST_F(CallRowTransferTest, OutcomeIsReportedByItsCode) {
  struct Case {
    long code;
    bool attended;
    const wchar_t* destination;
    const wchar_t* notice;     // the last notice shown
    const char* status;        // the status line, empty: the state's
    const char* feedback;      // empty: none shown
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {200, false, L"sip:carl@example.com", L"Transferring Anna Berg to sip:carl@example.com",
       "Transferring to sip:carl@example.com", "", {}},
      {399, false, L"sip:carl@example.com", L"Transferring Anna Berg to sip:carl@example.com",
       "Transferring to sip:carl@example.com", "", {}},
      {400, false, L"sip:carl@example.com", L"Transfer of Anna Berg to sip:carl@example.com failed: error 400. ", "",
       "Transfer to sip:carl@example.com failed: error 400", {"attention", "error"}},
      {486, false, L"", L"Transfer of Anna Berg failed: busy (486). ", "", "Transfer failed: busy (486)",
       {"attention", "error"}},
      {486, true, L"Carol", L"Transfer of Anna Berg to Carol failed: busy (486). ", "",
       "Transfer to Carol failed: busy (486)", {"attention", "error"}},
      {603, true, L"Carol", L"Transfer of Anna Berg to Carol failed: declined (603). ", "",
       "Transfer to Carol failed: declined (603)", {"attention", "error"}},
      {481, true, L"Carol", L"Transfer of Anna Berg to Carol failed: call ended (481). ", "",
       "Transfer to Carol failed: call ended (481)", {"attention", "error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    MakeRow();
    channel_->Move(State::StateTransferring, L"Transferring");
    if (c.attended) {
      channel_->Move(State::StateOnHold, L"On Hold");
    } else {
      channel_->Move(State::StateBlindTransferring, L"Transferring");
    }
    alerts_->Take();
    channel_->transferCompleted(channel_, c.code, c.destination);
    ASSERT_NE(LastNotice(), nullptr);
    EXPECT_EQ(LastNotice()->GetText(), c.notice);
    EXPECT_EQ(LastNotice()->IsClosable(), c.code >= 400);
    Tick(5);
    if (*c.status) {
      EXPECT_EQ(row_->GetDurationText()->GetLabel(), wxString(c.status) + " 00:00:05");
    }
    EXPECT_EQ(row_->IsFeedbackShown(), *c.feedback != 0);
    if (*c.feedback) {
      EXPECT_EQ(row_->GetFeedbackText()->GetLabel(), c.feedback);
    }
    EXPECT_EQ(alerts_->Take(), c.sounds);
    EXPECT_FALSE(row_->GetTransferNotice().IsShown());
    list_->RemoveItem(row_);
    mdl::LiveAidManager::Get().DropAdopted();
  }
}

// A failed transfer makes the status alternate every 700 ms between the
// row's plain colours and the state's, until the call no longer reports
// the failure.
TEST_F(CallRowTransferTest, FailedTransferBlinksUntilTheCallMovesOn) {
  MakeRow();
  channel_->Move(State::StateOnHold, L"On Hold");
  Tick(2);
  const wxColour stateColour = row_->GetDurationText()->GetBackgroundColour();
  channel_->transferFailed = true;
  channel_->channelUpdated(channel_);
  ASSERT_TRUE(row_->IsBlinking());
  for (bool plain : {true, false, true, false}) {
    EXPECT_EQ(row_->IsShowingBlinkPhase(), plain);
    EXPECT_EQ(row_->GetDurationText()->GetBackgroundColour(), plain ? row_->GetBackgroundColour() : stateColour);
    EXPECT_EQ(timers_.NextDueIn(), std::optional<std::uint64_t>(700));
    timers_.Advance(700);
  }
  // More updates while it blinks start no second blinking.
  channel_->channelUpdated(channel_);
  EXPECT_EQ(timers_.Pending(), 1u);

  channel_->transferFailed = false;
  channel_->channelUpdated(channel_);
  EXPECT_FALSE(row_->IsBlinking());
  EXPECT_EQ(timers_.Pending(), 0u);
  EXPECT_EQ(row_->GetDurationText()->GetBackgroundColour(), stateColour);
}

// Dragging one call onto another row, with the real pointer: the dragged
// call is transferred to that row's call and a notice names both.
TEST_F(CallRowTransferTest, DroppingACallOnAnotherRowTransfersIt) {
  frame_->SetSize(640, 300);
  MakeRow();
  auto& target = MakeOtherRow(L"Bob Stone");
  channel_->Move(State::StateOnHold, L"On Hold");
  other_->Move(State::StateConnected, L"Connected");
  calls_.known = {channel_, other_};
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));

  // The pointer goes down on `from` and is let go over `to`. The toolkit
  // runs the drag in a loop of its own, so a timer moves the pointer on:
  // once the drag runs (or, when none is expected, at once). Escape ends a
  // drag that is still running long after, so the test never hangs.
  const auto drag = [&](wxWindow& from, wxWindow& to, bool expectDrag) {
    // The row's own blank strip under its texts.
    const wxPoint start = from.ClientToScreen(wxPoint(30, from.GetClientSize().y - 4));
    const wxPoint end = to.ClientToScreen(wxPoint(200, to.GetClientSize().y - 6));
    std::function<bool()> dragging;
    if (expectDrag) dragging = [] { return gui::LocalCallListItem::GetDraggedRow() != nullptr; };
    EXPECT_TRUE(testsupport::gui::DragPointer(start, end, testsupport::gui::ScreenScale(from), dragging))
        << "the pointer was let go before the drag ended";
  };

  drag(*row_, target, true);
  EXPECT_EQ(channel_->actions, std::vector<std::wstring>{L"TransferToCall"});
  EXPECT_TRUE(other_->actions.empty());
  ASSERT_NE(LastNotice(), nullptr);
  EXPECT_EQ(LastNotice()->GetText(), L"Attended transfer: Anna Berg to Bob Stone");
  EXPECT_EQ(gui::LocalCallListItem::GetDraggedRow(), nullptr);

  // Onto itself: refused, nothing asked of any call.
  channel_->actions.clear();
  const std::size_t notices = mdl::LiveAidManager::Get().GetShown().size();
  drag(*row_, *row_, true);
  EXPECT_TRUE(channel_->actions.empty());
  EXPECT_EQ(mdl::LiveAidManager::Get().GetShown().size(), notices);

  // A call that cannot be transferred does not start a drag.
  other_->canTransfer = false;
  drag(target, *row_, false);
  EXPECT_TRUE(other_->actions.empty());
  EXPECT_TRUE(channel_->actions.empty());
}

TEST_F(CallRowTransferTest, Screenshots) {
  frame_->SetSize(640, 260);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  MakeRow();
  MakeOtherRow(L"Bob Stone");
  list_->ExpandItem(otherRow_, true);
  other_->Move(State::StateConnected, L"Connected");
  StartTransferOfFirst();
  Tick(12);
  other_->durationChanged(other_, boost::posix_time::seconds(40));
  frame_->Layout();
  PumpIdle();
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "transfer-target-mode")));

  appState_.SetTransferFinished();
  channel_->transferring = false;
  channel_->Move(State::StateBlindTransferring, L"Transferring");
  channel_->transferCompleted(channel_, 486, L"sip:carl@example.com");
  channel_->Move(State::StateOnHold, L"On Hold");
  channel_->transferFailed = true;
  channel_->channelUpdated(channel_);
  Tick(14);
  frame_->Layout();
  PumpIdle();
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "transfer-failed")));
}

}  // namespace
