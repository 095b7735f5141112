// The agent's one call in the queue bar, over a local call manager the test
// drives by hand.
#include "window/active_call_panel/active_call_panel.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "program_pictures.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/link_button.h"
#include "ui/controls/static_text.h"

namespace {

using Call = doubles::LocalCallChannelDouble;
using State = mdl::ILocalCallChannel::State;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;

// Answers the panel's queries from the calls it holds, as the real manager
// does: the first call being placed, the ringing ones, the first connected
// else the first held.
struct Calls : doubles::LocalCallManagerDouble {
  mdl::ILocalCallChannel::Ptr GetCallingChannel() const override { return First({State::StateCalling}); }
  std::vector<mdl::ILocalCallChannel::Ptr> GetRingingChannels() const override {
    std::vector<mdl::ILocalCallChannel::Ptr> ringing;
    for (const auto& call : known) {
      if (call->GetState() == State::StateRinging) ringing.push_back(call);
    }
    return ringing;
  }
  mdl::ILocalCallChannel::Ptr GetActiveChannel() const override {
    // Two searches, because First goes by the order of the calls and not of the states: with a
    // held call known before a connected one, a single search for both would return the held one.
    if (auto connected = First({State::StateConnected})) return connected;
    return First({State::StateOnHold});
  }
  mdl::ILocalCallChannel::Ptr First(std::initializer_list<State> states) const {
    for (const auto& call : known) {
      for (State s : states) {
        if (call->GetState() == s) return call;
      }
    }
    return {};
  }
  // The call is known before the signal goes out, so a listener that asks the manager in its
  // handler already finds it.
  void Add(const boost::shared_ptr<Call>& call) {
    known.push_back(call);
    added(call);
  }
  void Remove(const boost::shared_ptr<Call>& call) {
    // Taken out before the signal: the panel answers a removal by asking for the next call, and
    // would otherwise be given the one just removed.
    known.erase(std::remove(known.begin(), known.end(), call), known.end());
    removed(call);
  }
};

boost::shared_ptr<Call> MakeCall(const std::wstring& name, const std::wstring& number, State state,
                                 const std::wstring& text) {
  auto call = boost::make_shared<Call>();
  // The number serves as the id too, so calls in one test need different numbers to be told apart.
  call->id = number;
  call->SetRemote(name, number);
  call->SetState(state, text);
  return call;
}

class ActiveCallPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The panel fetches its buttons' pictures in its constructor, so the look must be loaded
    // before Make.
    testlook::LoadProgramPictures(look_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Queue bar", wxDefaultPosition, wxSize(520, 120));
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  void TearDown() override {
    // The frame takes the panel with it. Pumping here lets the panel disconnect while calls_, a
    // member of the fixture, is still alive.
    frame_->Destroy();
    PumpIdle();
  }
  // Kept out of SetUp so that a test can fill calls_.known first and see what the panel finds when
  // it is built. There is no view and no call manager, so the tests call the menu handlers
  // directly.
  gui::ActiveCallPanel& Make() {
    panel_ = new gui::ActiveCallPanel(nullptr, frame_, frame_->GetSizer(), wxHORIZONTAL | wxVERTICAL,
                                      {&calls_, nullptr});
    // Connected after construction, so help_ misses the value raised for the first call and
    // records the later ones in order.
    helpConnection_ = panel_->ConnectHelpAvailable([this](bool available) { help_.push_back(available); });
    frame_->Show();
    frame_->Layout();
    EXPECT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
    return *panel_;
  }
  std::wstring Title() const { return panel_->GetTitleText()->GetLabel().ToStdWstring(); }

  testlook::TestLook look_;
  Calls calls_;
  wxFrame* frame_ = nullptr;
  gui::ActiveCallPanel* panel_ = nullptr;
  std::vector<bool> help_;
  boost::signals2::scoped_connection helpConnection_;
};

TEST_F(ActiveCallPanelTest, ANewCallTakesThePanelOverAndTheConnectedOneComesBack) {
  const auto carol = MakeCall(L"Carol", L"200", State::StateConnected, L"Connected");
  // Set without a signal: the panel has to find Carol by asking the manager in its constructor.
  calls_.known = {carol};
  gui::ActiveCallPanel& panel = Make();
  EXPECT_EQ(Title(), L"Carol (200)");
  // The call says "Connected"; the panel shows the wording for agents that the call list uses.
  EXPECT_EQ(panel.GetStatusText()->GetLabel(), "Ongoing");
  EXPECT_TRUE(panel.GetTitleText()->IsShownOnScreen());
  EXPECT_FALSE(panel.GetAnswerLink()->IsEnabled());
  EXPECT_TRUE(panel.GetHangupLink()->IsEnabled());

  const auto dave = MakeCall(L"Dave", L"201", State::StateRinging, L"Ringing");
  // Carol stays connected while Dave rings, so this shows that a new call wins even over a
  // conversation in progress.
  calls_.Add(dave);
  PumpIdle();
  EXPECT_EQ(Title(), L"Dave (201)");
  EXPECT_EQ(panel.GetStatusText()->GetLabel(), "Incoming...");
  EXPECT_TRUE(panel.GetAnswerLink()->IsEnabled());
  testsupport::gui::SaveScreenshot(*frame_, "active-call-panel-ringing");
  ClickOn(*panel.GetAnswerLink());
  // The click is a real one sent to the window, so the call hears of it only after events have
  // been pumped.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return !dave->actions.empty(); }));
  EXPECT_EQ(dave->actions.front(), L"AnswerClickWithText:");

  calls_.Remove(dave);
  // No pumping is needed: the removal signal runs the panel's handler before Remove returns, and
  // the label is changed by then.
  EXPECT_EQ(Title(), L"Carol (200)") << "the connected call again";
  EXPECT_FALSE(panel.GetIdleText()->IsShownOnScreen());
  calls_.Remove(carol);
  EXPECT_FALSE(panel.GetTitleText()->IsShownOnScreen());
  EXPECT_TRUE(panel.GetIdleText()->IsShownOnScreen());
  // Showing no call raises the help signal with false, the last value after Carol has gone.
  EXPECT_EQ(help_.back(), false);
}

// When the shown call goes, a call being placed comes before a ringing one,
// a ringing one before the connected or held one.
TEST_F(ActiveCallPanelTest, TheNextCallShownFollowsItsPriority) {
  struct Case {
    const char* name;
    std::vector<std::pair<State, std::wstring>> others;
    std::wstring shown;
  };
  // In the first three cases the call that should win stands second, so taking simply the first
  // known call would fail. With r ringing and c being placed, the placed call is asked for first
  // and c is shown.
  const std::vector<Case> cases = {
      {"placed before ringing", {{State::StateRinging, L"r"}, {State::StateCalling, L"c"}}, L"c"},
      {"ringing before connected", {{State::StateConnected, L"a"}, {State::StateRinging, L"r"}}, L"r"},
      {"connected before held", {{State::StateOnHold, L"h"}, {State::StateConnected, L"a"}}, L"a"},
      {"a held call alone", {{State::StateOnHold, L"h"}}, L"h"},
  };
  Make();
  for (const Case& c : cases) {
    calls_.known.clear();
    // Put in quietly, without the added signal, so that the panel meets these calls only when it
    // looks for a successor.
    for (const auto& [state, number] : c.others) calls_.known.push_back(MakeCall(number, number, state, L"x"));
    const auto shown = MakeCall(L"Zed", L"999", State::StateConnected, L"Connected");
    // Zed takes the panel over as the newest call; removing him then makes the panel choose among
    // the others. One panel goes through all the cases, which also checks that nothing sticks from
    // the case before.
    calls_.Add(shown);
    ASSERT_EQ(Title(), L"Zed (999)") << c.name;
    calls_.Remove(shown);
    EXPECT_EQ(Title(), c.shown) << c.name << ": a name equal to its number reads once";
    calls_.known.clear();
  }
}

TEST_F(ActiveCallPanelTest, AHeldCallIsResumedFromTheMenuAndTheButton) {
  const auto held = MakeCall(L"Carol", L"200", State::StateOnHold, L"Hold");
  calls_.known = {held};
  gui::ActiveCallPanel& panel = Make();
  // The tool tip tells which way the button works now; it changes together with the picture in
  // UpdateCallInfo.
  EXPECT_EQ(panel.GetHoldButton()->GetToolTipText(), "Resume Call");
  const auto menu = panel.GetCallOptionsMenu();
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[1].text, L"Resume");
  EXPECT_TRUE(menu[1].enabled);
  EXPECT_FALSE(menu[2].enabled) << "the call cannot be parked";
  panel.OnCallOptionsMenu(1, menu[1].text);
  // Compared with the whole list, so a hold sent along with the resume would fail the test too.
  EXPECT_EQ(held->actions, std::vector<std::wstring>{L"UnholdClick"});

