// The audio panel on a screen: against sound settings the test drives, and
// against the program's own sound settings over a PulseAudio daemon, checked
// with pactl.
#include "window/audio_controls/audio_control_panel.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "../../../../src/core/engine/media/test/daemon_sound_system.h"
#include "../../../../src/core/engine/media/test/memory_settings.h"
#include "engine/media/audio/audio_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/settings_batch.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "platform/mixer_exception.h"
#include "pulse_daemon.h"
#include "support/doubles/account_double.h"
#include "support/doubles/call_control_doubles.h"
#include "support/doubles/remote_settings_manager_double.h"
#include "support/doubles/server_service_doubles.h"
#include "support/doubles/sound_settings_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/call_device/call_control_status.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/focus_look.h"
#include "ui/controls/volume_slider.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// Local settings that keep what a batch commits.
struct Settings : mediatest::MemorySettings {
  // Each entry goes through SetString, so a value stored by way of a batch reads back with
  // GetString exactly like one set directly.
  void Commit(mdl::SettingsBatch& batch) override {
    for (const auto& [key, value] : batch.TakeEntries()) SetString(key, value);
  }
};

// A configuration with CTI version 5 call control or the classic one, with
// these answer places (type, label).
boost::shared_ptr<mdl::RemoteSettings> Configuration(bool ctiv5,
                                                     const std::vector<std::pair<std::string, std::string>>& places = {}) {
  // Builds the document as text. Types and labels are put into the attributes as they stand, so a
  // place passed in must not contain quotes, ampersands or angle brackets. With no places the
  // answer place list is present but empty.
  std::string body = "<user-info><user-settings>";
  // The feature is left out altogether for the classic mode, rather than written with a false
  // value.
  if (ctiv5) body += "<features><feature><name>ctiv5</name><enabled>true</enabled></feature></features>";
  body += "<answerplaces>";
  for (const auto& [type, label] : places)
    body += "<answerplace type=\"" + type + "\" label=\"" + label + "\" uri=\"\"/>";
  return boost::make_shared<mdl::RemoteSettings>(body + "</answerplaces></user-settings></user-info>");
}

