// The main window by keyboard alone, under Xvfb with keys sent through the
// X server: in the standard and the attendant layout, with a call, Tab and
// Shift+Tab go round every control and each stop shows where the keyboard
// is; the arrows walk a call row's buttons, Space and Return press them and
// Escape leaves them; the tab strip's arrows choose the tab; F10 opens the
// menus.
#include <algorithm>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "calls/call_list/call_list_window.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "engine/account/user_account_event.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "shown_view.h"
#include "ui/controls/volume_slider.h"
#include "ui/kwend_tabs/kwend_tab_bar.h"
#include "ui/kwend_tabs/kwend_tab_control.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "view_parts.h"
#include "window/audio_controls/audio_control_panel.h"
#include "window/dial_field/dial_control_panel.h"
#include "window/standard_view/standard_view2.h"

namespace {

using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
using View = gui::StandardView2;

class KeyboardWalkTest : public ::testing::Test, protected viewtest::ViewParts {
 protected:
  ~KeyboardWalkTest() override {
    if (view) view->Destroy();
    PumpIdle();
  }

  // Signed in, with Anna Berg's call in its row.
  View& Make(View::ViewLayout layout) {
    viewtest::UseTheProgramsPictures(look);
    calls.lineFree = true;  // Call is on for a second call
    view = viewtest::ShowStandardView(Services(), viewServices, layout);
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(std::string(
        "<user-info><user-settings><display-name>Alice Example</display-name><user-id>alice</user-id>"
        "</user-settings><sip-server-settings><domain>example.com</domain></sip-server-settings></user-info>"));
    account.Fire(mdl::UserAccountEvent::SignedIn);
    view->OnUserAccountEvent(account.lastEvent);
    view->OnRemoteSettingsUpdated(*account.remoteSettings, mdl::RemoteSettings());
    clock.Advance(gui::CallListWindow::kFirstPopulationMs);
    call = calls.CallIn(L"one");
    clock.Advance(gui::CallListWindow::kFirstPopulationMs);
    testsupport::gui::ShowAndActivate(*view);
    return *view;
  }

  // What a person would call the window the keyboard is on.
  std::string StopName(wxWindow* window) const {
    if (!window) return "nothing";
    const gui::AudioControlPanel& audio = *view->GetAudioControlPanel();
    if (window == audio.GetCallControlButton()) return "device";
    if (window == audio.GetMuteButton()) return "microphone";
    if (window == audio.GetSpeakerButton()) return "speaker";
    if (window == audio.GetVolumeSlider()) return "volume";
    if (dynamic_cast<gui::LocalCallListItem*>(window)) return "call row";
    if (dynamic_cast<gui::LiveAidListItem*>(window)) return "live aid row";
    return window->GetName().ToStdString();
  }

  // Presses the key and waits until the keyboard has moved.
  std::string Step(int key, int modifiers = wxMOD_NONE) {
    wxWindow* before = wxWindow::FindFocus();
    PressKey(key, modifiers);
    PumpUntil([&] { return wxWindow::FindFocus() != before; }, std::chrono::milliseconds(2000));
    PumpIdle();
    return StopName(wxWindow::FindFocus());
  }

  bool FocusFrameShown(wxWindow& window, const std::string& shot) const {
    return viewtest::FocusFrameShown(*view, window, shot);
  }

