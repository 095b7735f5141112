// The tray icon's pictures, tool tips, retries and stop, with an icon of the
// test's own and the clock run by hand; the menu through the real tray icon
// object, as the desktop opens it.
#include "program/tray/task_bar_icon_manager.h"

#include <map>

#include <boost/make_shared.hpp>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include "engine/call/iadhoc_conf_channel.h"
#include "engine/media/audio/audio_manager.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/media/test/daemon_sound_system.h"
#include "engine/media/test/memory_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "program/tray/itray_icon.h"
#include "program/tray/task_bar_icon.h"
#include "pulse_daemon.h"
#include "support/doubles/account_double.h"
#include "support/doubles/adhoc_conf_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/sound_settings_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "tray_test_doubles.h"
#include "ui/controls/message_dialog.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

using mdl::ILocalCallChannel;
using mdl::UserAccountEvent;
using traytest::Calls;
using traytest::FakeIcon;

class TrayTest : public ::testing::Test {
 protected:
  gui::TaskBarIconManager::Services Services() {
    gui::TaskBarIconManager::Services s;
    s.applicationName = L"Voze";
    s.account = [this] { return &account; };
    s.localCalls = [this] { return &calls; };
    s.sound = [this]() -> mdl::ISoundSettings* { return &sound; };
    s.loadIcon = [](const std::wstring&) { return wxIcon(); };
    s.createIcon = [this](gui::TaskBarIconManager&) -> std::unique_ptr<gui::ITrayIcon> {
      ++iconsMade;
      return std::make_unique<FakeIcon>(icon);
    };
    s.timers = &timers;
    return s;
  }

  ILocalCallChannel::Ptr Call(ILocalCallChannel::State state) {
    auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
    call->SetState(state, L"");
    call->incoming = true;
    call->id = L"call" + std::to_wstring(calls.channels.size() + 1);
    calls.Add(call);
    return call;
  }

  mediatest::MemorySettings settings;
  doubles::AccountDouble account{settings};
  Calls calls;
  doubles::SoundSettingsDouble sound;
  FakeIcon::Record icon;
  int iconsMade = 0;
  testsupport::ManualTimerSource timers;
};