// Keeps one frame with an empty host panel, the doubles the audio panel talks to, and the services
// struct that points at them. A test first sets the doubles and any further services, then calls
// Build, because the panel reads volume, profile, device and sign-in state while it is
// constructed. What the panel shows is read from its getters; what it asked for is read from the
// doubles.
class AudioPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlook::LoadPictures(look, std::filesystem::path(VOZERUDIV_RESOURCES_SOURCE) / "images");
    // As the program: a dark branding (light pictures), no branding picture.
    look.dark = true;
    // The name goes on the look's list of missing pictures, so the panel is built without a
    // branding bitmap. The layout test takes it off again for its branded row.
    look.missing.insert(L"powered_by_panel.png");
    frame = new wxFrame(nullptr, wxID_ANY, "audio panel", wxPoint(40, 40), wxSize(480, 200));
    host = new wxPanel(frame);
    host->SetSizer(new wxBoxSizer(wxVERTICAL));
    // The services hold plain pointers to members of this fixture. They stay valid for each panel
    // because TearDown destroys the frame, and the panel with it, before the members go.
    services.sound = &sound;
    services.settings = &settings;
    services.account = &account;
  }
  void TearDown() override {
    // Destroying a top level window only queues its deletion. The idle pass after it carries that
    // out while the doubles are still alive; without it the panel could outlive the settings it
    // points to.
    frame->Destroy();
    PumpIdle();
  }

  // Makes the panel a child of the host and lays it out at once, so that its controls have real
  // positions for simulated clicks. The member panel is moved to the newest one, which is the one
  // ChooseInMenu acts on. A test that builds again destroys the former panel first, so that the
  // host's sizer holds a single one.
  gui::AudioControlPanel& Build(bool vertical = false) {
    panel = new gui::AudioControlPanel(host, vertical, services);
    host->GetSizer()->Add(panel, wxSizerFlags().Expand());
    host->Layout();
    return *panel;
  }
  // Whether the button's picture in one state is the named file's.
  bool Shows(const wxBitmap& shown, const std::wstring& name) { return shown.IsSameAs(look.GetBitmap(name)); }
  // A focus picture is the named one with the focus frame along its edge.
  bool ShowsFramed(const wxBitmap& shown, const std::wstring& name) {
    // Shows relies on IsSameAs, which asks whether two bitmaps share the same data. Framing a
    // picture draws a new bitmap each time, so that test would fail here even for equal pictures,
    // and the pixels are compared instead.
    const wxImage expected = gui::WithFocusFrame(look.GetBitmap(name)).ConvertToImage();
    const wxImage actual = shown.ConvertToImage();
    // wxImage keeps three bytes per pixel, red, green and blue, so a 20 by 10 picture gives 600
    // bytes. Transparency is held apart and is not compared.
    const std::size_t bytes = std::size_t(3) * expected.GetWidth() * expected.GetHeight();
    // The sizes are compared first: the byte count comes from the expected picture, and a smaller
    // actual one would otherwise be read past its end.
    return actual.GetSize() == expected.GetSize() && std::equal(actual.GetData(), actual.GetData() + bytes, expected.GetData());
  }
  // The panel reads the configuration the test's source holds.
  void UseConfiguration(boost::shared_ptr<mdl::RemoteSettings> document) {
    remote.current = std::move(document);
    // The function looks up remote.current at each call instead of keeping the document, so that
    // after Apply the panel reads the new configuration through the same service.
    services.remoteSettings = [this]() -> boost::shared_ptr<const mdl::IRemoteSettings> { return remote.current; };
    services.remoteSettingsManager = &remote;
  }
  // A new configuration arrives.
  void Apply(boost::shared_ptr<mdl::RemoteSettings> document) {
    // Holds on to the old document, since the signal passes it by reference and the next line
    // would otherwise drop what may be its last owner. A configuration must already be in place
    // through UseConfiguration, because both documents are dereferenced.
    const boost::shared_ptr<mdl::IRemoteSettings> before = remote.current;
    remote.current = std::move(document);
    // Raised after the new document is in place: a listener that asks the service for the
    // configuration during the signal must get the new one.
    remote.changed(*remote.current, *before, nullptr);
  }
  // Opens the device menu with a click and picks the entry of that label.
  std::vector<wxString> ChooseInMenu(const wxString& label) {
    // Returns the labels of the whole menu, header included, as they stood when it opened. An open
    // menu runs its own event loop and holds up the caller, so the keys that operate it have to
    // come from a timer that fires inside that loop.
    std::vector<wxString> entries;
    wxTimer choose;
    choose.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // The header cannot act: the first key reaches the first entry.
      for (std::size_t i = 1; i < entries.size(); ++i) {
        testsupport::gui::PressKey(WXK_DOWN);
        if (entries[i] == label) break;
      }
      testsupport::gui::PressKey(WXK_RETURN);
    });
    auto open = [&](wxMenuEvent& event) {
      // The first opening that brings entries fills the list and starts the timer. Later open
      // events, such as a submenu's, must not add labels or start the keys again.
      if (!event.GetMenu() || !entries.empty()) return;
      for (wxMenuItem* item : event.GetMenu()->GetMenuItems()) entries.push_back(item->GetItemLabelText());
      // The event comes as the menu is about to open, and keys sent right away could arrive before
      // it takes the keyboard.
      choose.StartOnce(300);
    };
    frame->Bind(wxEVT_MENU_OPEN, open);
    panel->ShowCallControlMenu();
    // The handler refers to local variables of this call, so it must not stay bound after the
    // return. It is a named variable because Unbind finds a functor by its identity; a second,
    // equal lambda would not match.
    frame->Unbind(wxEVT_MENU_OPEN, open);
    return entries;
  }

  testlook::TestLook look;
  // Declared before sound and account, which are constructed from it: members are initialised in
  // the order of their declaration.
  Settings settings;
  doubles::SoundSettingsDouble sound{settings};
  doubles::AccountDouble account{settings};
  gui::AudioControlServices services;
  doubles::RemoteSettingsManagerDouble remote;
  wxFrame* frame = nullptr;
  wxPanel* host = nullptr;
  // The panel built last. The window hierarchy owns it, so nothing here deletes it, and after a
  // test calls Destroy on it the pointer is stale until the next Build.
  gui::AudioControlPanel* panel = nullptr;
};

TEST(AudioControlPanelLevels, LevelZeroOnlyAtSilenceThenFourEqualSteps) {
  // The level changes at 126 and 189, which are two and three times 63, the whole-number result of
  // 255 / 4. Division with fractions would put 126 at 1.98 and 189 at 2.96, one level lower each.
  // Below 63 any sound at all still counts as 1, and 255, which is 4 times 63 and a rest, stays at
  // 3.
  const std::pair<int, int> rows[] = {{0, 0},   {1, 1},   {62, 1},  {125, 1}, {126, 2},
                                      {188, 2}, {189, 3}, {254, 3}, {255, 3}};
  for (const auto& [volume, level] : rows) {
    EXPECT_EQ(gui::AudioControlPanel::SpeakerLevel(volume, 255), level) << volume;
  }
}