  // The view's commands that are not the panel's change nothing.
  for (auto operation : {gui::MenuCallOperation::RecordingSaveDiscard, gui::MenuCallOperation::Conference,
                         gui::MenuCallOperation::Park, gui::MenuCallOperation::Requeue}) {
    panel.OnMenuCallHandling(operation);
  }
  // Still the single action from before: none of the four commands reached the call.
  EXPECT_EQ(held->actions, std::vector<std::wstring>{L"UnholdClick"});
  panel.OnMenuCallHandling(gui::MenuCallOperation::Hangup);
  EXPECT_EQ(held->actions.back(), L"HangupClick");
  testsupport::gui::SaveScreenshot(*frame_, "active-call-panel-held");
}

// The text the call came with shows on its line; the menu records and
// parks the call as far as the call allows.
TEST_F(ActiveCallPanelTest, TheCallsInformationShowsAndTheMenuParksAndRecordsIt) {
  struct Case {
    const char* name;
    State state;
    bool park;
    std::int32_t recordState;
    std::int32_t availability;
    bool parkEnabled, recordEnabled;
    const wchar_t* recordAction;
  };
  // A null action means that the entry must be grey and nothing may be requested. Record state 0
  // asks for recording to start, ending in 1; state 3 counts as recording and asks for it to stop,
  // ending in 0; state 2 can do neither.
  const Case cases[] = {
      {"connected", State::StateConnected, true, 0, 1, true, true, L"RequestRecording:1"},
      {"recording", State::StateConnected, false, 3, 1, false, true, L"RequestRecording:0"},
      {"recording starts", State::StateConnected, true, 2, 1, true, false, nullptr},
      {"far end refuses recording", State::StateConnected, true, 0, 2, true, false, nullptr},
      {"held", State::StateOnHold, true, 0, 1, true, false, nullptr},
  };
  gui::ActiveCallPanel& panel = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto call = MakeCall(L"Carol", L"200", c.state, L"Connected");
    call->callInformation = L"Order 77, delivery date";
    call->parkState = c.park;
    call->recordState = c.recordState;
    call->recordingAvailability = c.availability;
    // The call's fields are set before this line because adding it makes the panel read them at
    // once, with no later signal to refresh the information line.
    calls_.Add(call);
    PumpIdle();
    EXPECT_EQ(panel.GetInfoText()->GetLabel(), "Call information: Order 77, delivery date");
    EXPECT_TRUE(panel.GetInfoText()->IsShownOnScreen());
    const auto menu = panel.GetCallOptionsMenu();
    EXPECT_EQ(menu[0].enabled, c.recordEnabled);
    EXPECT_EQ(menu[2].enabled, c.parkEnabled);
    // Leaves in the list just what the menu choices below cause.
    call->actions.clear();
    // What the user can pick: the enabled entries.
    if (menu[0].enabled) panel.OnCallOptionsMenu(0, menu[0].text);
    // Recording is chosen before parking, and `wanted` is built in the same order, as the lists
    // are compared in sequence.
    if (menu[2].enabled) panel.OnCallOptionsMenu(2, menu[2].text);
    std::vector<std::wstring> wanted;
    if (c.recordAction) wanted.push_back(c.recordAction);
    if (c.parkEnabled) wanted.push_back(L"ParkClick");
    EXPECT_EQ(call->actions, wanted);
    // Both entries are enabled in the "connected" case alone, so the picture is saved once and not
    // overwritten by later cases.
    if (c.parkEnabled && c.recordEnabled) testsupport::gui::SaveScreenshot(*frame_, "active-call-panel-information");
    calls_.Remove(call);
  }
}

TEST_F(ActiveCallPanelTest, WithoutCallsThePanelIsEmpty) {
  gui::ActiveCallPanel& panel = Make();
  EXPECT_FALSE(panel.GetTitleText()->IsShownOnScreen());
  EXPECT_TRUE(panel.GetIdleText()->IsShownOnScreen()) << "says it has no call";
  EXPECT_FALSE(panel.GetShownCall());
  // With no call there is nothing to check afterwards: the operations must return before they
  // touch the null pointer.
  panel.Answer();
  panel.ToggleHold();
  EXPECT_FALSE(panel.GetCallOptionsMenu()[1].enabled);
}

}  // namespace
