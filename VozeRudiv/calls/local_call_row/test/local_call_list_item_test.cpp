// The call row of a call on screen, driven by a channel double: what it
// shows in each state, what its buttons, menus and notices ask of the call,
// and what a failed call tells the user.
#include "call_row_fixture.h"
#include "support/doubles/adhoc_conf_double.h"
#include "support/doubles/cti_call_channel_double.h"

namespace {

using namespace calltest;

// What the row shows and offers in each state of its call.
TEST_F(LocalCallRowTest, EachStateShowsItsStatusColoursAndButtons) {
  // A state to move the call to, then what the row must read: the status line with its two
  // colours, the enabled state of five buttons, and the hold button's tip.
  struct Case {
    State state;
    const wchar_t* stateText;
    bool tick;  // the status line of these states is written by the duration tick
    const char* status;
    wxColour background;
    wxColour text;
    bool answer, hold, hangup, transfer, silence;
    const char* holdTip;
  };
  const wxColour grey(63, 63, 61), green(93, 169, 46), yellow(245, 202, 17), red(255, 0, 0);
  const Case cases[] = {
      {State::StateCalling, L"Calling", false, "Outgoing...", grey, *wxWHITE, false, false, true, false, false,
       "Hold Call"},
      {State::StateRinging, L"Ringing", false, "Incoming...", grey, *wxWHITE, true, false, true, false, true,
       "Hold Call"},
      {State::StateConnected, L"Connected", true, "Ongoing 00:00:03", green, *wxWHITE, false, true, true, true, false,
       "Hold Call"},
      {State::StateOnHold, L"On Hold", true, "On Hold 00:00:03", yellow, *wxBLACK, false, true, true, true, false,
       "Resume Call"},
      {State::StateRemoteHold, L"Remote hold", true, "Remote hold 00:00:03", yellow, *wxBLACK, false, false, true,
       false, false, "Hold Call"},
      {State::StateDisconnecting, L"Disconnecting", false, "Disconnecting...", red, *wxWHITE, false, false, false,
       false, false, "Hold Call"},
  };
  // One row runs through all the cases, so each state is entered from the one before.
  // Disconnecting therefore follows the remote hold.
  MakeRow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    channel_->Move(c.state, c.stateText);
    // Three seconds read as "00:00:03" in the status line. The other states have no time in their
    // text and get no tick.
    if (c.tick) Tick(3);
    auto* status = row_->GetDurationText();
    EXPECT_EQ(status->GetLabel(), c.status);
    if (c.state != State::StateDisconnecting) {
      // A call that is ending keeps the colours it had.
      EXPECT_EQ(status->GetBackgroundColour(), c.background);
      EXPECT_EQ(status->GetForegroundColour(), c.text);
    }
    EXPECT_EQ(Find("AnswerButton").IsEnabled(), c.answer);
    EXPECT_EQ(Find("HoldButton").IsEnabled(), c.hold);
    EXPECT_EQ(Find("HangupButton").IsEnabled(), c.hangup);
    EXPECT_EQ(Find("TransferButton").IsEnabled(), c.transfer);
    EXPECT_EQ(Find("SilenceRingerButton").IsEnabled(), c.silence);
    EXPECT_EQ(Find("HoldButton").GetToolTipText(), c.holdTip);
  }
}

// The status line says the call's new state as it changes, with the time
// the call has run, not only at the next tick of the duration: a call held
// within a second of its answer read "Outgoing..." while it was on hold.
TEST_F(LocalCallRowTest, TheStatusLineSaysANewStateAtOnce) {
  struct Step {
    State state;
    const wchar_t* stateText;
    const char* status;
    wxColour background;
  };
  const wxColour grey(63, 63, 61), green(93, 169, 46), yellow(245, 202, 17);
  // Connected comes twice on purpose: the second time the call returns from hold, and both the
  // text and the green must come back.
  const Step steps[] = {
      {State::StateCalling, L"Calling", "Outgoing...", grey},
      {State::StateConnected, L"Connected", "Ongoing 00:00:00", green},
      {State::StateOnHold, L"On Hold", "On Hold 00:00:00", yellow},
      {State::StateConnected, L"Connected", "Ongoing 00:00:00", green},
      {State::StateRemoteHold, L"Remote hold", "Remote hold 00:00:00", yellow},
  };
  MakeRow();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.status);
    // No tick is sent in this test, so the label can only come from the state change itself.
    channel_->Move(step.state, step.stateText);
    EXPECT_EQ(row_->GetDurationText()->GetLabel(), step.status);
    EXPECT_EQ(row_->GetDurationText()->GetBackgroundColour(), step.background);
    if (step.state == State::StateOnHold) testsupport::gui::SaveScreenshot(*frame_, "call_row_held_at_once");
  }
  // Later changes carry the time run so far.
  channel_->duration = boost::posix_time::seconds(75);
  // 75 seconds are one minute and fifteen, shown as "00:01:15". The value is set on the call and
  // not sent as a tick, so the row has to ask the call for it.
  channel_->Move(State::StateOnHold, L"On Hold");
  EXPECT_EQ(row_->GetDurationText()->GetLabel(), "On Hold 00:01:15");
}

TEST_F(LocalCallRowTest, ButtonsAskTheCallForTheirAction) {
  struct Case {
    State state;
    const char* button;
    const wchar_t* action;
  };
  // The hold button appears three times: it holds a connected call and resumes one that is held,
  // whether by the user or for a transfer.
  const Case cases[] = {
      {State::StateRinging, "AnswerButton", L"AnswerClickWithText:"},
      {State::StateRinging, "HangupButton", L"HangupClick"},
      {State::StateConnected, "HoldButton", L"HoldClick"},
      {State::StateOnHold, "HoldButton", L"UnholdClick"},
      // Held for a transfer counts as held: the toggle resumes.
      {State::StateTransferring, "HoldButton", L"UnholdClick"},
      {State::StateConnected, "TransferButton", L"TransferClick"},
  };
  MakeRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    channel_->Move(c.state, L"Connected");
    // Cleared after the move, so that what is left comes from the click. Comparing the whole list
    // also catches a click that asks for two things.
    channel_->actions.clear();
    ClickOn(Find(c.button));
    // The click is handled in the event loop, so the test pumps until the call has been asked for
    // something.
    ASSERT_TRUE(PumpUntil([&] { return !channel_->actions.empty(); }));
    EXPECT_EQ(channel_->actions, std::vector<std::wstring>{c.action});
  }
}