TEST_F(AudioPanelTest, TheSpeakerButtonShowsTheLevelOfTheVolumeAndTheProfile) {
  // Set before Build, as the panel takes its first volume from the sound settings. 150 lies
  // between 126 and 188, hence level 2.
  sound.volume = 150;
  gui::AudioControlPanel& audio = Build();
  EXPECT_EQ(audio.GetVolumeSlider()->GetValue(), 150);
  EXPECT_EQ(audio.GetShownLevel(), 2);
  EXPECT_TRUE(Shows(audio.GetSpeakerButton()->GetBitmapCurrent(), L"speaker_level_two_light_o.png"))
      << "light pictures on a dark branding";
  EXPECT_EQ(audio.GetSpeakerButton()->GetToolTipText(), "Activate Headset Mode");
  EXPECT_TRUE(Shows(audio.GetMuteButton()->GetBitmapLabel(), L"mute_mic_small_light_n.png"));
  EXPECT_EQ(audio.GetMuteButton()->GetToolTipText(), "Mute Microphone");
  EXPECT_EQ(audio.GetVolumeSlider()->GetToolTipText(), "Speaker Volume");

  sound.ReportVolume(0);
  EXPECT_EQ(audio.GetVolumeSlider()->GetValue(), 0);
  EXPECT_TRUE(Shows(audio.GetSpeakerButton()->GetBitmapLabel(), L"speaker_level_zero_light_n.png"));
  // The desktop moves the volume again before the panel's loop has run: what
  // the panel showed a moment ago must not be sent back over it.
  sound.ReportVolume(10);
  // Written straight into the double, without a report: the panel still shows 10 while the server
  // is at 20. If the panel answered its own display change with a late set of 10, it would appear
  // in volumeSets.
  sound.volume = 20;
  PumpIdle();
  EXPECT_TRUE(sound.volumeSets.empty()) << "showing the server's volume sets nothing back";

  // A child window is deleted at once, so the host is free for the second panel. That one is built
  // after the branding has changed, since the pictures are checked as chosen at construction.
  audio.Destroy();
  look.dark = false;
  sound.volume = 150;
  gui::AudioControlPanel& light = Build();
  EXPECT_TRUE(Shows(light.GetSpeakerButton()->GetBitmapCurrent(), L"speaker_level_two_dark_o.png"))
      << "dark pictures on a light branding";
  EXPECT_TRUE(Shows(light.GetMuteButton()->GetBitmapLabel(), L"mute_mic_small_dark_n.png"));
}

TEST_F(AudioPanelTest, TheProfileButtonSwitchesTheStoredProfileFromSpeaker) {
  gui::AudioControlPanel& audio = Build();
  // Simulated clicks go to whatever lies under the pointer on the screen, so the frame has to be
  // shown and active first.
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  EXPECT_FALSE(audio.IsShownHeadset()) << "no profile stored: the speaker";
  ClickOn(*audio.GetSpeakerButton());
  // The click travels through the event loop, so the stored value is waited for. The stored
  // profile is compared before the shown one, to prove that the choice is kept and not merely
  // displayed.
  ASSERT_TRUE(PumpUntil([&] { return settings.GetString(L"/Audio/Profile", L"") == L"Headset"; }));
  EXPECT_TRUE(audio.IsShownHeadset());
  EXPECT_TRUE(Shows(audio.GetSpeakerButton()->GetBitmapLabel(), L"headset_level_zero_light_n.png"));
  // The tooltip names the mode the next click leads to, not the one in use: in headset mode it
  // offers the speaker.
  EXPECT_EQ(audio.GetSpeakerButton()->GetToolTipText(), "Activate Speaker Mode");
  ClickOn(*audio.GetSpeakerButton());
  ASSERT_TRUE(PumpUntil([&] { return settings.GetString(L"/Audio/Profile", L"") == L"Speaker"; }));
  EXPECT_FALSE(audio.IsShownHeadset());
}

TEST_F(AudioPanelTest, TheMuteButtonAsksAndChangesItsPictureOnlyWithTheReport) {
  gui::AudioControlPanel& audio = Build();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  // Not muted before any mute: the panel already shows that.
  sound.ReportMic(false);
  EXPECT_FALSE(audio.IsShownMuted());

  ClickOn(*audio.GetMuteButton());
  // The double records each request it accepts, and true asks for mute. It sends no report of its
  // own, which lets the test look at the time between the request and the answer.
  ASSERT_TRUE(PumpUntil([&] { return !sound.micSets.empty(); }));
  EXPECT_EQ(sound.micSets, std::vector<bool>{true});
  EXPECT_FALSE(audio.IsShownMuted()) << "not before the sound settings report it";
  sound.ReportMic(true);
  EXPECT_TRUE(audio.IsShownMuted());
  EXPECT_TRUE(Shows(audio.GetMuteButton()->GetBitmapLabel(), L"unmute_mic_small_light_n.png"));
  // Mute changes the whole set of pictures, the disabled one included, so the button stays right
  // if it is switched off while muted.
  EXPECT_TRUE(Shows(audio.GetMuteButton()->GetBitmapDisabled(), L"unmute_mic_small_light_d.png"));
  EXPECT_EQ(audio.GetMuteButton()->GetToolTipText(), "Unmute Microphone");
  testsupport::gui::SaveScreenshot(*frame, "audio-control-panel-muted");

  // A mixer that fails: the click changes nothing and nothing escapes.
  sound.failure = doubles::SoundSettingsDouble::Failure::Mixer;
  // The request now fails inside the click handler. The failed one is not recorded, so the count
  // stays at 1, and the panel goes on showing the state last reported. There is no change to wait
  // for, so one idle pass has to do.
  ClickOn(*audio.GetMuteButton());
  PumpIdle();
  EXPECT_EQ(sound.micSets.size(), 1u);
  EXPECT_TRUE(audio.IsShownMuted());
}

