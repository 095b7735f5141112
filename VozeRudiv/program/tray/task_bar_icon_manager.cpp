/*
 * Keeps the tray icon in step with the account's sign-in state, the microphone and the calls, and
 * carries out the commands of its menu. Signals connected in Start end in UpdateStatusIcon, which
 * picks a picture and text; SetStatusIcon guards the call and ApplyIcon hands it to the icon,
 * skips it if already shown, or schedules a retry. One timer slot, asyncExec_, serves both the
 * retry and the delayed release after Stop, so setting either cancels the other. CreatePopupMenu
 * records what it offered, and HandleMenuCommand acts on that record, not on the state at the time
 * of the click.
 */
#include "program/tray/task_bar_icon_manager.h"

#include <boost/current_function.hpp>
#include <boost/format.hpp>
#include <wx/icon.h>
#include <wx/menu.h>

#include "brisolutils/execution_time_logger.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "calls/conference_row/leave_meeting.h"
#include "calls/services/desktop_notifier.h"
#include "engine/account/iuser_account.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/audio/isound_settings.h"
#include "program/tray/itray_icon.h"
#include "program/tray/tray_menu_items.h"
#include "ui/base/translate.h"
#include "ui/controls/message_dialog.h"

namespace gui {

namespace {

// The warning logged in ApplyIcon says "one second" in words, so it has to change with this value.
constexpr unsigned kRetryMs = 1000;
// Refusals in a row after which the icon is made anew.
constexpr unsigned kFailuresBeforeReset = 3;

// These names are what loadIcon is asked for and also the keys of the pictures_ cache.
const wchar_t* const kOffline = L"StatusOffline.ico";
const wchar_t* const kOnline = L"StatusOnline.ico";
const wchar_t* const kInCall = L"StatusInCall.ico";
const wchar_t* const kMuted = L"StatusMuted.ico";

}  // namespace

TaskBarIconManager::TaskBarIconManager(Services services) : services_(std::move(services)) {}

// The timer goes first because its callback captures this and uses taskIcon_; the signal handlers
// capture this as well, so none may outlive the object.
TaskBarIconManager::~TaskBarIconManager() {
  asyncExec_.reset();
  taskIcon_.reset();
  connections_.clear();
}

// Kinds not listed give an empty text, and the tool tip then ends after the dash, as in "Voze - ".
std::wstring TaskBarIconManager::StateText(std::int32_t kind) {
  switch (kind) {
    case mdl::UserAccountEvent::SigningIn:
      return Tr("Signing in...");
    case mdl::UserAccountEvent::SignedIn:
      return Tr("Online");
    case mdl::UserAccountEvent::SigningOut:
      return Tr("Disconnected");
    case mdl::UserAccountEvent::GettingConfiguration:
      return Tr("Connecting...");
    case mdl::UserAccountEvent::ConfigurationReceived:
      return Tr("Configured");
    case mdl::UserAccountEvent::SignInFailed:
    case mdl::UserAccountEvent::SignedOut:
    case mdl::UserAccountEvent::ConfigurationFailed:
    case 9:
      return Tr("Signed out");
    default:
      return std::wstring();
  }
}

// The order matters: the icon must exist and started_ must be true before SetStatusIcon, which
// otherwise only logs and returns. The signals are connected last, so the first picture is the
// offline one whatever the account's state; the next signal corrects it.
void TaskBarIconManager::Start() {
  // A release still pending from a Stop would take the new icon.
  asyncExec_.reset();
  taskIcon_.reset();
  if (services_.createIcon) taskIcon_ = services_.createIcon(*this);
  // noTrayTold_ is not cleared by Stop, so a later Start on the same object does not repeat the
  // message.
  if (services_.trayAvailable && !services_.trayAvailable() && !noTrayTold_) {
    noTrayTold_ = true;
    const std::wstring text = Tr("This desktop shows no tray icons: use the main window to reach the program.");
    BLOG_WARNING(brisol::log_channel::gui) << L"No notification area on this desktop; the tray icon is not seen";
    if (services_.sayNoTray) services_.sayNoTray(text);
  }
  started_ = true;
  setIconFailures_ = 0;
  ForgetShown();
  SetStatusIcon(kOffline, Tr("Offline"));
  // A second Start without a Stop would otherwise leave the old handlers connected and run each
  // update twice.
  connections_.clear();
  // A service that returns null here is not followed until the next Start, though later updates
  // ask for it again when they read its state.
  if (mdl::IUserAccount* account = services_.account ? services_.account() : nullptr) {
    connections_.push_back(account->ConnectOnEvent([this](const mdl::UserAccountEventPtr& e) { OnUserAccountEvent(e); }));
  }
  if (mdl::ISoundSettings* sound = services_.sound ? services_.sound() : nullptr) {
    connections_.push_back(sound->ConnectOnMicMuteChanged([this](bool muted) { OnMicMuteStateChanged(muted); }));
  }
  if (mdl::ILocalCallManager* calls = services_.localCalls ? services_.localCalls() : nullptr) {
    connections_.push_back(calls->ConnectOnChannelAdded([this](const mdl::ILocalCallChannel::Ptr&) {
      Refresh(L"Handle Call Created");
    }));
    // The manager has let the call go when it signals: the count is right.
    connections_.push_back(calls->ConnectOnChannelRemoved([this](const mdl::ILocalCallChannel::Ptr&) {
      brisol::logging::ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::trace,
                                                  brisol::log_channel::eventhandler);
      Refresh(L"Handle Call Terminated");
    }));
  }
}