  gui::StandardViewServices viewServices;
  View* view = nullptr;
  boost::shared_ptr<doubles::LocalCallChannelDouble> call;
};

// The text field shows the toolkit's own cursor.
bool ShowsItsOwnLook(const std::string& stop) { return stop == "dialText"; }

// From the dial field (with a number typed, so that Call is on) Tab goes
// round every control once and comes back; Shift+Tab goes the same round
// backwards. Before, the tab strip, the Call button and the avatar were
// out of the round (the avatar held the keyboard for good once reached),
// and no stop but the text field showed the focus; Call showed the theme's
// faint look only.
TEST_F(KeyboardWalkTest, TabAndShiftTabGoRoundEveryControlAndEachShowsTheFocus) {
  struct Round {
    View::ViewLayout layout;
    std::vector<std::string> stops;
  };
  const std::vector<std::string> branding = {"device", "microphone", "speaker", "volume", "AvatarKeyStop",
                                             "live aid row"};
  std::vector<std::string> standard = {"dialButton", "KwendTabBar", "call row"};
  standard.insert(standard.end(), branding.begin(), branding.end());
  std::vector<std::string> attendant = {"dialButton", "KwendTabBar", "call row"};
  attendant.insert(attendant.end(), branding.begin(), branding.end());
  for (const Round& round : {Round{View::LayoutStandard, standard}, Round{View::LayoutAttendant, attendant}}) {
    SCOPED_TRACE("layout " + std::to_string(round.layout));
    Make(round.layout);
    const std::string prefix = "keys-layout-" + std::to_string(round.layout);
    view->GetDialControlPanel()->SetText(L"1234");
    view->FocusDialField();
    ASSERT_TRUE(PumpUntil([&] { return StopName(wxWindow::FindFocus()) == "dialText"; }));

    std::vector<std::string> forward;
    for (int i = 0; i < 20; ++i) {
      const std::string stop = Step(WXK_TAB);
      if (stop == "dialText") break;
      forward.push_back(stop);
      std::string shot = prefix + "-tab-" + std::to_string(forward.size()) + "-" + stop;
      std::replace(shot.begin(), shot.end(), ' ', '-');
      if (ShowsItsOwnLook(stop)) {
        testsupport::gui::SaveScreenshot(*view, shot);
      } else {
        EXPECT_TRUE(FocusFrameShown(*wxWindow::FindFocus(), shot)) << stop << " shows no focus";
      }
    }
    EXPECT_EQ(forward, round.stops);

    std::vector<std::string> backward;
    for (std::size_t i = 0; i < forward.size(); ++i) backward.push_back(Step(WXK_TAB, wxMOD_SHIFT));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward) << "Shift+Tab goes the same round backwards";
    EXPECT_EQ(Step(WXK_TAB, wxMOD_SHIFT), "dialText");

    calls.End(call);
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

// In a call's row Right and Left walk every button shown, Left from the
// first goes back to the row, Escape leaves the buttons, Space and Return
// press the button the keyboard is on. Before, the keyboard reached the
// first button only and fell back to the row from there.
TEST_F(KeyboardWalkTest, TheArrowsWalkACallRowsButtonsWhichSpaceAndReturnPress) {
  Make(View::LayoutStandard);
  call->Move(mdl::ILocalCallChannel::StateConnected, L"Connected");
  PumpIdle();
  wxWindow* hangup = wxWindow::FindWindowByName("HangupButton", view);
  ASSERT_NE(hangup, nullptr);
  wxWindow* row = hangup->GetParent();
  row->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == row; }));
  EXPECT_TRUE(FocusFrameShown(*row, "keys-call-row"));

  // Conference and park are shown where the server offers them; the walk
  // passes hidden buttons by.
  const std::vector<std::string> buttons = {"DialPadButton", "TransferButton", "HoldButton", "HangupButton"};
  std::vector<std::string> walked;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    walked.push_back(Step(WXK_RIGHT));
    EXPECT_TRUE(FocusFrameShown(*wxWindow::FindFocus(), "keys-call-row-" + walked.back()))
        << walked.back() << " shows no focus";
  }
  EXPECT_EQ(walked, buttons);
  PressKey(WXK_RIGHT);
  PumpIdle();
  EXPECT_EQ(StopName(wxWindow::FindFocus()), "HangupButton") << "the last button keeps the keyboard";
  for (std::size_t i = buttons.size() - 1; i > 0; --i) EXPECT_EQ(Step(WXK_LEFT), buttons[i - 1]);
  EXPECT_EQ(Step(WXK_LEFT), "call row");

  // Into the buttons again, to Hold, which Space presses.
  for (int i = 0; i < 3; ++i) Step(WXK_RIGHT);
  ASSERT_EQ(StopName(wxWindow::FindFocus()), "HoldButton");
  PressKey(WXK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return !call->actions.empty(); }));
  EXPECT_EQ(call->actions, std::vector<std::wstring>{L"HoldClick"});
  EXPECT_EQ(Step(WXK_ESCAPE), "call row");
  Step(WXK_LEFT);
  ASSERT_EQ(StopName(wxWindow::FindFocus()), "HangupButton") << "Left from the row: its last button";
  PressKey(WXK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return call->actions.size() == 2; }));
  EXPECT_EQ(call->actions.back(), L"HangupClick");
  calls.End(call);
}

// On the tab strip Up and Down choose the tab above and below (no further
// than the ends), and Return puts the keyboard into the chosen page.
TEST_F(KeyboardWalkTest, TheTabStripsArrowsChooseTheTabAndReturnGoesIntoItsPage) {
  Make(View::LayoutStandard);
  calls.End(call);
  gui::KwendTabControl& tabs = *view->GetKwendTabControl();
  tabs.SelectTab(View::TabContacts, false);
  wxWindow* strip = tabs.GetTabBar();
  strip->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == strip; }));
  const struct {
    int key;
    int tab;
  } steps[] = {{WXK_DOWN, View::TabCalls}, {WXK_DOWN, View::TabLog}, {WXK_UP, View::TabCalls},
               {WXK_HOME, View::TabContacts}, {WXK_UP, View::TabContacts}};
  for (const auto& step : steps) {
    PressKey(step.key);
    EXPECT_TRUE(PumpUntil([&] { return tabs.GetSelectedTabId() == step.tab; })) << step.key << " to " << step.tab;
  }
  EXPECT_TRUE(FocusFrameShown(*strip, "keys-tab-strip"));
  PressKey(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return tabs.GetSelectedTabId() == View::TabCalls; }));
  PressKey(WXK_RETURN);
  EXPECT_TRUE(PumpUntil([&] {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == view->GetCallListWindow() || view->GetCallListWindow()->IsDescendant(focus));
  })) << StopName(wxWindow::FindFocus());
}

// F10 opens the menus, where the tool bar's tools are entries too; Escape
// closes them.
TEST_F(KeyboardWalkTest, F10OpensTheMenus) {
  Make(View::LayoutStandard);
  calls.End(call);
  bool opened = false;
  view->Bind(wxEVT_MENU_OPEN, [&opened](wxMenuEvent& event) {
    opened = true;
    event.Skip();
  });
  view->FocusDialField();
  PumpIdle();
  PressKey(WXK_F10);
  EXPECT_TRUE(PumpUntil([&] { return opened; }));
  PressKey(WXK_ESCAPE);
  PumpIdle();
}

}  // namespace