TEST_F(AudioPanelTest, WhileTheThumbIsDraggedTheVolumeFollowsItAndItsEchoDoesNotMoveIt) {
  sound.volume = 0;
  gui::AudioControlPanel& audio = Build();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  gui::VolumeSlider& slider = *audio.GetVolumeSlider();
  const wxPoint origin = slider.GetScreenPosition();
  const int y = slider.GetSize().GetHeight() / 2;
  // The centre of the thumb at value 0 lies half a thumb's width from the slider's left edge. The
  // width is taken from the picture, so the grab still hits if the picture changes.
  const int half = look.GetBitmap(L"volume_slider_light_n.png").GetWidth() / 2;
  wxUIActionSimulator mouse;
  testsupport::gui::MovePointerTo(origin + wxPoint(half, y));  // the thumb at 0
  mouse.MouseDown();
  // The press has to be handled before the pointer moves on; a move that came first would not
  // count as a drag.
  ASSERT_TRUE(PumpUntil([&] { return audio.IsDragging(); }));
  testsupport::gui::MovePointerTo(origin + wxPoint(half + 60, y));
  ASSERT_TRUE(PumpUntil([&] { return slider.GetValue() > 100; })) << slider.GetValue();
  EXPECT_EQ(sound.volume, slider.GetValue()) << "each step of the drag sets the volume at once";
  // Read after the drag has settled above 100, so that the reported 30 below is clearly a
  // different value.
  const int held = slider.GetValue();

  sound.ReportVolume(30);  // an older report arrives while the user holds the thumb
  EXPECT_EQ(slider.GetValue(), held);
  EXPECT_EQ(audio.GetShownLevel(), gui::AudioControlPanel::SpeakerLevel(held, 255));

  mouse.MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return !audio.IsDragging(); }));
  // The same kind of report as during the drag, now with the thumb released, so it must take
  // effect. 40 is below 126, which gives level 1.
  sound.ReportVolume(40);
  EXPECT_EQ(slider.GetValue(), 40) << "after the release the volume moves the thumb again";
  EXPECT_EQ(audio.GetShownLevel(), 1);
  PumpIdle();
  EXPECT_EQ(sound.volume, 40) << "nothing the panel showed was sent back";
}

TEST_F(AudioPanelTest, AFailingMixerLeavesTheControlsAsTheyWere) {
  sound.volume = 200;
  // The failure is set before Build, so the very first reading of the volume fails. The panel must
  // still come up, with the slider at 0 instead of the 200 it could not read.
  sound.failure = doubles::SoundSettingsDouble::Failure::Mixer;
  gui::AudioControlPanel& audio = Build();
  EXPECT_EQ(audio.GetVolumeSlider()->GetValue(), 0);
  EXPECT_EQ(audio.GetShownLevel(), 0);
  audio.GetVolumeSlider()->SetValue(90);  // a key or a click on the bar
  PumpIdle();
  EXPECT_TRUE(sound.volumeSets.empty());
  // The slider keeps what the user set even though the sound settings refused it; it does not jump
  // back to the old value.
  EXPECT_EQ(audio.GetVolumeSlider()->GetValue(), 90);
}

TEST_F(AudioPanelTest, LayoutFollowsTheOrientationAndTheBrandingsPicture) {
  struct Row {
    const char* name;
    bool vertical;
    bool branded;
    int closingSpacer;
  };
  for (const Row& row : {Row{"horizontal", false, true, 13}, Row{"vertical", true, false, 5}}) {
    SCOPED_TRACE(row.name);
    if (row.branded) {
      look.missing.erase(L"powered_by_panel.png");
      // A plain picture of known size stands for the branding, so the row does not depend on a
      // picture file.
      look.Set(L"powered_by_panel.png", testlook::TestLook::Solid(60, 20, wxColour(250, 250, 250)));
    } else {
      look.missing.insert(L"powered_by_panel.png");
    }
    gui::AudioControlPanel& audio = Build(row.vertical);
    auto* main = dynamic_cast<wxBoxSizer*>(audio.GetSizer());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetOrientation(), row.vertical ? wxVERTICAL : wxHORIZONTAL);
    // The index is spelled as std::size_t because a bare 0 would also convert to a null window or
    // sizer pointer, and GetItem has overloads for those.
    wxSizer* buttons = main->GetItem(std::size_t{0})->GetSizer();
    ASSERT_NE(buttons, nullptr);
    const wxSizerItem* last = buttons->GetItem(buttons->GetItemCount() - 1);
    EXPECT_TRUE(last->IsSpacer());
    EXPECT_EQ(last->GetMinSize().GetWidth(), row.closingSpacer);
    EXPECT_EQ(audio.GetBrandingBitmap() != nullptr, row.branded);
    EXPECT_FALSE(audio.GetCallControlButton()->IsEnabled()) << "no call-control device known yet";
    EXPECT_EQ(audio.GetCallControlButton()->GetToolTipText(), "Call With / Call Control");
    frame->SetSize(row.vertical ? wxSize(200, 220) : wxSize(480, 90));
    host->Layout();
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
    testsupport::gui::SaveScreenshot(*frame, std::string("audio-control-panel-") + row.name);
    // The panel goes before the next row builds its own, so that each row measures a sizer with a
    // single panel in it. Hiding the frame lets the next row show it anew in its own size.
    audio.Destroy();
    frame->Hide();
    PumpIdle();
  }
}