// Clearing started_ first makes SetStatusIcon refuse from here on, and makes a second Stop return
// at once, leaving the pending release alone.
void TaskBarIconManager::Stop() {
  if (!started_) return;
  started_ = false;
  // Every connection goes now: a late event must not put the icon back.
  connections_.clear();
  // The icon leaves the tray now; the object goes once the command that
  // stopped us (Exit in its own menu) has returned. Replacing the pending
  // call cancels a retry.
  asyncExec_.reset();
  ForgetShown();
  if (taskIcon_) taskIcon_->Remove();
  if (services_.timers) {
    asyncExec_ = services_.timers->StartOneShot(0, [this] {
      // The timer is moved to a local so that the slot is already empty while the timer object
      // itself lives until its callback ends.
      auto timer = std::move(asyncExec_);
      taskIcon_.reset();
    });
  } else {
    taskIcon_.reset();
  }
}

// The two unnamed arguments, time-out and flags, have no effect. A result of 0 from the notifier
// counts as not shown.
bool TaskBarIconManager::ShowBalloon(const std::wstring& title, const std::wstring& text, int, int) {
  DesktopNotifier* notifier = services_.notifier ? services_.notifier() : nullptr;
  if (!started_ || notifier == nullptr) return false;
  return notifier->ShowNotice(title, text) != 0;
}

// The kind comes from the event itself, not from GetLastEvent. A null event is taken as
// NetworkStateUnknown: without a call that gives the offline picture and an empty state text.
void TaskBarIconManager::OnUserAccountEvent(const mdl::UserAccountEventPtr& event) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle User Account Event";
  UpdateStatusIcon(event ? event->kind : mdl::UserAccountEvent::NetworkStateUnknown, MicMuted(), CallCount());
}

// Uses the value the signal carries, so the sound settings, whose getter may throw, are not asked
// again.
void TaskBarIconManager::OnMicMuteStateChanged(bool muted) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle MicMute State Changed";
  UpdateStatusIcon(LastEventKind(), muted, CallCount());
}

void TaskBarIconManager::Refresh(const wchar_t* why) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << why;
  UpdateStatusIcon(LastEventKind(), MicMuted(), CallCount());
}

std::int32_t TaskBarIconManager::LastEventKind() {
  mdl::IUserAccount* account = services_.account ? services_.account() : nullptr;
  const mdl::UserAccountEventPtr last = account ? account->GetLastEvent() : mdl::UserAccountEventPtr();
  return last ? last->kind : mdl::UserAccountEvent::NetworkStateUnknown;
}

// A missing or failing sound service reads as not muted: a call then shows the in-call picture and
// the menu offers "Mute Microphone".
bool TaskBarIconManager::MicMuted() {
  mdl::ISoundSettings* sound = services_.sound ? services_.sound() : nullptr;
  if (!sound) return false;
  try {
    return sound->GetMicMute();
  } catch (const std::exception&) {
    return false;
  }
}