TEST_F(TrayTest, PictureAndToolTipFollowAccountMicrophoneAndCalls) {
  gui::TaskBarIconManager tray(Services());
  tray.Start();
  EXPECT_EQ(icon.picture, L"StatusOffline.ico");
  EXPECT_EQ(icon.toolTip, L"Voze - Offline");

  struct Case {
    std::int32_t kind;
    int ringingCalls;
    bool muted;
    const wchar_t* picture;
    const wchar_t* toolTip;
  };
  const Case cases[] = {
      {UserAccountEvent::SignedIn, 0, false, L"StatusOnline.ico", L"Voze - Online"},
      {UserAccountEvent::SignedIn, 0, true, L"StatusOnline.ico", L"Voze - Online"},
      {UserAccountEvent::SignedIn, 1, false, L"StatusInCall.ico", L"Voze - Online"},
      {UserAccountEvent::SignedIn, 1, true, L"StatusMuted.ico", L"Voze - Online"},
      // With a call the account state does not choose the picture.
      {UserAccountEvent::SigningOut, 1, false, L"StatusInCall.ico", L"Voze - Disconnected"},
      {UserAccountEvent::SigningIn, 0, false, L"StatusOffline.ico", L"Voze - Signing in..."},
      {UserAccountEvent::GettingConfiguration, 0, false, L"StatusOffline.ico", L"Voze - Connecting..."},
      {UserAccountEvent::ConfigurationReceived, 0, false, L"StatusOffline.ico", L"Voze - Configured"},
      {UserAccountEvent::SignedOut, 0, false, L"StatusOffline.ico", L"Voze - Signed out"},
      {UserAccountEvent::ConfigurationFailed, 0, false, L"StatusOffline.ico", L"Voze - Signed out"},
      {UserAccountEvent::NetworkStateUnknown, 0, false, L"StatusOffline.ico", L"Voze - "},
      {UserAccountEvent::NetworkConnectionFailed, 0, false, L"StatusOffline.ico", L"Voze - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", calls " << c.ringingCalls << ", muted " << c.muted);
    calls.channels.clear();
    sound.mic = c.muted;
    for (int i = 0; i < c.ringingCalls; ++i) Call(ILocalCallChannel::StateRinging);
    account.Fire(static_cast<UserAccountEvent::Kind>(c.kind));
    EXPECT_EQ(icon.picture, c.picture);
    EXPECT_EQ(icon.toolTip, c.toolTip);
  }
}

TEST_F(TrayTest, CallsAndTheMuteSignalSwitchThePicture) {
  gui::TaskBarIconManager tray(Services());
  tray.Start();
  account.Fire(UserAccountEvent::SignedIn);
  const auto call = Call(ILocalCallChannel::StateRinging);
  calls.added(call);
  EXPECT_EQ(icon.picture, L"StatusInCall.ico");
  sound.ReportMic(true);
  EXPECT_EQ(icon.picture, L"StatusMuted.ico");
  // The manager has let the call go when it says so.
  calls.channels.clear();
  calls.removed(call);
  EXPECT_EQ(icon.picture, L"StatusOnline.ico");
  EXPECT_EQ(icon.toolTip, L"Voze - Online");
}

TEST_F(TrayTest, ARefusedPictureIsRetriedAndEveryFourthRefusalMakesTheIconAnew) {
  gui::TaskBarIconManager tray(Services());
  icon.refuse = 100;
  tray.Start();
  EXPECT_EQ(iconsMade, 1);
  for (int second = 1; second <= 3; ++second) timers.Advance(1000);
  EXPECT_EQ(icon.attempts, 4) << "the first try and three retries";
  EXPECT_EQ(iconsMade, 2) << "the fourth refusal in a row";
  EXPECT_EQ(icon.removed, 1);
  EXPECT_EQ(timers.Pending(), 1u) << "and it is still retried";

  icon.refuse = 0;
  timers.Advance(1000);
  EXPECT_EQ(icon.picture, L"StatusOffline.ico");
  EXPECT_EQ(timers.Pending(), 0u);
}

TEST_F(TrayTest, ASuccessCancelsAnOlderRetry) {
  gui::TaskBarIconManager tray(Services());
  tray.Start();
  icon.refuse = 1;
  Call(ILocalCallChannel::StateRinging);
  account.Fire(UserAccountEvent::SignedIn);  // refused: a retry with the in-call picture
  calls.channels.clear();
  account.Fire(UserAccountEvent::SignedIn);  // shown
  EXPECT_EQ(icon.picture, L"StatusOnline.ico");
  timers.Advance(1000);
  EXPECT_EQ(icon.picture, L"StatusOnline.ico") << "the call that ended must not come back";
}

TEST_F(TrayTest, StopTakesTheIconAwayAtOnceAndReleasesItOnTheNextTurn) {
  gui::TaskBarIconManager tray(Services());
  tray.Start();
  tray.Stop();
  EXPECT_EQ(icon.removed, 1);
  EXPECT_EQ(icon.alive, 1) << "its own menu command may still run";
  EXPECT_FALSE(tray.ShowBalloon(L"Voze", L"text", 30000, 0));
  // An event before the release does not put it back.
  const int shown = icon.attempts;
  Call(ILocalCallChannel::StateRinging);
  calls.added(calls.channels.back());
  account.Fire(UserAccountEvent::SignedIn);
  EXPECT_EQ(icon.attempts, shown);
  timers.Advance(10);
  EXPECT_EQ(icon.alive, 0);
  tray.Stop();
  EXPECT_EQ(icon.removed, 1) << "a second Stop does nothing";
}

TEST_F(TrayTest, AStartBeforeThePendingReleaseKeepsTheNewIcon) {
  gui::TaskBarIconManager tray(Services());
  tray.Start();
  tray.Stop();
  tray.Start();
  timers.Advance(10);
  EXPECT_EQ(icon.alive, 1);
  account.Fire(UserAccountEvent::SignedIn);
  EXPECT_EQ(icon.picture, L"StatusOnline.ico");
}

// Every picture handed to the toolkit's icon is a new pixbuf and tool tip
// it keeps part of: a state that shows what is already shown (a mute change
// without a call, the same mute reported again) must not load or set it.
TEST_F(TrayTest, OnlyAChangedPictureOrToolTipIsLoadedAndSet) {
  struct Case {
    const char* what;
    int calls;
    bool alternate;  // each change the opposite mute, else the same again
    int changes;
    int sets;  // SetStatus calls the changes may cause
  };
  const Case cases[] = {
      {"no call, mute and unmute", 0, true, 1000, 0},
      {"no call, the same mute again", 0, false, 1000, 0},
      {"a call, the same mute again", 1, false, 1000, 1},
      {"a call, mute and unmute", 1, true, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    icon = FakeIcon::Record();
    calls.channels.clear();
    sound.mic = false;
    int loaded = 0;
    auto services = Services();
    services.loadIcon = [&](const std::wstring&) {
      ++loaded;
      return wxIcon();
    };
    gui::TaskBarIconManager tray(std::move(services));
    tray.Start();
    account.Fire(UserAccountEvent::SignedIn);
    for (int i = 0; i < c.calls; ++i) calls.added(Call(ILocalCallChannel::StateConnected));
    const int setsBefore = icon.attempts;
    const int loadsBefore = loaded;
    bool muted = false;
    for (int change = 0; change < c.changes; ++change) {
      muted = c.alternate ? !muted : true;
      sound.ReportMic(muted);
    }
    EXPECT_EQ(icon.attempts - setsBefore, c.sets);
    EXPECT_EQ(loaded - loadsBefore, c.sets) << "a picture is read from its file only to be shown";
    EXPECT_EQ(icon.picture, c.calls == 0 ? L"StatusOnline.ico" : (muted ? L"StatusMuted.ico" : L"StatusInCall.ico"));
  }
}

// wxGTK makes (and keeps) a pixbuf for every bitmap it has not been given
// before: each picture is read once and the same bitmap handed again; one
// that did not load is read again.
TEST_F(TrayTest, EachPictureIsReadOnceAndAFailedOneAgain) {
  std::map<std::wstring, int> reads;
  auto services = Services();
  services.loadIcon = [&](const std::wstring& name) {
    ++reads[name];
    return name == L"StatusMuted.ico" ? wxIcon() : traytest::SomeIcon();
  };
  gui::TaskBarIconManager tray(std::move(services));
  tray.Start();
  account.Fire(UserAccountEvent::SignedIn);
  calls.added(Call(ILocalCallChannel::StateConnected));
  bool muted = false;
  for (int change = 0; change < 100; ++change) sound.ReportMic(muted = !muted);
  const std::map<std::wstring, int> expected = {
      {L"StatusOffline.ico", 1}, {L"StatusOnline.ico", 1}, {L"StatusInCall.ico", 1}, {L"StatusMuted.ico", 50}};
  EXPECT_EQ(reads, expected);
}

// What the icon shows is forgotten whenever it may not show it any more: a
// refused picture, an icon made anew, a new start.
TEST_F(TrayTest, TheSamePictureIsSetAgainWhenTheIconMayNotShowIt) {
  gui::TaskBarIconManager tray(Services());
  tray.Start();
  ASSERT_EQ(icon.picture, L"StatusOffline.ico");

  // A new start has a new icon, which shows nothing yet.
  tray.Stop();
  timers.Advance(10);
  icon.picture.clear();
  tray.Start();
  EXPECT_EQ(icon.picture, L"StatusOffline.ico");
  EXPECT_EQ(icon.toolTip, L"Voze - Offline");

  // After a refusal the icon may show either picture: the one shown before
  // is set again when asked for.
  account.Fire(UserAccountEvent::SignedIn);
  ASSERT_EQ(icon.picture, L"StatusOnline.ico");
  icon.refuse = 1;
  const int attempts = icon.attempts;
  const auto call = Call(ILocalCallChannel::StateConnected);
  calls.added(call);
  EXPECT_EQ(icon.attempts, attempts + 1);
  calls.channels.clear();
  calls.removed(call);
  EXPECT_EQ(icon.attempts, attempts + 2);
  EXPECT_EQ(icon.picture, L"StatusOnline.ico");
  timers.Advance(1000);
  EXPECT_EQ(icon.attempts, attempts + 2) << "the shown state cancelled the retry";
  account.Fire(UserAccountEvent::SignedIn);
  EXPECT_EQ(icon.attempts, attempts + 2) << "shown already";

  // Made anew after the fourth refusal in a row: its first picture is set,
  // though it is the one the old icon was last asked for.
  icon.refuse = 4;
  Call(ILocalCallChannel::StateConnected);
  account.Fire(UserAccountEvent::SignedIn);
  for (int second = 1; second <= 3; ++second) timers.Advance(1000);
  ASSERT_EQ(iconsMade, 3);
  icon.picture.clear();
  timers.Advance(1000);
  EXPECT_EQ(icon.picture, L"StatusInCall.ico");
}

// The toolkit's own icon with the program's pictures read from their files
// (as the program reads them, anew each time): a thousand mute changes keep
// nothing of the heap, whether the picture stays or changes with each.
TEST_F(TrayTest, MuteChangesKeepNoHeapInTheRealIcon) {
  struct Case {
    const char* what;
    int calls;
  };
  const Case cases[] = {{"no call: the picture stays", 0}, {"a call: muted and in-call in turn", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.channels.clear();
    sound.mic = false;
    auto services = Services();
    services.createIcon = [](gui::TaskBarIconManager& manager) -> std::unique_ptr<gui::ITrayIcon> {
      return std::make_unique<gui::TaskBarIcon>(manager);
    };
    services.loadIcon = [](const std::wstring& name) {
      const wxIconBundle bundle(wxString(TRAY_TEST_PICTURES) + "/" + wxString(name), wxBITMAP_TYPE_ICO);
      return bundle.GetIcon(wxDefaultSize);
    };
    gui::TaskBarIconManager tray(std::move(services));
    tray.Start();
    account.Fire(UserAccountEvent::SignedIn);
    for (int i = 0; i < c.calls; ++i) calls.added(Call(ILocalCallChannel::StateConnected));
    bool muted = false;
    const auto changes = [&](int count) {
      for (int i = 0; i < count; ++i) sound.ReportMic(muted = !muted);
      testsupport::gui::PumpIdle();
    };
    changes(100);
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    changes(1000);
    malloc_trim(0);
    const std::size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 256 * 1024) << "the heap in use grew by " << (after - before) << " bytes";
  }
}

TEST_F(TrayTest, WithoutANotificationAreaTheUserIsToldOnce) {
  auto services = Services();
  std::vector<std::wstring> told;
  services.trayAvailable = [] { return false; };
  services.sayNoTray = [&](const std::wstring& text) { told.push_back(text); };
  gui::TaskBarIconManager tray(std::move(services));
  tray.Start();
  tray.Stop();
  tray.Start();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(L"tray"), std::wstring::npos);
}

// ---------------------------------------------------------------------------
// The menu

struct Entry {
  std::wstring text;
  bool enabled;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << wxString(e.text).utf8_string() << (e.enabled ? "" : " (disabled)");
}

// The call entries: those between the first two separators.
std::vector<Entry> CallEntries(wxMenu& menu) {
  std::vector<Entry> entries;
  int separators = 0;
  for (wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) {
      if (++separators == 2) break;
      continue;
    }
    if (separators == 1) entries.push_back({item->GetItemLabelText().ToStdWstring(), item->IsEnabled()});
  }
  return entries;
}