TEST_F(AudioPanelTest, TheSignInStateFollowsTheAccountsEvents) {
  // Fired before there is a panel to hear it. The panel must therefore ask the account for its
  // last event and not merely wait for the next one.
  account.Fire(mdl::UserAccountEvent::SignedIn);
  gui::AudioControlPanel& audio = Build();
  EXPECT_TRUE(audio.IsSignedIn()) << "the account's last event";
  // The state ends as soon as signing out begins, without waiting for it to be complete.
  account.Fire(mdl::UserAccountEvent::SigningOut);
  EXPECT_FALSE(audio.IsSignedIn());
  account.Fire(mdl::UserAccountEvent::SignedIn);
  EXPECT_TRUE(audio.IsSignedIn());
}

// The program's sound settings over a sound server of the test's own: the
// button mutes the server's microphone, and the server's mute, set by
// someone else, switches the button.
TEST_F(AudioPanelTest, MuteMicrophoneMutesTheSoundServersSource) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  testsupport::TempDir folder;
  testsupport::ManualTimerSource timers;
  // The manager gets only a weak pointer to the settings, so this variable has to keep them alive
  // for the length of the test.
  auto store = boost::make_shared<Settings>();
  mdl::AudioManager manager(boost::weak_ptr<mdl::ISettingsManager>(store),
                            std::make_shared<mediatest::DaemonSoundSystem>(daemon.Address(), folder), &timers);
  ASSERT_TRUE(manager.IsSoundCardPresent());
  // Asks the server itself through pactl at each call, so the result does not rest on what the
  // manager or the panel believes.
  auto muted = [&] { return daemon.Pactl({"get-source-mute", "microphone"}).find("yes") != std::string::npos; };
  ASSERT_FALSE(muted());
  services.sound = &manager;
  services.settings = store.get();
  gui::AudioControlPanel& audio = Build();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));

  ClickOn(*audio.GetMuteButton());
  // The server's state is awaited first and the button's after it, because the button changes only
  // once the mute has come back as a report.
  ASSERT_TRUE(PumpUntil(muted, std::chrono::seconds(10)));
  ASSERT_TRUE(PumpUntil([&] { return audio.IsShownMuted(); }, std::chrono::seconds(10)));
  EXPECT_EQ(audio.GetMuteButton()->GetToolTipText(), "Unmute Microphone");
  testsupport::gui::SaveScreenshot(*frame, "audio-control-panel-pulse-muted");

  daemon.Pactl({"set-source-mute", "microphone", "0"});
  ASSERT_TRUE(PumpUntil([&] { return !audio.IsShownMuted(); }, std::chrono::seconds(10)));
  EXPECT_EQ(audio.GetMuteButton()->GetToolTipText(), "Mute Microphone");

  // The server's volume moves the slider; the slider's moves the server.
  daemon.Pactl({"set-sink-volume", "speakers", "50%"});
  // Half of 255 is 127.5, and the conversion between the server's scale and the slider's may round
  // either way, so 126 to 130 are accepted.
  ASSERT_TRUE(PumpUntil([&] { return std::abs(audio.GetVolumeSlider()->GetValue() - 128) <= 2; },
                        std::chrono::seconds(10)))
      << audio.GetVolumeSlider()->GetValue();
  audio.GetVolumeSlider()->SetValue(255);
  ASSERT_TRUE(PumpUntil([&] { return daemon.Pactl({"get-sink-volume", "speakers"}).find("100%") != std::string::npos; },
                        std::chrono::seconds(10)));
  // The manager, the store and the daemon are locals that end with this body, before TearDown
  // runs. The panel points at the manager, so it has to go here.
  audio.Destroy();
  PumpIdle();
}