// The keypad button opens the call's dial pad and closes it when pressed
// again; a dial pad the user closed lets the next press open a new one.
TEST_F(LocalCallRowTest, TheKeypadButtonTogglesTheCallsDialPad) {
  channel_->SetRemote(L"Anna Berg", L"1234");
  // Set without a signal, as no row listens yet; the row reads the name and state when it is made.
  channel_->SetState(State::StateConnected, L"Connected");
  MakeRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  // Collects the dial pads still in use. A closed top-level window stays in wxTopLevelWindows
  // until it is deleted later, so closed pads and those waiting for deletion are skipped; counting
  // them would hide that the pad had gone.
  const auto openPads = [] {
    std::vector<gui::DialPadView*> pads;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* pad = dynamic_cast<gui::DialPadView*>(window);
      if (pad && !pad->IsClosed() && !wxTheApp->IsScheduledForDestruction(pad)) pads.push_back(pad);
    }
    return pads;
  };
  auto& keypad = Find("DialPadButton");
  ASSERT_TRUE(keypad.IsShown());
  ClickOn(keypad);
  ASSERT_TRUE(PumpUntil([&] { return openPads().size() == 1; }));
  EXPECT_EQ(openPads().front()->GetTitle(), "Anna Berg");
  ClickOn(keypad);
  ASSERT_TRUE(PumpUntil([&] { return openPads().empty(); }));
  ClickOn(keypad);
  ASSERT_TRUE(PumpUntil([&] { return openPads().size() == 1; }));
  // Closes the pad from its own window, not through the button. The row has to notice this, or the
  // next click would try to close a pad that is gone instead of opening one.
  openPads().front()->Close();
  ASSERT_TRUE(PumpUntil([&] { return openPads().empty(); }));
  ClickOn(keypad);
  EXPECT_TRUE(PumpUntil([&] { return openPads().size() == 1; }));
}

TEST_F(LocalCallRowTest, SilenceButtonTogglesTheRingerWhileTheCallRings) {
  MakeRow();
  channel_->Move(State::StateRinging, L"Ringing");
  auto& silence = Find("SilenceRingerButton");
  // The event goes straight to the button's handlers. That works at once, without pumping, and
  // also while the button is disabled, which the last part of this test needs.
  wxCommandEvent click(wxEVT_BUTTON, gui::LocalCallListItem::IdSilence);
  // The tip names what the next click will do: after the first click the ringer is silent and the
  // tip offers to unmute it.
  for (const char* tip : {"Unmute Ringer", "Mute Ringer"}) {
    silence.GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(silence.GetToolTipText(), tip);
  }
  EXPECT_EQ(channel_->actions, (std::vector<std::wstring>{L"SilenceRingerClick", L"UnsilenceRingerClick"}));
  // Once the ringing stopped a click changes nothing.
  channel_->Move(State::StateConnected, L"Connected");
  channel_->actions.clear();
  // The button is disabled for a connected call, yet the event still reaches the row, so the row's
  // own check of the state is what keeps the list of actions empty.
  silence.GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(channel_->actions.empty());
  EXPECT_FALSE(row_->IsRingerSilenced());
}

// The main window's call commands arrive in any state: each checks first.
TEST_F(LocalCallRowTest, MenuOperationsCheckWhatTheCallAllows) {
  struct Case {
    State state;
    int operation;
    std::vector<std::wstring> actions;
  };
  // Operation 0 answers, 1 hangs up, 2 toggles hold and 7 transfers. Answer, hang-up and transfer
  // are each tried in a state that allows them and in one that does not, where the list of actions
  // must stay empty.
  const Case cases[] = {
      {State::StateRinging, 0, {L"AnswerClickWithText:"}},
      {State::StateConnected, 0, {}},
      {State::StateConnected, 1, {L"HangupClick"}},
      {State::StateTerminated, 1, {}},
      {State::StateConnected, 2, {L"HoldClick"}},
      {State::StateTransferring, 2, {L"UnholdClick"}},
      {State::StateConnected, 7, {L"TransferClick"}},
      {State::StateRinging, 7, {}},
      {State::StateConnected, 11, {}},
  };
  MakeRow();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " operation " << c.operation);
    channel_->Move(c.state, L"Connected");
    // The move comes first and the clearing second, so the list holds just what the menu operation
    // asked for.
    channel_->actions.clear();
    row_->HandleMenuCallHandling(c.operation);
    EXPECT_EQ(channel_->actions, c.actions);
  }
}

TEST_F(LocalCallRowTest, ContextMenuOffersWhatTheStateAllows) {
  struct Case {
    State state;
    bool answer;
    const char* holdLabel;
    bool hold;
    bool hangup;
  };
  // Answering is offered while the call rings and holding is not; once connected it is the other
  // way round. Hanging up is possible in all four states.
  const Case cases[] = {
      {State::StateRinging, true, "Hold", false, true},
      {State::StateConnected, false, "Hold", true, true},
      {State::StateOnHold, false, "Resume", true, true},
      // Held for a transfer: the entry reads "Hold" and resumes.
      {State::StateTransferring, false, "Hold", false, true},
  };
  MakeRow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    channel_->Move(c.state, L"Connected");
    // A new menu for each state, so the count of three entries covers a single filling.
    wxMenu menu;
    row_->FillContextMenu(menu);
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_EQ(menu.IsEnabled(gui::LocalCallListItem::IdAnswer), c.answer);
    EXPECT_EQ(menu.GetLabelText(gui::LocalCallListItem::IdHold), c.holdLabel);
    EXPECT_EQ(menu.IsEnabled(gui::LocalCallListItem::IdHold), c.hold);
    EXPECT_EQ(menu.IsEnabled(gui::LocalCallListItem::IdHangup), c.hangup);
  }
  // A chosen entry comes back as a menu command to the row.
  channel_->Move(State::StateConnected, L"Connected");
  channel_->actions.clear();
  // Sends the command the menu would send for the chosen entry, without opening the menu on the
  // screen.
  wxCommandEvent hangup(wxEVT_MENU, gui::LocalCallListItem::IdHangup);
  row_->GetEventHandler()->ProcessEvent(hangup);
  EXPECT_EQ(channel_->actions, std::vector<std::wstring>{L"HangupClick"});
}