class TrayMenuTest : public TrayTest {
 protected:
  // The menu command as the desktop delivers it, to the icon object.
  void Choose(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    realIcon->ProcessEvent(event);
  }

  gui::TaskBarIconManager tray{[this] {
    auto s = Services();
    s.createIcon = [this](gui::TaskBarIconManager& manager) -> std::unique_ptr<gui::ITrayIcon> {
      auto made = std::make_unique<gui::TaskBarIcon>(manager);
      realIcon = made.get();
      return made;
    };
    s.loadIcon = [](const std::wstring&) { return traytest::SomeIcon(); };
    return s;
  }()};
  gui::TaskBarIcon* realIcon = nullptr;
  std::vector<std::wstring> pictures;
};

TEST_F(TrayMenuTest, TheCallEntriesFollowTheCalls) {
  tray.Start();
  using S = ILocalCallChannel::State;
  struct Case {
    const char* situation;
    std::vector<S> calls;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"no call", {}, {{L"Answer Call", false}, {L"Decline", false}}},
      {"ringing", {S::StateRinging}, {{L"Answer Call", true}, {L"Decline", true}}},
      {"connected and ringing", {S::StateConnected, S::StateRinging}, {{L"Answer Call", true}, {L"Decline", true}}},
      {"one held call", {S::StateOnHold}, {{L"Decline", false}, {L"Hangup", true}}},
      {"two calls, none ringing", {S::StateOnHold, S::StateConnected}, {{L"Decline", false}, {L"Hangup", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    calls.channels.clear();
    for (S state : c.calls) Call(state);
    std::unique_ptr<wxMenu> menu(tray.CreatePopupMenu());
    EXPECT_EQ(CallEntries(*menu), c.entries);
    EXPECT_EQ(menu->GetMenuItems().front()->GetItemLabelText(), "Open");
    EXPECT_EQ(menu->GetMenuItems().back()->GetItemLabelText(), "Exit");
  }
}

// The menu as it opens during a ringing call, for a person to look at.
TEST_F(TrayMenuTest, TheMenuDuringARingingCall) {
  tray.Start();
  Call(ILocalCallChannel::StateRinging);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "menu", wxPoint(100, 100), wxSize(420, 420));
  testsupport::gui::ShowAndActivate(*frame);
  testsupport::gui::MovePointerTo(wxPoint(140, 140));
  std::unique_ptr<wxMenu> menu(tray.CreatePopupMenu());
  wxTimer shot;
  bool taken = false;
  // The menu runs its own loop: look at it from there, then close it.
  shot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    testsupport::gui::SaveScreenArea(130, 130, 260, 300, "tray-menu-ringing");
    taken = true;
    testsupport::gui::PressKey(WXK_ESCAPE);
  });
  shot.StartOnce(500);
  frame->PopupMenu(menu.get());
  EXPECT_TRUE(taken);
  frame->Destroy();
}