// With call control on, the first button shows the device the server makes
// and answers calls with, and its menu changes it: the CTI call control is
// told, the choice is stored, and the button shows the new device.
TEST_F(AudioPanelTest, TheDeviceButtonShowsAndChangesTheCallControlDevice) {
  doubles::CtiDeviceInfoDouble devices;
  doubles::CtiCallControlDouble control;
  devices.Add({L"own-1", L"VOZERUDIV", L"This computer", L""});
  devices.Add({L"desk-1", L"DESKPHONE", L"Desk phone", L"TYPE_1"});
  devices.Add({L"mobile-1", L"MOBILE", L"Mobile", L""});
  devices.selected = *devices.list[0];
  services.ctiDevices = &devices;
  services.ctiCallControl = &control;
  UseConfiguration(Configuration(true));
  // The configuration alone is not enough: the CTI choice is usable only with this local setting
  // on as well, as the next test shows by leaving it out.
  settings.SetString(L"/general/enable-call-control", L"1");
  gui::AudioControlPanel& audio = Build();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  auto* button = audio.GetCallControlButton();
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(audio.GetShownDevice().deviceId, L"own-1") << "nothing chosen: this computer";
  EXPECT_EQ(button->GetToolTipText(), "Call Using This computer");

  int changes = 0;
  auto changed = audio.ConnectOnCallWithChanged([&] { ++changes; });
  std::vector<wxString> entries;
  wxTimer choose;
  choose.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const wxPoint at = button->GetScreenPosition();
    // The picture is taken before the keys, since Return closes the menu.
    testsupport::gui::SaveScreenArea(at.x - 10, at.y, 260, 140, "audio-panel-device-menu");
    // The header, then the devices in the list's order: the desk phone is
    // the second entry that can act.
    testsupport::gui::PressKey(WXK_DOWN);
    testsupport::gui::PressKey(WXK_DOWN);
    testsupport::gui::PressKey(WXK_RETURN);
  });
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    // Only the first opening with entries counts, so the keys are sent once.
    if (!event.GetMenu() || !entries.empty()) return;
    for (wxMenuItem* item : event.GetMenu()->GetMenuItems()) entries.push_back(item->GetItemLabelText());
    choose.StartOnce(300);
  });
  // Opens the menu by a real click on the button, while ChooseInMenu calls the panel directly;
  // this covers the button's own handler too.
  ClickOn(*button);
  // A failure prints the labels collected so far: an empty list means the menu did not open, a
  // full one that the choice had no effect.
  ASSERT_TRUE(PumpUntil([&] { return changes == 1; })) << ::testing::PrintToString(entries);
  EXPECT_EQ(entries, (std::vector<wxString>{"Make/Answer calls with", "This computer", "Desk phone", "Mobile"}));
  // Two different fields of the same device are used: the call control is told the second one,
  // DESKPHONE, while the settings keep the id, desk-1.
  EXPECT_EQ(control.selectedDevice, L"DESKPHONE");
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/device-info-device-id", L""), L"desk-1");
  EXPECT_EQ(audio.GetShownDevice().deviceId, L"desk-1");
  EXPECT_EQ(button->GetToolTipText(), "Call Using Desk phone");
  EXPECT_TRUE(Shows(button->GetBitmapLabel(), L"device_large_deskphone_02_light_n.png"))
      << "the desk phone's own picture variant";
  testsupport::gui::SaveScreenshot(*frame, "audio-panel-desk-phone-chosen");
}

TEST_F(AudioPanelTest, WithoutCallControlTheDeviceButtonStaysOff) {
  doubles::CtiDeviceInfoDouble devices;
  devices.Add({L"own-1", L"VOZERUDIV", L"This computer", L""});
  devices.selected = *devices.list[0];
  services.ctiDevices = &devices;
  // The mode is CTI and a device is selected, so the setting that was not stored is all that keeps
  // the button off.
  UseConfiguration(Configuration(true));
  gui::AudioControlPanel& audio = Build();
  EXPECT_FALSE(audio.GetCallControlButton()->IsEnabled());
}