std::size_t TaskBarIconManager::CallCount() {
  mdl::ILocalCallManager* calls = services_.localCalls ? services_.localCalls() : nullptr;
  return calls ? calls->GetChannelCount() : 0;
}

// Calls outrank the account for the picture, while the text follows the account alone. Signed in
// and muted with no call gives StatusOnline.ico; with one call it gives StatusMuted.ico, both with
// "Online". Signing out during an unmuted call still shows StatusInCall.ico, with "Disconnected".
void TaskBarIconManager::UpdateStatusIcon(std::int32_t kind, bool muted, std::size_t calls) {
  const wchar_t* picture = nullptr;
  if (calls < 1) {
    picture = kind == mdl::UserAccountEvent::SignedIn ? kOnline : kOffline;
  } else {
    picture = muted ? kMuted : kInCall;
  }
  SetStatusIcon(picture, StateText(kind));
}

void TaskBarIconManager::SetStatusIcon(const std::wstring& picture, const std::wstring& text) {
  BLOG_TRACE(brisol::log_channel::gui) << L" text=" << text;
  if (!started_ || !taskIcon_) {
    BLOG_WARNING(brisol::log_channel::gui) << L"TaskBarIconManager not started";
    return;
  }
  // Signal handlers and the retry timer end up here, so an exception from loading or setting the
  // picture is logged rather than passed into them. What was shown is forgotten by then, so the
  // next update tries again even for the same state.
  try {
    ApplyIcon(picture, text);
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::gui) << L"The tray icon was not updated: " << brisol::Utf8ToWide(e.what());
  }
}

void TaskBarIconManager::ApplyIcon(const std::wstring& picture, const std::wstring& text) {
  const std::wstring toolTip = (boost::wformat(L"%1% - %2%") % services_.applicationName % text).str();
  if (picture == shownPicture_ && toolTip == shownToolTip_) {
    // A retry still pending would put an older state back.
    asyncExec_.reset();
    return;
  }
  // Forgotten before the attempt, so that a refusal or an exception leaves the shown state unknown
  // and the same picture is not skipped next time.
  ForgetShown();
  if (taskIcon_->SetStatus(picture, Picture(picture), toolTip)) {
    setIconFailures_ = 0;
    shownPicture_ = picture;
    shownToolTip_ = toolTip;
    // A retry still pending would put an older state back.
    asyncExec_.reset();
    return;
  }
  BLOG_WARNING(brisol::log_channel::gui) << L"taskIcon_->SetIcon() failed. Retrying in one second";
  // Counted before comparing: refusals 1, 2 and 3 only retry, the fourth (4 > 3) replaces the icon
  // and starts again from 0.
  if (++setIconFailures_ > kFailuresBeforeReset) {
    BLOG_WARNING(brisol::log_channel::gui) << L"taskIcon_->SetIcon() failed more than once. Resetting taskIcon.";
    setIconFailures_ = 0;
    // The old icon is removed and destroyed before the new one is created; a plain assignment
    // would have both alive for a moment. The new icon gets its picture from the retry below.
    taskIcon_->Remove();
    taskIcon_.reset();
    if (services_.createIcon) taskIcon_ = services_.createIcon(*this);
  }
  if (services_.timers) {
    // Assigning drops a retry still pending, so only the newest state is tried again. Picture and
    // text are captured by value because the caller's strings are gone when the timer fires.
    asyncExec_ = services_.timers->StartOneShot(kRetryMs, [this, picture, text] {
      // Emptied before the call because SetStatusIcon may reset the slot or put a new retry in it,
      // which would destroy this running callback along with its captured strings.
      auto timer = std::move(asyncExec_);
      SetStatusIcon(picture, text);
    });
  }
}

wxIcon TaskBarIconManager::Picture(const std::wstring& name) {
  if (const auto found = pictures_.find(name); found != pictures_.end()) return found->second;
  const wxIcon icon = services_.loadIcon ? services_.loadIcon(name) : wxIcon();
  // One that did not load is read again next time.
  if (icon.IsOk()) pictures_.emplace(name, icon);
  return icon;
}