// The accelerators the toolkit shows beside a menu entry: those it installed
// on the entry's native item (read through GTK, loaded by the toolkit).
unsigned AcceleratorsShownFor(wxMenuItem& item) {
  using ListClosures = void* (*)(void*);
  using ListLength = unsigned (*)(void*);
  using ListFree = void (*)(void*);
  static auto list = reinterpret_cast<ListClosures>(dlsym(RTLD_DEFAULT, "gtk_widget_list_accel_closures"));
  static auto length = reinterpret_cast<ListLength>(dlsym(RTLD_DEFAULT, "g_list_length"));
  static auto release = reinterpret_cast<ListFree>(dlsym(RTLD_DEFAULT, "g_list_free"));
  if (!list || !length || !release || !item.GetMenuItem()) {
    ADD_FAILURE() << "the native menu item cannot be read";
    return 0;
  }
  void* closures = list(item.GetMenuItem());
  const unsigned count = length(closures);
  release(closures);
  return count;
}

// The tray's entries have no keys of their own: a key shown there would be
// one of the toolkit's stock keys, which in this program mean other things
// (Ctrl+Q transfers a call; Exit is Alt+X in the main window).
TEST_F(TrayMenuTest, NoEntryShowsAKey) {
  tray.Start();
  for (bool ringing : {false, true}) {
    SCOPED_TRACE(ringing ? "ringing call" : "no call");
    calls.channels.clear();
    if (ringing) Call(ILocalCallChannel::StateRinging);
    std::unique_ptr<wxMenu> menu(tray.CreatePopupMenu());
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (item->IsSeparator()) continue;
      EXPECT_EQ(0u, AcceleratorsShownFor(*item)) << item->GetItemLabelText();
      EXPECT_EQ(wxString(), item->GetItemLabel().AfterFirst('\t')) << item->GetItemLabelText();
    }
  }
}

