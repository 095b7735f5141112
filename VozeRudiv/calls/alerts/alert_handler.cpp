/*
 * Turns call and chat events into wave playback and attention requests on the main window.
 * Playback goes through Play, which fills one of three slots, for ring tones, for alerts and plain
 * sounds, and for the remote call sound; replacing or resetting a slot's player ends its sound, so
 * sounds of one slot cut each other off while different slots overlap. StopSound empties the first
 * two slots only. Settings, devices, call count, language and window are looked up at each event,
 * with a fallback when there are none.
 */
#include "calls/alerts/alert_handler.h"

#include <regex>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <wx/toplevel.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/iengine.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/iapp_services.h"
#include "engine/settings/isettings_manager.h"
#include "platform/wave_player.h"
#include "ui/base/igui_services.h"
#include "ui/base/imain_view.h"
#include "ui/base/iresource_loader2.h"

namespace mdl {

namespace {

// Passed as the device where no choice is known, and by the sounds that do not follow the user's
// device choice.
constexpr int kDefaultDevice = -1;

std::wstring Joined(const std::wstring& folder, const std::wstring& file) {
  return (boost::filesystem::path(folder) / boost::filesystem::path(file)).wstring();
}

// A language of the configuration document names a folder: only a plain
// language tag may, never a path.
bool IsLanguageTag(const std::wstring& language) {
  // regex_match has to cover the whole string: "nb", "pt_BR" and "zh-Hans" pass, while "NB",
  // "../outside" and "nb/../../outside" fail, because no separator or dot fits the pattern. The
  // expression is built once, on first use.
  static const std::wregex tag(L"[a-z]{2,3}([_-][A-Za-z]{2,4})?");
  return std::regex_match(language, tag);
}

}  // namespace

// The settings pointer and both folders are read once, here, so the application and GUI services
// must already exist; otherwise they stay null or empty in the handler. The lambdas look their
// service up at each call.
AlertHandler::Services AlertHandler::ApplicationServices() {
  Services services;
  IAppServices* app = gui::GetAppServices();
  if (app) services.settings = app->GetSettingsManager();
  if (gui::IGuiServices* gui = gui::GetGuiServices()) {
    services.soundsFolder = gui->GetResourceLoader().GetSoundsFolder();
    services.localesFolder = gui->GetResourceLoader().GetLocalesFolder();
  }
  services.devices = [] {
    IAppServices* app = gui::GetAppServices();
    IEngine* engine = app ? app->GetEngine() : nullptr;
    ISoundSettings* sound = engine ? engine->GetSoundSettings() : nullptr;
    if (!sound) return SoundDeviceIds{kDefaultDevice, kDefaultDevice, kDefaultDevice};
    return sound->GetSoundDeviceIds();
  };
  services.callCount = []() -> std::size_t {
    IAppServices* app = gui::GetAppServices();
    IUserAccount* account = app ? app->GetUserAccount() : nullptr;
    ILocalCallManager* calls = account ? account->GetLocalCallManager() : nullptr;
    return calls ? calls->GetChannelCount() : 0;
  };
  services.language = []() -> std::wstring {
    IAppServices* app = gui::GetAppServices();
    IUserAccount* account = app ? app->GetUserAccount() : nullptr;
    auto remote = account ? account->GetRemoteSettings() : nullptr;
    return remote ? remote->GetLanguage() : std::wstring();
  };
  services.mainView = []() -> gui::IMainView* {
    IAppServices* app = gui::GetAppServices();
    return app ? app->GetMainView() : nullptr;
  };
  return services;
}

AlertHandler::AlertHandler(Services services) : services_(std::move(services)) {}

// Defined here because the header only forward-declares WavePlayer, and the unique_ptr members
// need the complete type to delete it. The remote call player goes with the members right after
// this body.
AlertHandler::~AlertHandler() {
  alertPlayer_.reset();
  ringPlayer_.reset();
}

std::wstring AlertHandler::GetSoundPath(const std::wstring& file) const { return Joined(services_.soundsFolder, file); }

// The same default serves a handler without settings and a key that has no value.
int AlertHandler::Setting(const wchar_t* key, int defaultValue) const {
  return services_.settings ? services_.settings->GetInt(key, defaultValue) : defaultValue;
}

SoundDeviceIds AlertHandler::Devices() const {
  if (services_.devices) return services_.devices();
  return SoundDeviceIds{kDefaultDevice, kDefaultDevice, kDefaultDevice};
}

gui::IMainView* AlertHandler::MainView() const { return services_.mainView ? services_.mainView() : nullptr; }

bool AlertHandler::Play(std::unique_ptr<wave::WavePlayer>& slot, const std::wstring& path, int device, bool loop,
                        const wchar_t* failure) {
  try {
    // Create throws before the assignment, so a failed sound leaves the slot's current one
    // playing. On success the new player exists before the assignment destroys the old one.
    slot = wave::WavePlayer::Create(path, device, loop);
    return true;
  } catch (const wave::WaveException& e) {
    // A null `failure` means the caller tries something else and does its own logging. Only
    // WaveException is handled; others pass through.
    if (failure) BLOG_ERROR(brisol::log_channel::general) << failure << brisol::Utf8ToWide(e.what());
    return false;
  }
}

// Goes to the output device in the alert slot, whereas PlayRingSound uses the ringer device and
// the ring slot.
void AlertHandler::PlayAlertSound(const std::wstring& file, bool loop) {
  BLOG_DEBUG(brisol::log_channel::general) << L"Play alert sound " << file;
  Play(alertPlayer_, GetSoundPath(file), Devices().output, loop, L"AlertHandler::PlayAlertSound, ");
}

void AlertHandler::PlayRingSound(const std::wstring& file, bool loop) {
  BLOG_DEBUG(brisol::log_channel::general) << L"Play sound " << file;
  Play(ringPlayer_, GetSoundPath(file), Devices().ringer, loop, L"AlertHandler::PlayRingSound, ");
}

// Answers whether the sound started and logs no failure, so that StartAlertRing can fall back to
// another file.
bool AlertHandler::PlayRingSoundEx(const std::wstring& path, bool loop) {
  BLOG_DEBUG(brisol::log_channel::general) << L"Play sound " << path;
  return Play(ringPlayer_, path, Devices().ringer, loop, nullptr);
}

// Plays once on the default device, even when sound devices are configured. It shares the alert
// slot, so a hang-up sound ends a busy tone that was looping there.
void AlertHandler::PlaySound(const std::wstring& file) {
  BLOG_DEBUG(brisol::log_channel::general) << L"Play sound " << file;
  Play(alertPlayer_, GetSoundPath(file), kDefaultDevice, false, L"AlertHandler::PlaySound, ");
}

void AlertHandler::PlayRemoteCallSound(const std::wstring& file) {
  BLOG_DEBUG(brisol::log_channel::general) << L"Play remote call sound " << file;
  // The new player replaces (and so stops) the one before.
  Play(remoteCallPlayer_, GetSoundPath(file), kDefaultDevice, false, L"AlertHandler::PlayRemoteCallSound, ");
}

// Resetting an empty slot does nothing, so this may be called when no such sound was started.
void AlertHandler::StopRemoteCallSound() {
  BLOG_DEBUG(brisol::log_channel::general) << L"Stop remote call sound";
  remoteCallPlayer_.reset();
}

void AlertHandler::PopUpForIncomingCall() {
  // The setting decides only whether the window is raised; the attention request below is made
  // either way. Any value other than 1 counts as off.
  if (Setting(L"/general/popup-incoming-call", 1) == 1) BringToFront(1);
  RequestUserAttention();
}

void AlertHandler::StartAlertRing() {
  const std::wstring standard = GetSoundPath(L"ring.wav");
  const std::wstring path = services_.settings ? services_.settings->GetString(L"/Audio/Ringer/Sound", standard)
                                               : standard;
  BLOG_DEBUG(brisol::log_channel::general) << L"AlertHandler::StartAlertRing: soundPath is " << path;
  // The standard tone is tried only when the first call fails, thanks to the short-circuit. Both
  // loop until the ring slot is replaced or reset.
  if (!PlayRingSoundEx(path, true) && !PlayRingSoundEx(standard, true)) {
    BLOG_ERROR(brisol::log_channel::general) << L"AlertHandler::StartAlertRing: can't play standard ringtone";
  }
  // Reached even when neither tone plays, so a silent device still shows the incoming call.
  PopUpForIncomingCall();
}

void AlertHandler::StartAlertRingInCall() {
  BLOG_DEBUG(brisol::log_channel::general) << L"Start Alert Ring InCall";
  // Uses the output device, not the ringer, but the ring slot: IsRinging is true, and a normal
  // ring in progress is replaced.
  Play(ringPlayer_, GetSoundPath(L"ringincall.wav"), Devices().output, true, L"AlertHandler::StartAlertRingInCall, ");
  PopUpForIncomingCall();
}

void AlertHandler::StopSound() {
  BLOG_DEBUG(brisol::log_channel::general) << L"Stop sound";
  ringPlayer_.reset();
  alertPlayer_.reset();
  // Takes back the request made by RequestUserAttention, so the taskbar does not go on asking
  // after the sound has ended.
  if (gui::IMainView* view = MainView()) view->StopRequestUserAttention();
}

// The reason is ignored. The window may be hidden, so it is shown before it is raised.
void AlertHandler::BringToFront(int) {
  BLOG_DEBUG(brisol::log_channel::general) << L"Handle Bring To Front request";
  if (gui::IMainView* view = MainView()) {
    view->AsWindow()->Show(true);
    view->AsWindow()->Raise();
  }
}

void AlertHandler::RequestUserAttention() {
  BLOG_DEBUG(brisol::log_channel::general) << L"Handle Request User Attention request";
  if (gui::IMainView* view = MainView()) {
    BLOG_DEBUG(brisol::log_channel::general) << L"Raise main frame";
    view->RequestUserAttention(wxUSER_ATTENTION_ERROR);
  }
}

// Picks among silence and two files. With chat-sound 1, while-in-call 1 and one call, it plays
// messagedimmed.wav; with while-in-call 0 and one call it is silent; with no calls it plays
// message.wav whatever while-in-call says.
void AlertHandler::AlertMessage() {
  BLOG_DEBUG(brisol::log_channel::general) << L"Handle Alert Message";
  if (Setting(L"/notifications/chat-sound", 1) != 1) return;
  BLOG_DEBUG(brisol::log_channel::general) << L"Sound notification for chat enabled";
  // Counts local calls in any state, so one that is still ringing already makes this "in call".
  const std::size_t calls = services_.callCount ? services_.callCount() : 0;
  if (Setting(L"/notifications/chat-sound-while-in-call", 1) == 1) {
    BLOG_DEBUG(brisol::log_channel::general) << L"Sound notification for chat enabled in call";
    if (calls > 0) {
      PlaySound(L"messagedimmed.wav");
      return;
    }
  } else {
    BLOG_DEBUG(brisol::log_channel::general) << L"Sound notification for chat disabled in call";
    if (calls > 0) return;
  }
  PlaySound(L"message.wav");
}

void AlertHandler::PlaySwoosh() { PlaySound(L"swosh.wav"); }

void AlertHandler::PlayHangupSound() { PlaySound(L"hangup.wav"); }

void AlertHandler::PlayAutoAnswerSound() {
  // Plays once in the ring slot, which ends any ring tone still looping there. Unlike an incoming
  // call, it makes no attention request.
  PlayRingSound(L"autoanswer.wav", false);
  if (Setting(L"/general/popup-incoming-call", 1) == 1) BringToFront(1);
}

void AlertHandler::PlayBusyTone() { PlayAlertSound(L"busy.wav", true); }

void AlertHandler::PlayConnectErrorTone(bool loop) { PlayAlertSound(L"connect_error.wav", loop); }

// "nb" with an alerting.wav in its locale folder gives that file, "de" without one falls back
// silently, and "../outside" falls back with a warning. An empty language is normal when nobody is
// signed in and is not logged.
std::wstring AlertHandler::GetLocalAlertSoundPath() const {
  const std::wstring language = services_.language ? services_.language() : std::wstring();
  if (IsLanguageTag(language)) {
    const std::wstring candidate = Joined(Joined(services_.localesFolder, language), L"alerting.wav");
    boost::system::error_code error;
    // The overload with an error code answers false for a missing or unreadable path, where the
    // other one could throw.
    if (boost::filesystem::is_regular_file(candidate, error)) return candidate;
  } else if (!language.empty()) {
    BLOG_WARNING(brisol::log_channel::general) << L"Not a language for the alerting sound: " << language;
  }
  // Returned without a check that the file exists, so the caller has to cope with a missing one.
  return GetSoundPath(L"alerting.wav");
}

}  // namespace mdl