TEST_F(LocalCallRowTest, StateNoticesFollowTheCall) {
  struct Case {
    State state;
    bool canAnswer;
    std::vector<std::wstring> notices;
  };
  // The order of the cases matters: the blind transfer must follow the transfer, since it is the
  // notices of that earlier step that have to stay. Words in square brackets are the notice's
  // links and pictures.
  const Case cases[] = {
      {State::StateCalling, false, {L"Calling Anna Berg...[Cancel]"}},
      {State::StateRinging, true, {L"Anna Berg is calling. [Answer][Decline]"}},
      {State::StateRinging, false, {L"Anna Berg is calling. [Decline]"}},
      {State::StateTransferring,
       false,
       {L"Transfer of Anna Berg started. [Cancel]",
        L"Please pick a Contact or an active Call and press the [liveaid_transfer_dark.png] symbol. ",
        L"Anna Berg on hold[Resume]"}},
      // A blind transfer under way leaves the transfer notices standing.
      {State::StateBlindTransferring,
       false,
       {L"Transfer of Anna Berg started. [Cancel]",
        L"Please pick a Contact or an active Call and press the [liveaid_transfer_dark.png] symbol. "}},
      {State::StateConnected, false, {}},
      {State::StateOnHold, false, {L"Anna Berg on hold[Resume]"}},
  };
  MakeRow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // The state is set without a signal, then the rest of the call, and the signal is sent by hand
    // last. Move would tell the row about the new state before canAnswer had its value.
    channel_->SetState(c.state, L"x");
    channel_->canAnswer = c.canAnswer;
    // With the hold taken off, the "on hold" notice has to go while the two transfer notices stay:
    // three texts become two.
    if (c.state == State::StateBlindTransferring) channel_->localHold = false;
    channel_->stateChanged(channel_);
    // ShownNotices also compares the live aid list on the screen with what was posted, so each
    // state checks both.
    EXPECT_EQ(ShownNotices(), c.notices);
  }
}

TEST_F(LocalCallRowTest, NoticeActionsActOnTheCall) {
  MakeRow();
  channel_->Move(State::StateRinging, L"Ringing");
  // Click on a notice's member acts at once, so no events need to be pumped before the actions are
  // compared.
  row_->GetStateNotice().FindMember(L"Answer")->Click();
  row_->GetStateNotice().FindMember(L"Decline")->Click();
  channel_->Move(State::StateOnHold, L"On Hold");
  row_->GetHoldNotice().FindMember(L"Resume")->Click();
  // The list was not cleared in between, so it shows all three clicks in their order.
  EXPECT_EQ(channel_->actions, (std::vector<std::wstring>{L"AnswerClickWithText:", L"HangupClick", L"UnholdClick"}));

  // The reminder shows the hold notice again, as a warning.
  const int shown = row_->GetHoldNotice().GetShowCount();
  // The call is still on hold here. The show count is compared with its earlier value, as entering
  // the hold has already shown the notice.
  channel_->holdReminder(channel_);
  EXPECT_EQ(row_->GetHoldNotice().GetShowCount(), shown + 1);
  EXPECT_EQ(row_->GetHoldNotice().GetIcon(), mdl::LiveAidItem::ExclamationIcon);
}

TEST_F(LocalCallRowTest, CallerWithoutNameIsAnnouncedByNumber) {
  // Set before the row is made, so the ringing notice finds no name and has to use the number.
  channel_->SetRemote(L"", L"+4712345678");
  MakeRow();
  channel_->Move(State::StateRinging, L"Ringing");
  EXPECT_EQ(row_->GetStateNotice().GetText(), L"+4712345678 is calling. [Answer][Decline]");
}

// A failed call: the notice, the status word, the tone and the way out.
TEST_F(LocalCallRowTest, FailedCallsTellWhatHappened) {
  struct Case {
    int status;
    const wchar_t* warning;
    bool monitored;
    const wchar_t* notice;
    const char* statusWord;
    std::vector<std::string> tones;
    bool dialog;
  };
  // Codes 486 and 603 sound the busy tone, the other failures of a local call the error loop. The
  // warning code decides what a 403 offers: 700 gives "Retry", while 701 and 702 give "Log in
  // again" and the dialog, as a 407 does. The last case repeats 486 on a monitored row, which has
  // neither a link nor a tone.
  const Case cases[] = {
      {486, L"", false, L"The user is busy[Retry]", "Busy", {"busy"}, false},
      {603, L"", false, L"The user declined your call[Retry]", "Declined", {"busy"}, false},
      {404, L"", false, L"The user is unknown[Retry]", "Unknown user", {"error loop"}, false},
      {403, L"700", false, L"You are not authorized[Retry]", "Forbidden", {"error loop"}, false},
      {403, L"701", false, L"You are not authorized[Log in again]", "Forbidden", {"error loop"}, true},
      {403, L"702", false, L"You are not authorized[Log in again]", "Forbidden", {"error loop"}, true},
      {407, L"", false, L"The call failed[Log in again][more...]", "Failed", {"error loop"}, true},
      // A call of another device: the notice alone.
      {486, L"", true, L"The user is busy", "Busy", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.monitored);
    // A new call and row for each case. The failure is filled in before the move to the failed
    // state, because that signal is what makes the row read it.
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    channel_->hasFailure = true;
    channel_->failure.statusCode = c.status;
    channel_->failure.warningCode = c.warning;
    MakeRow(c.monitored);
    // The result is dropped: this discards alerts recorded so far, so the comparison further down
    // sees the tones of this failure alone.
    alerts_->Take();
    channel_->Move(State::StateFailed, L"Failed");
    ASSERT_NE(LastNotice(), nullptr);
    EXPECT_EQ(LastNotice()->GetText(), c.notice);
    EXPECT_TRUE(LastNotice()->IsClosable());
    EXPECT_EQ(LastNotice()->GetIcon(), mdl::LiveAidItem::ExclamationIcon);
    // Called for the check inside it, that the notice is also on the screen; the texts it returns
    // are not needed.
    ShownNotices();
    EXPECT_EQ(row_->GetDurationText()->GetLabel(), c.statusWord);
    EXPECT_EQ(alerts_->Take(), c.tones);
    MessageDialog* dialog = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
      // A dialog being deleted can still be among the top-level windows, so one left from the case
      // before must not be taken for a new one.
      if (auto* d = dynamic_cast<MessageDialog*>(window); d && !d->IsBeingDeleted()) dialog = d;
    }
    EXPECT_EQ(dialog != nullptr, c.dialog);
    if (dialog) {
      EXPECT_EQ(dialog->GetTitle(), "Unauthorized to call");
      // The counter runs on through all the cases, so the test compares it with its value before
      // the dialog was confirmed.
      const int before = logInAgainCommands_;
      dialog->okSignal();
      EXPECT_TRUE(PumpUntil([&] { return logInAgainCommands_ > before; }));
      dialog->Destroy();
    }
    // The row, its notices and the dialog have to be gone before the next case, where LastNotice
    // must find that case's own notice.
    list_->RemoveItem(row_);
    mdl::LiveAidManager::Get().DropAdopted();
    PumpIdle();
  }
}

