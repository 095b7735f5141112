// The dial pad of a call on screen, driven by simulated clicks and keys
// over a channel double: what each key sends, what only edits the display,
// the lock of a call under the server's call control, and how the window
// ends.
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "engine/media/test/memory_settings.h"
#include "engine/settings/settings_batch.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/doubles/cti_call_channel_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/manual_timer_source.h"
#include "test_look.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/message_dialog.h"
#include "ui/dial_pad/dial_pad_panel.h"
#include "ui/dial_pad/dial_pad_view.h"

namespace {

using doubles::LocalCallChannelDouble;
using State = mdl::ILocalCallChannel::State;
using testsupport::gui::ClickOn;
using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
using testsupport::gui::TypeText;

// A call under the server's call control: its digits are requests whose
// answers the test gives.
struct CtiChannelDouble : doubles::CtiCallChannelDouble {
  // A server that answers within the request.
  bool SendDtmf(int tone) override {
    const bool sent = doubles::CtiCallChannelDouble::SendDtmf(tone);
    if (answerAtOnce) dtmfStatus(true, 200, L"OK");
    return sent;
  }
  bool answerAtOnce = false;
};

// Settings that keep what a batch writes (the window saves its place so).
struct StoredSettings : mediatest::MemorySettings {
  void Commit(mdl::SettingsBatch& batch) override {
    for (const auto& [key, value] : batch.TakeEntries()) SetString(key, value);
  }
};

class DialPadTest : public ::testing::Test {
 protected:
  void SetUp() override { look_.SetAllFrom(VOZERUDIV_RESOURCES_SOURCE "/images"); }

  void TearDown() override {
    if (view_ && !closed_) view_->Destroy();
    PumpIdle();
  }

  // A local call's double, or a CTI call's.
  template <class Channel>
  gui::DialPadView& Open(const boost::shared_ptr<Channel>& channel, bool ctiMode = false, bool follow = false,
                         mdl::ISettingsManager* settings = nullptr) {
    channel->SetState(State::StateConnected, L"Connected");
    channel->SetRemote(L"Anna Berg", L"1234");
    channel_ = channel;
    actions_ = &channel->actions;
    move_ = [channel](State state, const std::wstring& text) { channel->Move(state, text); };
    view_ = new gui::DialPadView(nullptr, channel_, "Anna Berg", ctiMode, follow,
                                 {settings ? settings : &settings_, &clock_});
    closed_ = false;
    // The window is gone a turn after it closed: the test forgets it then.
    closedConnection_ = view_->ConnectOnClosed([this] {
      ++closedCount_;
      closed_ = true;
    });
    EXPECT_TRUE(testsupport::gui::ShowAndActivate(*view_));
    view_->PlaceNearParent();
    PumpIdle();
    return *view_;
  }
  gui::DialPadView& Open(bool ctiMode = false, bool follow = false, mdl::ISettingsManager* settings = nullptr) {
    return Open(boost::make_shared<LocalCallChannelDouble>(), ctiMode, follow, settings);
  }

  gui::DialPadPanel& Panel() { return *view_->GetPanel(); }
  wxBitmapButtonEx& Button(int code) {
    return dynamic_cast<wxBitmapButtonEx&>(*Panel().FindWindow(code));
  }
  std::vector<std::wstring> Sent() const {
    std::vector<std::wstring> sent;
    for (const std::wstring& action : *actions_) {
      if (action.rfind(L"SendDtmf:", 0) == 0) sent.push_back(action.substr(9));
    }
    return sent;
  }
  // Waits until the channel was asked for `count` digits in all.
  bool SentCount(std::size_t count) {
    return PumpUntil([&] { return Sent().size() >= count; });
  }
  static MessageDialog* OpenWarning() {
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<MessageDialog*>(window); dialog && dialog->IsShown()) return dialog;
    }
    return nullptr;
  }

  testlook::TestLook look_;
  StoredSettings settings_;
  testsupport::ManualTimerSource clock_;
  boost::shared_ptr<mdl::ILocalCallChannel> channel_;
  std::vector<std::wstring>* actions_ = nullptr;
  std::function<void(State, const std::wstring&)> move_;
  gui::DialPadView* view_ = nullptr;
  boost::signals2::scoped_connection closedConnection_;
  int closedCount_ = 0;
  bool closed_ = false;
};