TEST_F(TrayMenuTest, AnswerAndDeclineActOnTheFirstRingingCall) {
  tray.Start();
  auto connected = boost::dynamic_pointer_cast<doubles::LocalCallChannelDouble>(Call(ILocalCallChannel::StateConnected));
  auto first = boost::dynamic_pointer_cast<doubles::LocalCallChannelDouble>(Call(ILocalCallChannel::StateRinging));
  auto second = boost::dynamic_pointer_cast<doubles::LocalCallChannelDouble>(Call(ILocalCallChannel::StateRinging));
  {
    std::unique_ptr<wxMenu> menu(tray.CreatePopupMenu());
    Choose(gui::TaskBarIconManager::kAnswerCall);
  }
  EXPECT_EQ(first->actions, std::vector<std::wstring>{L"AnswerClickWithText:"});
  {
    std::unique_ptr<wxMenu> menu(tray.CreatePopupMenu());
    Choose(gui::TaskBarIconManager::kHangupCall);
  }
  EXPECT_EQ(first->actions.back(), L"HangupClick");
  EXPECT_TRUE(second->actions.empty());
  EXPECT_TRUE(connected->actions.empty());
}

TEST_F(TrayMenuTest, TheProgramsCommandsGoToTheProgramAfterTheMenu) {
  tray.Start();
  std::vector<int> reached;
  const auto handler = [&](wxCommandEvent& e) { reached.push_back(e.GetId()); };
  wxTheApp->Bind(wxEVT_MENU, handler);
  Choose(gui::TaskBarIconManager::kOpen);
  Choose(gui::TaskBarIconManager::kAbout);
  Choose(gui::TaskBarIconManager::kExit);
  EXPECT_TRUE(reached.empty()) << "not while the menu's command runs";
  testsupport::gui::PumpUntil([&] { return reached.size() == 3; });
  wxTheApp->Unbind(wxEVT_MENU, handler);
  EXPECT_EQ(reached, (std::vector<int>{gui::TaskBarIconManager::kOpen, wxID_ABOUT, wxID_EXIT}));
}