TEST_F(LocalCallRowTest, FailureActionsOutliveTheRow) {
  channel_->hasFailure = true;
  channel_->failure.statusCode = 486;
  // The caller's address for the retry comes from here, not from the name or number the row shows.
  channel_->remoteNameAddr = "\"Anna\" <sip:1234@pbx.example.com>";
  MakeRow();
  channel_->Move(State::StateFailed, L"Failed");
  // LastNotice gives a const pointer, while clicking a link changes things, hence the cast.
  auto* notice = const_cast<mdl::LiveAidItem*>(LastNotice());
  ASSERT_NE(notice, nullptr);
  // The row is removed and its deletion pumped through before the click. The link must therefore
  // carry what it needs for the new call; reaching back into the row would use freed memory.
  list_->RemoveItem(row_);
  PumpIdle();
  notice->FindMember(L"Retry")->Click();
  ASSERT_EQ(calls_.outgoing.size(), 1u);
  // Looks for the address inside the dialled text, so the name or brackets around it may differ.
  EXPECT_NE(calls_.outgoing.front().find("sip:1234@pbx.example.com"), std::string::npos);
}

// The links of the live aid list on the screen act as the notices' own.
TEST_F(LocalCallRowTest, TheLiveAidListsLinksActOnTheCall) {
  // Searches the rows anew on each call, since a notice that is rebuilt may get new controls; a
  // pointer kept from an earlier search could be stale. Null means that no row shows such a link.
  const auto link = [this](const std::wstring& label) -> wxWindow* {
    for (gui::LiveAidListItem* row : liveAid_->GetRows()) {
      if (wxWindow* found = row->FindLink(label)) return found;
    }
    return nullptr;
  };
  channel_->remoteNameAddr = "\"Anna\" <sip:1234@pbx.example.com>";
  MakeRow();
  channel_->Move(State::StateOnHold, L"On Hold");
  // A second report inside the hold rebuilds the notice's members: the row
  // must take the new ones.
  channel_->Move(State::StateOnHold, L"On Hold");
  // New rows have no final place until the layout has run, and the click needs the link where the
  // user would see it.
  frame_->Layout();
  PumpIdle();
  ASSERT_NE(link(L"Resume"), nullptr) << "the hold notice is on the screen";
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "call_row_live_aid_hold")));
  ClickOn(*link(L"Resume"));
  // The exact comparison shows that the second hold report did not leave two links or two handlers
  // behind: one click, one action.
  EXPECT_TRUE(PumpUntil([&] { return channel_->actions == std::vector<std::wstring>{L"UnholdClick"}; }));

  // The same row goes on from hold to failure, so the failure notice has to appear in a list that
  // has already shown another one.
  channel_->hasFailure = true;
  channel_->failure.statusCode = 404;
  channel_->Move(State::StateFailed, L"Failed");
  frame_->Layout();
  PumpIdle();
  ASSERT_NE(link(L"Retry"), nullptr) << "the failure notice is on the screen";
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "call_row_live_aid_failed")));
  ClickOn(*link(L"Retry"));
  // Retrying places a new call through the call manager, so the result is found in its outgoing
  // calls and not among the old channel's actions.
  ASSERT_TRUE(PumpUntil([&] { return calls_.outgoing.size() == 1; }));
  EXPECT_NE(calls_.outgoing.front().find("sip:1234@pbx.example.com"), std::string::npos);
}

TEST_F(LocalCallRowTest, LogInAgainPostsTheCommandToTheMainWindow) {
  channel_->hasFailure = true;
  channel_->failure.statusCode = 407;
  MakeRow();
  channel_->Move(State::StateFailed, L"Failed");
  // Clicks the notice's link, where the failure table above confirms the dialog: both ways have to
  // end in the same command to the main window.
  const_cast<mdl::LiveAidItem*>(LastNotice())->FindMember(L"Log in again")->Click();
  // The command is posted and not handled inside the click, so it arrives once events are pumped.
  EXPECT_TRUE(PumpUntil([&] { return logInAgainCommands_ == 1; }));
}

TEST_F(LocalCallRowTest, FailureWithoutResponseShowsNothing) {
  MakeRow();
  // Compared with the notices before the failure, so the test does not depend on what a new row
  // posts by itself.
  const auto before = ShownNotices();
  // hasFailure is left unset here, so the row has no code to explain. The status line still
  // changes; the notice and the tone stay away.
  channel_->Move(State::StateFailed, L"Failed");
  EXPECT_EQ(ShownNotices(), before);
  EXPECT_TRUE(alerts_->Take().empty());
  EXPECT_EQ(row_->GetDurationText()->GetLabel(), "Failed");
}