// A real tool tip contains at least " - ", so an empty one matches no state and the next ApplyIcon
// goes through to the icon.
void TaskBarIconManager::ForgetShown() {
  shownPicture_.clear();
  shownToolTip_.clear();
}

// ---------------------------------------------------------------------------
// The menu

wxMenu* TaskBarIconManager::CreatePopupMenu() {
  auto* menu = new wxMenu;
  menu->Append(kOpen, Tr("Open"));
  menu->AppendSeparator();
  mdl::ILocalCallManager* calls = services_.localCalls ? services_.localCalls() : nullptr;
  // Ringing calls are looked at first, and the first of them gets both entries even while another
  // call is connected.
  const auto ringing = calls ? calls->GetRingingChannels() : std::vector<mdl::ILocalCallChannel::Ptr>();
  menuAnswer_.reset();
  menuHangup_.reset();
  menuHangupConference_.reset();
  // These entries carry no command id of the tray and serve only to keep the wording in place.
  const auto disabled = [menu](const std::wstring& text) { menu->Append(wxID_ANY, text)->Enable(false); };
  if (!ringing.empty()) {
    const mdl::ILocalCallChannel::Ptr& call = ringing.front();
    menu->Append(new AnswerCallMenuItem(menu, kAnswerCall, Tr("Answer Call"), call));
    menu->Append(new HangupMenuItem(menu, kHangupCall, Tr("Decline"), call));
    menuAnswer_ = call;
    menuHangup_ = call;
  } else {
    const auto channels = calls ? calls->GetChannels() : std::vector<mdl::ILocalCallChannel::Ptr>();
    if (channels.empty()) {
      disabled(Tr("Answer Call"));
      disabled(Tr("Decline"));
    } else if (channels.size() == 1) {
      disabled(Tr("Decline"));
      // The meeting entry needs both a sole call marked as a conference call and a conference
      // channel from the manager; if either is missing, the call gets the ordinary "Hangup".
      const auto conference = channels.front()->IsAdHocConferenceCall() ? calls->GetAdHocConfChannel() : nullptr;
      if (conference) {
        menu->Append(new HangupConfMenuItem(menu, kHangupConference, Tr("Hang up meeting"), conference));
        menuHangupConference_ = conference;
      } else {
        menu->Append(new HangupMenuItem(menu, kHangupCall, Tr("Hangup"), channels.front()));
        menuHangup_ = channels.front();
      }
    } else {
      // With several calls and none ringing there is no single call the entry could mean, so
      // neither can be chosen.
      disabled(Tr("Decline"));
      disabled(Tr("Hangup"));
    }
  }
  menu->AppendSeparator();
  menu->Append(CreateMuteMenuItem(menu));
  menu->AppendSeparator();
  // Only an entry in a menu can be disabled.
  wxMenuItem* activity = menu->Append(CreateActivityMenuItem(menu));
  // A missing submenu is how CreateActivityMenuItem reports that there is nothing to choose.
  activity->Enable(activity->GetSubMenu() != nullptr);
  menu->AppendSeparator();
  menu->Append(kAbout, Tr("About..."));
  menu->AppendSeparator();
  menu->Append(kExit, Tr("Exit"));
  return menu;
}

// The label is fixed when the menu opens, but OnMuteToggleMenu reverses the state it finds at the
// time of the click.
wxMenuItem* TaskBarIconManager::CreateMuteMenuItem(wxMenu* menu) {
  return new wxMenuItem(menu, kMuteToggle, MicMuted() ? Tr("Unmute Microphone") : Tr("Mute Microphone"));
}

wxMenuItem* TaskBarIconManager::CreateActivityMenuItem(wxMenu* menu) {
  auto* item = new wxMenuItem(menu, wxID_ANY, Tr("Activity"));
  // Cleared before the early return, so a menu without activities does not leave the ids of an
  // earlier one in force.
  menuActivities_.clear();
  const mdl::IRemoteSettings::Activities activities =
      services_.activities ? services_.activities() : mdl::IRemoteSettings::Activities();
  // Without activities (or a way to set one) the entry stays disabled.
  if (activities.empty() || !services_.setActivity) return item;
  const std::wstring current = services_.currentActivity ? services_.currentActivity() : std::wstring();
  auto* submenu = new wxMenu;
  int id = kFirstActivity;
  for (const auto& activity : activities) {
    // Beyond the tray's id range an entry could not be told apart.
    if (id > kLastActivity) break;
    // Ids and menuActivities_ advance together: the first entry is 6046 with index 0, the second
    // 6047 with index 1. Skipping an activity in this loop must skip both. The range 6046 to 6086
    // has room for 41 entries.
    wxMenuItem* entry = submenu->AppendCheckItem(id++, activity.text);
    entry->Check(activity.id == current);
    menuActivities_.push_back(activity.id);
  }
  item->SetSubMenu(submenu);
  return item;
}