// Without CTI version 5 the button shows the kind of answer place stored,
// and the remote call control is told it while call control is on.
TEST_F(AudioPanelTest, ClassicModeShowsTheStoredAnswerPlaceAndTellsTheRemoteCallControl) {
  struct Row {
    const wchar_t* stored;  // nullptr: none stored
    bool callControl;
    bool darkBranding;
    const wchar_t* picture;  // nullptr: the button is disabled and keeps its first look
    const char* tooltip;
    const wchar_t* told;
  };
  // Matching is by exact spelling: PBX is accepted next to external_pbx, but Desktop with a
  // capital is no known place and is told as none. Several stored values may share one result, as
  // mobile and mobile_voip do. The value unknown has a picture and keeps the button enabled,
  // unlike a value that is not recognised.
  const Row rows[] = {
      {nullptr, true, true, L"device_desktop_light", "Call Using Vozerudiv", L"soft"},
      {L"soft", true, false, L"device_desktop_dark", "Call Using Vozerudiv", L"soft"},
      {L"desktop", true, true, L"device_deskphone_light", "Call Using Desktop phone", L"desktop"},
      {L"mobile", true, true, L"device_mobile_light", "Call Using Mobile Phone", L"mobile"},
      {L"mobile_voip", true, true, L"device_mobile_light", "Call Using Mobile Phone", L"mobile"},
      {L"fxs", true, true, L"device_fxs_light", "Call Using Analog desktop phone (FXS)", L"fxs"},
      {L"external_pbx", true, true, L"device_pbx_light", "Call Using External PBX", L"external_pbx"},
      {L"PBX", true, true, L"device_pbx_light", "Call Using External PBX", L"external_pbx"},
      {L"unknown", true, true, L"device_large_unknown_01_light", "Call With / Call Control", L"unknown"},
      {L"fax", true, false, L"device_fax_dark", "Call Using Fax", L"fax"},
      // All phones stored: this device until a choice says otherwise.
      {L"", true, true, L"device_desktop_light", "Call Using Vozerudiv", L"soft"},
      // Without call control the server places no call elsewhere, while the
      // button still shows the choice.
      {L"desktop", false, true, L"device_deskphone_light", "Call Using Desktop phone", L"soft"},
      {L"Desktop", true, true, nullptr, "Call With / Call Control", L"none"},
      {L"tablet", true, true, nullptr, "Call With / Call Control", L"none"},
  };
  doubles::CallControlDouble control;
  services.callControl = &control;
  UseConfiguration(Configuration(false));
  for (const Row& row : rows) {
    // The bar closes the value, so that an empty stored place is visible in a failure message and
    // differs from unset.
    SCOPED_TRACE(row.stored ? wxString(row.stored).utf8_string() + "|" : std::string("unset"));
    // The unset row comes first, while nothing is stored.
    if (row.stored) settings.SetString(L"/advanced-call-options/answer-place-type", row.stored);
    // Written for each row, because the settings carry over from one row to the next.
    settings.SetString(L"/general/enable-call-control", row.callControl ? L"1" : L"0");
    look.dark = row.darkBranding;
    // A value no row expects. Neighbouring rows may tell the same place, mobile twice for example,
    // and without the reset the second would pass even if nothing were told.
    control.selectedDevice = L"untold";
    gui::AudioControlPanel& audio = Build();
    wxBitmapButtonEx& button = *audio.GetCallControlButton();
    EXPECT_EQ(control.selectedDevice, row.told);
    EXPECT_EQ(button.GetToolTipText(), row.tooltip);
    if (row.picture) {
      EXPECT_TRUE(button.IsEnabled());
      const std::wstring base(row.picture);
      EXPECT_TRUE(Shows(button.GetBitmapLabel(), base + L"_n.png"));
      EXPECT_TRUE(Shows(button.GetBitmapCurrent(), base + L"_o.png"));
      EXPECT_TRUE(Shows(button.GetBitmapPressed(), base + L"_p.png"));
      // The focus picture alone is compared by its pixels, as it is drawn with a frame and is not
      // the look's own bitmap.
      EXPECT_TRUE(ShowsFramed(button.GetBitmapFocus(), base + L"_f.png"));
      EXPECT_TRUE(Shows(button.GetBitmapDisabled(), base + L"_d.png"));
    } else {
      EXPECT_FALSE(button.IsEnabled());
      EXPECT_TRUE(Shows(button.GetBitmapLabel(), L"device_large_unknown_01_light_n.png"));
    }
    audio.Destroy();
    PumpIdle();
  }
}

// The classic menu offers the configuration's answer places; a choice is
// stored, told to the remote call control and shown, and raises
// CallWithChanged; the choice already made changes nothing.
TEST_F(AudioPanelTest, AClassicChoiceIsStoredShownAndReported) {
  doubles::CallControlDouble control;
  services.callControl = &control;
  // The places are given with soft first, while the menu is expected to start with Desk phone, so
  // the order has to come from the labels.
  UseConfiguration(Configuration(false, {{"soft", "This computer"}, {"desktop", "Desk phone"}}));
  settings.SetString(L"/general/enable-call-control", L"1");
  gui::AudioControlPanel& audio = Build();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  int changes = 0;
  auto changed = audio.ConnectOnCallWithChanged([&] { ++changes; });
  wxBitmapButtonEx& button = *audio.GetCallControlButton();
  ASSERT_TRUE(button.IsEnabled());

  const auto entries = ChooseInMenu("Desk phone");
  EXPECT_EQ(entries, (std::vector<wxString>{"Call Control", "Desk phone", "This computer"})) << "by label";
  ASSERT_TRUE(PumpUntil([&] { return changes == 1; }));
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/answer-place-type", L""), L"desktop");
  EXPECT_EQ(control.selectedDevice, L"desktop");
  EXPECT_EQ(audio.GetCallControlStatus(), gui::CallControlStatus::DESKPHONE);
  EXPECT_TRUE(Shows(button.GetBitmapLabel(), L"device_deskphone_light_n.png"));
  // The button uses the panel's own name for the kind of place, Desktop phone, and not the label
  // the configuration gives it, Desk phone.
  EXPECT_EQ(button.GetToolTipText(), "Call Using Desktop phone");
  testsupport::gui::SaveScreenshot(*frame, "audio-panel-classic-desk-phone-chosen");

  ChooseInMenu("Desk phone");
  // Nothing is expected to happen, so there is no condition to wait for; the idle pass gives a
  // wrong second notice the chance to arrive.
  PumpIdle();
  EXPECT_EQ(changes, 1) << "the kind already shown";
}