TEST_F(LocalCallRowTest, QualityLevelsSetTheGauge) {
  struct Case {
    int level;
    int gauge;
    const char* tip;
  };
  // The levels sit on both sides of the limits: 96 and 95 part excellent from very good, 81 and 80
  // fair from low, 66 and 65 low from very low. The gauge stands at 0 for the last two grades, so
  // only the tip tells them apart.
  const Case cases[] = {
      {96, 18, "The network quality is excellent."}, {95, 15, "The network quality is very good."},
      {86, 11, "The network quality is good."},      {81, 8, "The network quality is fair."},
      {80, 0, "The network quality is low."},        {66, 0, "The network quality is low."},
      {65, 0, "The network quality is very low."},
  };
  MakeRow();
  // Before the first report the row shows the lowest grade, not an empty gauge without a tip.
  EXPECT_EQ(row_->GetLevelGauge()->GetValue(), 0);
  EXPECT_EQ(row_->GetLevelGauge()->GetToolTipText(), "The network quality is very low.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The quality is the last number of the signal; the two before it stay at zero here.
    channel_->levelsChanged(channel_, 0, 0, c.level);
    EXPECT_EQ(row_->GetLevelGauge()->GetValue(), c.gauge);
    EXPECT_EQ(row_->GetLevelGauge()->GetToolTipText(), c.tip);
  }
}

TEST_F(LocalCallRowTest, MediaNotices) {
  MakeRow();
  channel_->Move(State::StateConnected, L"Connected");
  // The same report comes twice and must leave a single notice; the report with false then takes
  // it away.
  channel_->micTooLow(channel_, true);
  channel_->micTooLow(channel_, true);
  EXPECT_EQ(ShownNotices(), std::vector<std::wstring>{L"No microphone signal detected. Please check your microphone."});
  channel_->micTooLow(channel_, false);
  EXPECT_TRUE(ShownNotices().empty());

  channel_->incompatibleMedia(channel_, L"The call's media cannot be encrypted");
  EXPECT_EQ(ShownNotices(), std::vector<std::wstring>{L"The call's media cannot be encrypted"});

  // The first flag tells a start from a stop: with true the failure is posted as a notice, with
  // false the number of notices must stay the same.
  channel_->recordingCompleted(channel_, true, false, 500);
  EXPECT_EQ(LastNotice()->GetText(), L"Start Recording Failed");
  const std::size_t shown = ShownNotices().size();
  channel_->recordingCompleted(channel_, false, false, 500);  // a failed stop is only logged
  EXPECT_EQ(ShownNotices().size(), shown);
}

TEST_F(LocalCallRowTest, FeedbackLineClearsWhenTheCallConnects) {
  MakeRow();
  // The same call OnTransferFailed makes for its short text, so this also covers how a failed
  // transfer's line goes away again.
  row_->OnFeedbackChanged(gui::FeedbackWarning, L"Transfer failed");
  EXPECT_TRUE(row_->IsFeedbackShown());
  EXPECT_EQ(row_->GetFeedbackText()->GetLabel(), "Transfer failed");
  channel_->Move(State::StateConnected, L"Connected");
  EXPECT_FALSE(row_->IsFeedbackShown());
}

// A request the server refused or never answered leaves the call as it
// was: the row of the server's call says which request failed.
TEST_F(LocalCallRowTest, TheRowOfAServerCallSaysWhichRequestFailed) {
  using Failed = mdl::ICTICallChannel::FailedRequest;
  const auto cti = boost::make_shared<doubles::CtiCallChannelDouble>();
  cti->SetState(State::StateConnected, L"Connected");
  // Built by hand because MakeRow uses channel_, which holds a local call's double; this row needs
  // the server's kind of call with its requestFailed signal.
  row_ = new gui::MonitoredCallListItem(list_, list_, cti, true);
  list_->AddItem(row_);
  list_->ExpandItem(row_, true);
  frame_->Layout();
  PumpIdle();
  EXPECT_FALSE(row_->IsFeedbackShown());
  // Each kind of request has its own text. They are reported one after another to the same row, so
  // each text has to replace the one before.
  const std::vector<std::pair<Failed, wxString>> rows = {{Failed::HangUp, "Hang-up failed"},
                                                         {Failed::Hold, "Hold failed"},
                                                         {Failed::Resume, "Resume failed"},
                                                         {Failed::Park, "Park failed"},
                                                         {Failed::Move, "Move failed"}};
  for (const auto& [request, text] : rows) {
    SCOPED_TRACE(text.ToStdString());
    cti->requestFailed(request);
    PumpIdle();
    EXPECT_TRUE(row_->IsFeedbackShown());
    // IsShown looks at the control alone; IsShownOnScreen also needs its parents to be visible, so
    // the line must really be in view.
    EXPECT_TRUE(row_->GetFeedbackText()->IsShownOnScreen());
    EXPECT_EQ(row_->GetFeedbackText()->GetLabel(), text);
  }
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "call_row_server_request_failed")));
}

TEST_F(LocalCallRowTest, EncryptionSetsTheLock) {
  MakeRow();
  struct Case {
    mdl::RTPEncryptionLevel level;
    const char* tip;
  };
  for (const Case& c : {Case{mdl::Encrypted, "This call is encrypted"}, Case{mdl::NotEncrypted, "This call is not encrypted"},
                        Case{mdl::NotNegotiated, ""}}) {
    // All levels go to the same row, so each report has to replace the tip set by the one before.
    channel_->encryptionChanged(channel_, c.level);
    EXPECT_EQ(row_->GetLockImage()->GetToolTipText(), c.tip);
  }
}