TEST_F(TrayMenuTest, TheMuteEntrySaysWhatItWillDoAndSwitches) {
  tray.Start();
  Call(ILocalCallChannel::StateConnected);
  const auto muteEntry = [&] {
    std::unique_ptr<wxMenu> menu(tray.CreatePopupMenu());
    return menu->FindItem(gui::TaskBarIconManager::kMuteToggle)->GetItemLabelText().ToStdWstring();
  };
  EXPECT_EQ(muteEntry(), L"Mute Microphone");
  Choose(gui::TaskBarIconManager::kMuteToggle);
  EXPECT_TRUE(sound.mic);
  EXPECT_EQ(muteEntry(), L"Unmute Microphone");
  // A failing sound server: nothing changes and nothing is thrown.
  sound.failure = doubles::SoundSettingsDouble::Failure::Other;
  Choose(gui::TaskBarIconManager::kMuteToggle);
  EXPECT_TRUE(sound.mic);
  EXPECT_EQ(muteEntry(), L"Mute Microphone") << "an unreadable state reads as not muted";
}

// The microphone of a real sound server, muted from the menu: the sound
// server's source is muted, and the tray shows the muted picture.
TEST_F(TrayMenuTest, MuteMicrophoneMutesTheSoundServersSource) {
  testsupport::PulseDaemon daemon({
      "module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
      "module-null-source source_name=microphone description=Microphone",
  });
  SKIP_WITHOUT_PULSE(daemon);
  testsupport::TempDir folder;
  auto audioSettings = boost::make_shared<mediatest::MemorySettings>();
  mdl::AudioManager audio(boost::weak_ptr<mdl::ISettingsManager>(audioSettings),
                          std::make_shared<mediatest::DaemonSoundSystem>(daemon.Address(), folder), &timers);
  ASSERT_EQ(audio.GetSoundDeviceNames().input, L"Microphone");
  auto services = Services();
  services.sound = [&]() -> mdl::ISoundSettings* { return &audio; };
  services.createIcon = [this](gui::TaskBarIconManager& manager) -> std::unique_ptr<gui::ITrayIcon> {
    auto made = std::make_unique<gui::TaskBarIcon>(manager);
    realIcon = made.get();
    return made;
  };
  services.loadIcon = [&](const std::wstring& name) {
    pictures.push_back(name);
    return traytest::SomeIcon();
  };
  gui::TaskBarIconManager manager(std::move(services));
  manager.Start();
  Call(ILocalCallChannel::StateConnected);
  const auto sourceMuted = [&] { return daemon.Pactl({"get-source-mute", "microphone"}).find("yes") != std::string::npos; };
  ASSERT_FALSE(sourceMuted());

  std::unique_ptr<wxMenu> menu(manager.CreatePopupMenu());
  ASSERT_EQ(menu->FindItem(gui::TaskBarIconManager::kMuteToggle)->GetItemLabelText(), "Mute Microphone");
  Choose(gui::TaskBarIconManager::kMuteToggle);
  EXPECT_TRUE(testsupport::gui::PumpUntil(sourceMuted));
  timers.Advance(10);
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return !pictures.empty() && pictures.back() == L"StatusMuted.ico"; }))
      << "the mute signal switches the picture";
  menu.reset(manager.CreatePopupMenu());
  EXPECT_EQ(menu->FindItem(gui::TaskBarIconManager::kMuteToggle)->GetItemLabelText(), "Unmute Microphone");
  Choose(gui::TaskBarIconManager::kMuteToggle);
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return !sourceMuted(); }));
}