// A call that has ended since the menu was built still returns true: the command was the tray's
// own, there is just nothing left to do. Open, About and Exit return false and are left to the
// caller.
bool TaskBarIconManager::HandleMenuCommand(int id) {
  switch (id) {
    case kAnswerCall:
      if (auto call = menuAnswer_.lock()) OnAnswerCallMenu(call);
      return true;
    case kHangupCall:
      if (auto call = menuHangup_.lock()) OnHangupCallMenu(call);
      return true;
    case kHangupConference:
      if (auto conference = menuHangupConference_.lock()) OnHangupConfCallMenu(conference);
      return true;
    case kMuteToggle:
      OnMuteToggleMenu();
      return true;
    default:
      break;
  }
  if (id >= kFirstActivity && id <= kLastActivity) {
    OnActivityMenu(id);
    return true;
  }
  return false;
}

void TaskBarIconManager::OnAnswerCallMenu(const mdl::ILocalCallChannel::Ptr& call) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Answer call " << call->GetId();
  // The call may have stopped ringing while the menu was open.
  if (call->CanAnswer()) call->AnswerClickWithText(std::wstring());
}

// Serves both "Decline" for a ringing call and "Hangup" for a sole call, which share one command
// id.
void TaskBarIconManager::OnHangupCallMenu(const mdl::ILocalCallChannel::Ptr& call) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Hangup call " << call->GetId();
  call->HangupClick();
}

void TaskBarIconManager::OnHangupConfCallMenu(const boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel>& conference) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Hangup Conference call " << conference->GetIdentity();
  // Held strongly because the answer arrives after this method has returned, when the menu and its
  // entries may be gone.
  pendingConference_ = conference;
  if (AsksBeforeLeaving(*conference)) {
    MessageDialog* question = AskToKeepMeeting(nullptr);
    // Assigning to a scoped connection disconnects the previous one, so an older question still
    // open can no longer act on the conference stored now.
    transferYesConnection_ = question->okSignal.connect([this] { OnConferenceTransferYesBtn(); });
    transferNoConnection_ = question->cancelSignal.connect([this] { OnConferenceTransferNoBtn(); });
    return;
  }
  conference->Disconnect(false);
}

void TaskBarIconManager::OnConferenceTransferYesBtn() {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Yes to keep conference";
  if (pendingConference_) LeaveKeepingOthers(*pendingConference_);
}

void TaskBarIconManager::OnConferenceTransferNoBtn() {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"No to keep conference";
  // The same plain disconnect as when no question is asked; only "Yes" goes through
  // LeaveKeepingOthers.
  if (pendingConference_) pendingConference_->Disconnect(false);
}

// Only the sound settings are changed here; the picture follows when they signal the change to
// OnMicMuteStateChanged.
void TaskBarIconManager::OnMuteToggleMenu() {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Toggle Mute Menu";
  mdl::ISoundSettings* sound = services_.sound ? services_.sound() : nullptr;
  if (!sound) return;
  try {
    sound->SetMicMute(!sound->GetMicMute());
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::gui) << L"The microphone was not switched: " << brisol::Utf8ToWide(e.what());
  }
}

void TaskBarIconManager::OnActivityMenu(int id) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Activity Menu";
  // The ids of the menu the user chose from, not of a newer configuration.
  const std::size_t index = static_cast<std::size_t>(id - kFirstActivity);
  // With two activities listed, id 6047 gives index 1 and is set, while 6051 gives index 5 and is
  // ignored.
  if (index >= menuActivities_.size() || !services_.setActivity) return;
  services_.setActivity(menuActivities_[index]);
}

}  // namespace gui