TEST_F(LocalCallRowTest, CallerAndAddressLines) {
  struct Case {
    const wchar_t* name;
    const wchar_t* number;
    const char* caller;
    const char* address;
  };
  // The cases cover a name with a number, a number given as the name too, a missing name, and an
  // address in e-mail form.
  const Case cases[] = {
      {L"Anna Berg", L"+4712345678", "Anna Berg", "+4712345678"},
      // The number once only.
      {L"+4712345678", L"+4712345678", "+4712345678", ""},
      {L"", L"+4712345678", "+4712345678", ""},
      // An e-mail form address never shows in the address line.
      {L"Anna Berg", L"anna@example.com", "Anna Berg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    // The name and number are set before the row is made and no state change follows, so the lines
    // must be right from the start.
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    channel_->SetRemote(c.name, c.number);
    MakeRow();
    EXPECT_EQ(row_->GetCallerText()->GetLabel(), c.caller);
    EXPECT_EQ(row_->GetRemoteAddressText()->GetLabel(), c.address);
    list_->RemoveItem(row_);
  }
}

TEST_F(LocalCallRowTest, TransferButtonKindFollowsTheSettingAndTheRowKind) {
  struct Case {
    bool bypass;
    bool monitored;
    bool split;
  };
  // The split button needs both the setting and a local row: with the setting on, a monitored row
  // still gets the plain one.
  for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.bypass << c.monitored);
    // Written before the row is made, since the kind of button is settled by then; the row is
    // built anew for each case.
    settings_.SetString(L"/configuration/transferDiversionBypass", c.bypass ? L"true" : L"false");
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    MakeRow(c.monitored);
    EXPECT_EQ(row_->GetKind(), c.monitored ? 5 : 3);
    // Uses FindWindow directly, because one of the two buttons is meant to be missing and Find
    // would report that as a failure. Together the two lines say that exactly one of them exists.
    EXPECT_EQ(row_->FindWindow("AdvancedTransferButton") != nullptr, c.split);
    EXPECT_EQ(row_->FindWindow("TransferButton") != nullptr, !c.split);
    list_->RemoveItem(row_);
  }
}

TEST_F(LocalCallRowTest, TransferToHereShowsWhileAnotherCallIsTransferred) {
  // The state manager is given a bare pointer to this call, so the shared pointer has to live
  // until the transfer is over.
  auto other = boost::make_shared<LocalCallChannelDouble>();
  MakeRow();
  channel_->Move(State::StateConnected, L"Connected");
  // The name is spelled with a single t in "Buton" and belongs to another control than
  // "TransferButton" below. The lookup depends on that exact spelling.
  auto& target = Find("TransferButon");
  EXPECT_FALSE(target.IsShownOnScreen());
  // From here another call waits for its target: the row offers itself as one and at the same time
  // may not start a transfer of its own.
  appState_.SetTransferStarted(other.get());
  EXPECT_TRUE(target.IsShown());
  EXPECT_FALSE(Find("TransferButton").IsEnabled());
  // A call that is still ringing cannot be a target, so the button goes although the other
  // transfer is still waiting.
  channel_->Move(State::StateRinging, L"Ringing");
  EXPECT_FALSE(target.IsShown());
  appState_.SetTransferFinished();
  // Connected again, as at the start, but with no transfer waiting: the state of the call alone
  // does not bring the button back.
  channel_->Move(State::StateConnected, L"Connected");
  EXPECT_FALSE(target.IsShown());
}

// A new row is its header line; expanding it shows the buttons, but never
// those whose services are missing.
TEST_F(LocalCallRowTest, ExpandingShowsTheButtonsThatWork) {
  // Built by hand because MakeRow expands the row at once, and this test needs to see it closed
  // first.
  row_ = new gui::LocalCallListItem(list_, list_, channel_, false);
  list_->AddItem(row_);
  EXPECT_TRUE(row_->GetCallerText()->IsShown());
  EXPECT_FALSE(Find("HangupButton").IsShown());
  // Opened, closed and opened again, so that closing has to hide the buttons and a second opening
  // has to bring back the same ones.
  for (bool expanded : {true, false, true}) {
    list_->ExpandItem(row_, expanded);
    EXPECT_EQ(Find("HangupButton").IsShown(), expanded);
    EXPECT_EQ(Find("DialPadButton").IsShown(), expanded);
    // Without an application to launch or a recording by the server, their
    // buttons stay away.
    for (const char* absent : {"RecordButton", "LaunchApplicationButton", "UCSaveButton", "UCDiscardButton",
                               "UCResumeButton", "UCPauseButton"}) {
      EXPECT_FALSE(Find(absent).IsShown()) << absent;
    }
  }
}

// The call's end removes the row on a later turn, never inside the signal.
TEST_F(LocalCallRowTest, TerminatedCallLeavesTheList) {
  MakeRow();
  channel_->Move(State::StateConnected, L"Connected");
  // Leaves a notice standing, so the end of the test can show that the row takes its notices with
  // it.
  channel_->micTooLow(channel_, true);
  channel_->Move(State::StateTerminated, L"Disconnected");
  channel_->terminated(*channel_, 0, 0);
  // Checked right after the signal, before any events are pumped: the row is still in the list.
  // Deleting it here would destroy the object whose handler is running.
  EXPECT_EQ(list_->GetItems().size(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return list_->GetItems().size() == 0; }));
  EXPECT_TRUE(ShownNotices().empty());
  // The call's later signals reach no row.
  channel_->Move(State::StateTerminated, L"Disconnected");
  channel_->durationChanged(channel_, boost::posix_time::seconds(1));
}

// On a high-DPI screen the row's pictures (the @2x files, with four times
// the pixels) keep the plain pictures' place: nothing comes out twice as
// large. The screenshots show them sharp.
TEST_F(LocalCallRowTest, PicturesKeepTheirPlaceOnEveryScreen) {
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  MakeRow();
  channel_->Move(State::StateConnected, L"Connected");
  for (const char* name : {"HoldButton", "DialPadButton", "HangupButton"}) {
    wxWindow* button = wxWindow::FindWindowByName(name, row_);
    ASSERT_NE(button, nullptr) << name;
    // A 24 pixel picture drawn at double size would make the button at least 48 wide, so anything
    // below 48 shows that the picture kept its place, with room for a border.
    EXPECT_LT(button->GetSize().x, 24 * 2) << name;
  }
  wxWindow* gauge = wxWindow::FindWindowByName("bitmapGauge", row_);
  ASSERT_NE(gauge, nullptr);
  // The gauge has no border to allow for, so its size is compared exactly.
  EXPECT_EQ(gauge->GetSize(), wxSize(24, 24));
}