// A click and typed keys take one path: each digit goes to the call and to
// the display; Backspace only edits the display, and Escape closes the pad
// (sending nothing).
TEST_F(DialPadTest, ClicksAndKeysSendTheirDigitsAndEditingKeysSendNothing) {
  Open();
  ClickOn(Button(5));
  ASSERT_TRUE(SentCount(1));
  ClickOn(Button(gui::DialPadPanel::kHash));
  ASSERT_TRUE(SentCount(2));
  testsupport::gui::SaveScreenshot(*view_, "dial-pad");

  struct Step {
    const char* typed;  // text typed, or null for `key`
    int key;
    std::vector<std::wstring> sent;  // everything sent so far
    wxString shown;
  };
  const std::vector<Step> steps = {
      {"12#", 0, {L"5", L"11", L"1", L"2", L"11"}, "5#12#"},
      {nullptr, WXK_BACK, {L"5", L"11", L"1", L"2", L"11"}, "5#12"},
      {"/", 0, {L"5", L"11", L"1", L"2", L"11", L"11"}, "5#12#"},
      {"*0", 0, {L"5", L"11", L"1", L"2", L"11", L"11", L"10", L"0"}, "5#12#*0"},
      {"a", 0, {L"5", L"11", L"1", L"2", L"11", L"11", L"10", L"0"}, "5#12#*0"},
  };
  for (const Step& step : steps) {
    if (step.typed) {
      TypeText(step.typed);
    } else {
      PressKey(step.key);
    }
    EXPECT_TRUE(PumpUntil([&] { return Sent() == step.sent && Panel().GetDisplayedDigits() == step.shown; }))
        << (step.typed ? step.typed : "key") << ": shown \"" << Panel().GetDisplayedDigits() << "\", "
        << Sent().size() << " sent";
  }

  // Into the digits display: the keys still dial.
  auto* display = dynamic_cast<wxTextCtrl*>(Panel().FindWindow("text"));
  ASSERT_NE(display, nullptr);
  ClickOn(*display);
  TypeText("9");
  EXPECT_TRUE(PumpUntil([&] { return Sent().size() == 9 && Sent().back() == L"9"; }));
  EXPECT_EQ(closedCount_, 0);

  PressKey(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return closedCount_ == 1; })) << "Escape closes the pad";
  EXPECT_EQ(Sent().size(), 9u);
}

// A server-controlled call locks the keypad from a digit until the server
// answers; a refusal shows the warning, and only its close unlocks.
TEST_F(DialPadTest, AServerControlledCallLocksTheKeypadUntilTheServerAnswers) {
  auto cti = boost::make_shared<CtiChannelDouble>();
  Open(cti, true);
  ASSERT_TRUE(Panel().IsCtiMode());
  TypeText("5");
  ASSERT_TRUE(SentCount(1));
  EXPECT_TRUE(Panel().IsBusy());
  EXPECT_FALSE(Button(7).IsEnabled());
  TypeText("7");
  PumpIdle();
  EXPECT_EQ(Sent(), std::vector<std::wstring>{L"5"}) << "a key while the server has not answered";

  cti->dtmfStatus(true, 200, L"OK");
  EXPECT_FALSE(Panel().IsBusy());
  EXPECT_TRUE(Button(7).IsEnabled());

  TypeText("5");
  ASSERT_TRUE(SentCount(2));
  cti->dtmfStatus(false, 500, L"Server Internal Error");
  ASSERT_TRUE(PumpUntil([] { return OpenWarning() != nullptr; }));
  MessageDialog* warning = OpenWarning();
  EXPECT_NE(wxString(warning->GetTitle()).Find("Warning"), wxNOT_FOUND);
  bool digitShown = false;
  for (wxWindow* child : warning->GetChildren()) {
    if (child->GetLabel().Find("(5)") != wxNOT_FOUND) digitShown = true;
  }
  EXPECT_TRUE(digitShown) << "the refused digit is named";
  testsupport::gui::SaveScreenshot(*warning, "dial-pad-refused-digit");
  EXPECT_TRUE(Panel().IsBusy());
  warning->Close();
  EXPECT_TRUE(PumpUntil([&] { return !Panel().IsBusy(); }));

  // A server that never answers: the time-out counts as a refusal.
  TypeText("8");
  ASSERT_TRUE(SentCount(3));
  clock_.Advance(gui::DialPadPanel::kCtiAnswerTimeoutMs);
  ASSERT_TRUE(PumpUntil([] { return OpenWarning() != nullptr; }));
  OpenWarning()->Close();
  EXPECT_TRUE(PumpUntil([&] { return !Panel().IsBusy(); }));
  // A late answer after the time-out changes nothing.
  cti->dtmfStatus(true, 200, L"OK");
  EXPECT_EQ(OpenWarning(), nullptr);

  // An answer given at once leaves the keypad ready.
  cti->answerAtOnce = true;
  TypeText("1");
  ASSERT_TRUE(SentCount(4));
  EXPECT_FALSE(Panel().IsBusy());
}

// A monitored row may hold a call the server placed, which answers no
// digit requests: its keypad never locks.
TEST_F(DialPadTest, AMonitoredCallThatTakesNoRequestsNeverLocks) {
  Open(true);
  EXPECT_FALSE(Panel().IsCtiMode());
  TypeText("12");
  ASSERT_TRUE(SentCount(2));
  EXPECT_FALSE(Panel().IsBusy());
}

// The user's close saves the window's place under "keypad"; the end of a
// followed call closes it without.
TEST_F(DialPadTest, TheUserClosingSavesItsPlaceAndTheEndOfAFollowedCallDoesNot) {
  Open();
  view_->Close();
  EXPECT_EQ(closedCount_, 1);
  EXPECT_TRUE(view_->IsClosed());
  EXPECT_FALSE(settings_.GetString(L"/view/keypad/x", L"").empty());
  PumpIdle();

  StoredSettings followed;
  Open(false, true, &followed);
  move_(State::StateOnHold, L"On Hold");
  EXPECT_FALSE(view_->IsClosed());
  move_(State::StateTerminated, L"");
  EXPECT_EQ(closedCount_, 2);
  EXPECT_TRUE(view_->IsClosed());
  EXPECT_TRUE(followed.GetString(L"/view/keypad/x", L"").empty());
  // Once: a later close of the destroyed window never runs.
  PumpIdle();
  EXPECT_EQ(closedCount_, 2);
}

}  // namespace