TEST_F(TrayMenuTest, TheActivitySubmenuSetsTheActivityTheMenuShowed) {
  mdl::IRemoteSettings::Activities list;
  list = {{L"lunch", 1, false, L"At lunch"}, {L"away", 1, false, L"Away"}};
  auto services = Services();
  std::wstring current = L"away";
  std::vector<std::wstring> set;
  services.activities = [&] { return list; };
  services.currentActivity = [&] { return current; };
  services.setActivity = [&](const std::wstring& id) { set.push_back(id); };
  gui::TaskBarIconManager manager(std::move(services));
  manager.Start();

  std::unique_ptr<wxMenu> menu(manager.CreatePopupMenu());
  wxMenuItem* activity = menu->FindItem(menu->FindItem("Activity"));
  ASSERT_NE(activity, nullptr);
  ASSERT_NE(activity->GetSubMenu(), nullptr);
  const auto entries = activity->GetSubMenu()->GetMenuItems();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->GetItemLabelText(), "At lunch");
  EXPECT_FALSE(entries[0]->IsChecked());
  EXPECT_TRUE(entries[1]->IsChecked());
  // A newer configuration while the menu is open: the entry chosen counts.
  list = {{L"meeting", 1, false, L"In a meeting"}, {L"lunch", 1, false, L"At lunch"}};
  EXPECT_TRUE(manager.HandleMenuCommand(gui::TaskBarIconManager::kFirstActivity));
  EXPECT_EQ(set, std::vector<std::wstring>{L"lunch"});
  EXPECT_TRUE(manager.HandleMenuCommand(gui::TaskBarIconManager::kFirstActivity + 5));
  EXPECT_EQ(set.size(), 1u) << "an id the menu did not have";

  // No activities, or no current one in the list.
  current = L"gone";
  menu.reset(manager.CreatePopupMenu());
  for (wxMenuItem* entry : menu->FindItem(menu->FindItem("Activity"))->GetSubMenu()->GetMenuItems()) {
    EXPECT_FALSE(entry->IsChecked());
  }
  list.clear();
  menu.reset(manager.CreatePopupMenu());
  activity = menu->FindItem(menu->FindItem("Activity"));
  EXPECT_FALSE(activity->IsEnabled());
  EXPECT_EQ(activity->GetSubMenu(), nullptr);
}