TEST_F(LocalCallRowTest, Screenshots) {
  // A low window, so that the pictures show little more than the row.
  frame_->SetSize(640, 160);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  MakeRow();
  struct Shot {
    State state;
    const wchar_t* text;
    bool tick;
    const char* name;
  };
  for (const Shot& shot : {Shot{State::StateRinging, L"Ringing", false, "call_row_ringing"},
                           Shot{State::StateConnected, L"Connected", true, "call_row_connected_ongoing"},
                           Shot{State::StateOnHold, L"On Hold", true, "call_row_on_hold"}}) {
    channel_->Move(shot.state, shot.text);
    // The padlock open, then closed: told apart by their shape.
    channel_->encryptionChanged(channel_, shot.state == State::StateConnected ? mdl::Encrypted : mdl::NotEncrypted);
    if (shot.tick) Tick(4);
    frame_->Layout();
    PumpIdle();
    // Checks that the file was written; how the row looks in it is for a person to judge.
    EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, shot.name)));
  }
  // The failure needs a call of its own, so the old row leaves before channel_ is replaced.
  list_->RemoveItem(row_);
  channel_ = boost::make_shared<LocalCallChannelDouble>();
  channel_->hasFailure = true;
  channel_->failure.statusCode = 486;
  MakeRow();
  channel_->Move(State::StateFailed, L"Failed");
  frame_->Layout();
  PumpIdle();
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "call_row_failed_busy")));
}

}  // namespace

namespace {

// A notice handed to the live aid list goes when its time is up; one its
// owner destroys leaves the list at once.
TEST(LiveAidManagerTest, NoticesLeaveWhenTheirTimeIsUpOrTheirOwnerGoes) {
  // A reference to the manager's own list, so the checks below see it change without asking again.
  const auto& shown = mdl::LiveAidManager::Get().GetShown();
  // Kept by the test and shown by hand, while the other notice is handed over and is shown by
  // that. The counts suppose that no earlier test left a notice behind, which is why the fixture
  // drops them in TearDown.
  auto kept = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::ActivityType, 0);
  kept->AddMember(L"kept");
  kept->Show();
  auto handed = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  handed->AddMember(L"handed");
  // The last argument is the lifetime that goes with CustomLifetime, kept short so that the wait
  // below ends soon.
  mdl::LiveAidItem::LeaveOwnership(std::move(handed), mdl::LiveAidItem::CustomLifetime, 5);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown.front()->IsClosable());  // an activity cannot be closed
  EXPECT_TRUE(shown.back()->IsClosable());
  ASSERT_TRUE(PumpUntil([&] { return shown.size() == 1; }));
  EXPECT_EQ(shown.front()->GetText(), L"kept");
  // No events are pumped after this: the notice has to leave the list as part of being destroyed,
  // or the list would hold a dangling pointer.
  kept.reset();
  EXPECT_TRUE(shown.empty());
}

}  // namespace

namespace {

// An intercom call writes its own notice: who talks, and a way out of it.
TEST_F(LocalCallRowTest, IntercomCallsHaveTheirOwnNotice) {
  struct Case {
    State state;
    int origin;  // 1: placed here
    const wchar_t* notice;
  };
  // Who placed the call decides the text once connected: the caller reads that the other is
  // connected, while the called side also gets a way to hang up. A null notice means that it must
  // be hidden.
  const Case cases[] = {
      {State::StateCalling, 1, L"Intercoming to Anna Berg..."},
      {State::StateRinging, 0, L"Anna Berg is connecting. "},
      {State::StateConnected, 1, L"Anna Berg is connected to your intercom. "},
      {State::StateConnected, 0, L"Anna Berg is talking in your intercom. [Hang up]"},
      {State::StateRemoteHold, 0, L"Anna Berg is talking in your intercom. [Hang up]"},
      {State::StateOnHold, 0, L"Anna Berg is on hold in your intercom. [Resume]"},
      {State::StateDisconnecting, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.origin);
    auto intercom = boost::make_shared<doubles::IntercomChannelDouble>();
    intercom->origin = c.origin;
    // The state is set before the row is made and no signal follows, so the row has to write the
    // notice while it is being set up.
    intercom->SetState(c.state, L"Connected");
    channel_ = intercom;
    MakeRow();
    if (c.notice) {
      EXPECT_TRUE(row_->GetStateNotice().IsShown());
      EXPECT_EQ(row_->GetStateNotice().GetText(), c.notice);
    } else {
      EXPECT_FALSE(row_->GetStateNotice().IsShown());
    }
    // An intercom call must not bring up the transfer notice, whatever its state.
    EXPECT_FALSE(row_->GetTransferNotice().IsShown());
    list_->RemoveItem(row_);
  }
  // The notice's action acts on the call.
  auto intercom = boost::make_shared<doubles::IntercomChannelDouble>();
  intercom->SetState(State::StateConnected, L"Connected");
  // The same object is now the fixture's channel_, so the click is recorded in channel_->actions.
  channel_ = intercom;
  MakeRow();
  row_->GetStateNotice().FindMember(L"Hang up")->Click();
  EXPECT_EQ(channel_->actions, std::vector<std::wstring>{L"HangupClick"});
  // An intercom call's status reads as a call in progress.
  EXPECT_EQ(row_->GetStatusText(), L"Ongoing");
}

// A list that knows contacts: the row asks it who an unnamed caller is.
class ContactListWindow : public gui::PlainListWindow, public gui::ICallListHost {
 public:
  explicit ContactListWindow(wxWindow* parent) : gui::PlainListWindow(parent, wxID_ANY) {}
  gui::ListWindow* GetListWindow() override { return this; }
  ContactResults GetLocalName(const std::wstring& number) override {
    asked.push_back(number);
    // The count comes before the index, because the index operator of a map would add an empty
    // contact for an unknown number.
    return known.count(number) ? ContactResults{{L"1", known[number]}} : ContactResults{};
  }
  // Answers nothing by itself: it notes the number and connects the callback. The test sends the
  // answer later through the lookup signal, so it can look at the row before, between and after
  // answers.
  LookupConnection ReverseLookup(const std::wstring& number, const LookupCallback& callback) override {
    looked.push_back(number);
    return lookup.Connect(callback);
  }
  void RemoveLocalCallItem(gui::ListItem*) override {}
  void RemoveCallRow(gui::ListItem* row) override {
    removed.push_back(row);
    // The row calls this from inside its call's signal, so the removal waits for a later turn of
    // the event loop. The noted pointer is then good for counting only.
    CallAfter([this, row] { RemoveItem(row); });
  }