// Call > Call with changed the stored place: the button follows, and the
// menus hear of it also when nothing changed; no place stored (all phones)
// keeps the kind shown.
TEST_F(AudioPanelTest, TheCallWithMenusChoiceShowsOnTheButton) {
  UseConfiguration(Configuration(false));
  gui::AudioControlPanel& audio = Build();
  int changes = 0;
  auto changed = audio.ConnectOnCallWithChanged([&] { ++changes; });
  // The empty place follows fax on purpose: the button must stay on fax, although a panel newly
  // built with an empty place shows this device. The repeated soft changes no picture but still
  // has to be announced, which brings the count to 4.
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"fax", L"device_fax_light_n.png"},
      {L"", L"device_fax_light_n.png"},
      {L"soft", L"device_desktop_light_n.png"},
      {L"soft", L"device_desktop_light_n.png"},
  };
  int expected = 0;
  for (const auto& [stored, picture] : rows) {
    SCOPED_TRACE(wxString(stored).utf8_string() + "|");
    settings.SetString(L"/advanced-call-options/answer-place-type", stored);
    audio.OnCallWithUpdate();
    EXPECT_EQ(changes, ++expected);
    EXPECT_TRUE(audio.GetCallControlButton()->IsEnabled());
    EXPECT_TRUE(Shows(audio.GetCallControlButton()->GetBitmapLabel(), picture));
  }
}

// The mode is the configuration's, read again with each new one: the stored
// classic place, then the CTI device, then the place again.
TEST_F(AudioPanelTest, ANewConfigurationSwitchesBetweenTheClassicAndTheCtiChoice) {
  doubles::CtiDeviceInfoDouble devices;
  doubles::CtiCallControlDouble cti;
  doubles::CallControlDouble control;
  devices.Add({L"desk-1", L"DESKPHONE", L"Desk phone", L"TYPE_1"});
  devices.selected = *devices.list[0];
  services.ctiDevices = &devices;
  services.ctiCallControl = &cti;
  services.callControl = &control;
  settings.SetString(L"/general/enable-call-control", L"1");
  settings.SetString(L"/advanced-call-options/answer-place-type", L"mobile");
  UseConfiguration(Configuration(false));
  gui::AudioControlPanel& audio = Build();
  // Taken once and used to the end: a new configuration changes the button's look in place and
  // does not replace the panel.
  wxBitmapButtonEx& button = *audio.GetCallControlButton();
  EXPECT_TRUE(Shows(button.GetBitmapLabel(), L"device_mobile_light_n.png"));
  EXPECT_EQ(control.selectedDevice, L"mobile");

  Apply(Configuration(true));
  EXPECT_TRUE(Shows(button.GetBitmapLabel(), L"device_large_deskphone_02_light_n.png"));
  EXPECT_EQ(button.GetToolTipText(), "Call Using Desk phone");
  EXPECT_EQ(cti.selectedDevice, L"DESKPHONE");

  // The place was already told as mobile at construction. Without this reset the last check would
  // pass even if the return to the classic mode told nothing.
  control.selectedDevice = L"untold";
  Apply(Configuration(false));
  EXPECT_TRUE(Shows(button.GetBitmapLabel(), L"device_mobile_light_n.png"));
  EXPECT_EQ(button.GetToolTipText(), "Call Using Mobile Phone");
  EXPECT_EQ(control.selectedDevice, L"mobile");
}

// Devices registered for call control make the button usable, also while the
// stored place is none the button can show; a query that failed, is under
// way or found none changes nothing.
TEST_F(AudioPanelTest, ARegisteredDevicesAnswerEnablesTheClassicButton) {
  using Status = mdl::callcontrol::RequestStatus;
  struct Row {
    Status status;
    bool devicesFound;
    bool enabled;
  };
  doubles::CallControlDouble control;
  services.callControl = &control;
  UseConfiguration(Configuration(false));
  // A place the button cannot show, so it starts disabled and whatever enables it must be the
  // answer about the devices.
  settings.SetString(L"/advanced-call-options/answer-place-type", L"unheard-of");
  // Pending comes with a device in the list, to show that the list does not count until the query
  // is complete. Completed with an empty list changes nothing either; the two together enable the
  // button.
  for (const Row& row : {Row{Status::Pending, true, false}, Row{Status::Completed, false, false},
                         Row{Status::Completed, true, true}}) {
    // Status and list fold into one number for the message: the last digit is 1 if devices were
    // found, the rest is the status.
    SCOPED_TRACE(static_cast<int>(row.status) * 10 + row.devicesFound);
    control.devices.clear();
    if (row.devicesFound) control.devices.push_back({L"d1", L"desktop", L""});
    gui::AudioControlPanel& audio = Build();
    // Checked after the list is filled and before any answer arrives: building the panel must not
    // enable the button on its own.
    ASSERT_FALSE(audio.GetCallControlButton()->IsEnabled());
    // Plays the answer by raising the double's signal directly, so the check can follow at once
    // without the event loop.
    control.status(row.status, mdl::callcontrol::OperationResult{});
    EXPECT_EQ(audio.GetCallControlButton()->IsEnabled(), row.enabled);
    // Each row starts from a new panel, because a button once enabled would hide whether a later
    // answer had any effect.
    audio.Destroy();
    PumpIdle();
  }
}

}  // namespace