// The "Hang up meeting?" question the tray put up, if any.
MessageDialog* Question() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<MessageDialog*>(window); dialog && !dialog->IsBeingDeleted()) return dialog;
  }
  return nullptr;
}

mdl::adhocconf::AdHocConfParticipants Users(int count) {
  mdl::adhocconf::AdHocConfParticipants users;
  for (int i = 0; i < count; ++i) users.insert({L"", L"sip:u" + std::to_wstring(i) + L"@example.org", {}});
  return users;
}

// The user's own call into the conference is hung up as the meeting: at
// once for two, after the question for more; a move the server cannot make
// becomes a notice, never an escaped exception.
TEST_F(TrayMenuTest, TheConferenceCallIsHungUpAsTheMeeting) {
  tray.Start();
  doubles::AdHocConfDouble conference;
  calls.conference = conference.Self();
  auto call = boost::dynamic_pointer_cast<doubles::LocalCallChannelDouble>(Call(ILocalCallChannel::StateConnected));
  call->adHocConferenceCall = true;
  const auto hangUp = [&] {
    std::unique_ptr<wxMenu> menu(tray.CreatePopupMenu());
    EXPECT_EQ(CallEntries(*menu), (std::vector<Entry>{{L"Decline", false}, {L"Hang up meeting", true}}));
    Choose(gui::TaskBarIconManager::kHangupConference);
  };
  conference.participants = Users(2);
  hangUp();
  EXPECT_EQ(conference.actions, std::vector<std::wstring>{L"Disconnect:0"});
  EXPECT_EQ(Question(), nullptr);

  struct Answer {
    bool yes;
    bool fails;
    const wchar_t* action;
  };
  conference.participants = Users(3);
  for (const Answer& answer : {Answer{true, false, L"Disconnect:1"}, Answer{false, false, L"Disconnect:0"},
                               Answer{true, true, L"Disconnect:1"}}) {
    conference.actions.clear();
    conference.disconnectFailure = [&] {
      if (answer.fails) throw mdl::adhocconf::MeetingAddressInvalid("no park server");
    };
    hangUp();
    EXPECT_TRUE(conference.actions.empty());
    MessageDialog* question = Question();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetTitle(), "Hang up meeting?");
    EXPECT_NO_THROW(answer.yes ? question->okSignal() : question->cancelSignal());
    question->Destroy();
    testsupport::gui::PumpIdle();
    EXPECT_EQ(conference.actions, std::vector<std::wstring>{answer.action});
  }
  EXPECT_TRUE(call->actions.empty());
  mdl::LiveAidManager::Get().DropAdopted();
}

}  // namespace