  std::map<std::wstring, mdl::ContactInfo> known;
  std::vector<std::wstring> asked;
  std::vector<std::wstring> looked;
  std::vector<gui::ListItem*> removed;
  Signal<void(const std::wstring&, unsigned, const ContactResults&)> lookup;
};

TEST_F(LocalCallRowTest, UnnamedCallersAreLookedUp) {
  auto* contacts = new ContactListWindow(frame_);
  // The new list takes the old one's place in the layout before the old one is destroyed. list_
  // has to follow, since MakeRow builds its rows on it.
  frame_->GetSizer()->Replace(list_, contacts);
  list_->Destroy();
  list_ = contacts;
  mdl::ContactInfo berit;
  berit.displayName = L"Berit Lund";
  contacts->known[L"+4711111111"] = berit;

  struct Case {
    const wchar_t* name;
    const wchar_t* number;
    const char* caller;  // before any reverse lookup answers
    bool lookedUp;
  };
  // A number the list knows is named at once and needs no reverse lookup; an unknown one shows as
  // a number and starts a lookup.
  const Case cases[] = {
      {L"", L"+4711111111", "Berit Lund", false},
      {L"", L"+4722222222", "+4722222222", true},
      // A caller with a name of its own is not looked up.
      {L"Anna Berg", L"+4722222222", "Anna Berg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    // Emptied for each case, so that lookedUp speaks of this row and not of the one before.
    contacts->looked.clear();
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    channel_->SetRemote(c.name, c.number);
    MakeRow();
    EXPECT_EQ(row_->GetCallerText()->GetLabel(), c.caller);
    EXPECT_EQ(!contacts->looked.empty(), c.lookedUp);
    if (c.lookedUp) {
      contacts->lookup(c.number, 0, {});  // nothing found: the number stays
      EXPECT_EQ(row_->GetCallerText()->GetLabel(), c.caller);
      mdl::ContactInfo found;
      found.displayName = L"Carl Moe";
      // The call rings before the name is found, so there is a notice with the number in it that
      // the answer must rewrite.
      channel_->Move(State::StateRinging, L"Ringing");
      EXPECT_EQ(row_->GetStateNotice().GetText(), std::wstring(c.number) + L" is calling. [Answer][Decline]");
      // One match this time, where the first answer had none: the caller line and the open notice
      // both have to take the name.
      contacts->lookup(c.number, 1, {{L"k", found}});
      EXPECT_EQ(row_->GetCallerText()->GetLabel(), "Carl Moe");
      // The ringing notice names the caller as the row does, and its
      // actions still act on the call.
      EXPECT_EQ(row_->GetStateNotice().GetText(), L"Carl Moe is calling. [Answer][Decline]");
      row_->GetStateNotice().FindMember(L"Answer")->Click();
      // A single action, although the notice was written twice: rewriting it must not leave the
      // old link's handler in place.
      EXPECT_EQ(channel_->actions, std::vector<std::wstring>{L"AnswerClickWithText:"});
    }
    list_->RemoveItem(row_);
  }

  // The end of the call goes through the list's own deferred removal.
  channel_ = boost::make_shared<LocalCallChannelDouble>();
  MakeRow();
  channel_->terminated(*channel_, 0, 0);
  // The list is told once, during the signal, while the row itself goes later through CallAfter.
  // TerminatedCallLeavesTheList covers a list that is no such host.
  EXPECT_EQ(contacts->removed.size(), 1u);
  EXPECT_TRUE(PumpUntil([&] { return contacts->GetItems().empty(); }));
}

}  // namespace

namespace calltest {

// "Add Call to Meet": enabled while the account's conference takes the
// call, and pressing it (or the menu command) moves the call in; a call
// being recorded stays out.
TEST_F(LocalCallRowTest, TheConferenceButtonMovesTheCallIntoTheMeeting) {
  doubles::AdHocConfDouble conference;
  // In place before the row is made, so that the row finds the conference when it sets up its
  // button.
  calls_.conference = conference.Self();
  // The id turns up again in the recorded action, "AddParticipant:12", which shows that this very
  // call was moved.
  channel_->id = L"12";
  MakeRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  channel_->Move(State::StateConnected, L"Connected");
  auto& button = Find<wxBitmapButtonEx>("AddToConferenceButton");
  EXPECT_TRUE(button.IsEnabled());
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "call_row_add_to_meet")));
  ClickOn(button);
  ASSERT_TRUE(PumpUntil([&] { return !conference.actions.empty(); }));
  EXPECT_EQ(conference.actions, std::vector<std::wstring>{L"AddParticipant:12"});

  // The conference's own changes decide again.
  conference.canAdd = false;
  // Setting canAdd alone tells nobody; the row looks again when the conference reports a change.
  conference.stateChanged(conference.Self());
  EXPECT_FALSE(button.IsEnabled());
  conference.actions.clear();
  wxCommandEvent menu(wxEVT_MENU, gui::LocalCallListItem::IdConference);
  // The menu command does not pass through the disabled button, so the row has to ask the
  // conference itself before it adds the call.
  row_->ProcessWindowEvent(menu);
  EXPECT_TRUE(conference.actions.empty());

  conference.canAdd = true;
  channel_->recordState = 3;
  // The call was connected already. The repeated move is there to make the row look at
  // recordState, which has no signal of its own in this test.
  channel_->Move(State::StateConnected, L"Connected");
  EXPECT_FALSE(button.IsEnabled());
  channel_->recordState = 0;
  // The recording is over but no signal has said so, and the button was last seen disabled. The
  // command still works, so it goes by what the call and the conference say now and not by the
  // button.
  row_->ProcessWindowEvent(menu);
  EXPECT_EQ(conference.actions, std::vector<std::wstring>{L"AddParticipant:12"});
}

}  // namespace calltest
