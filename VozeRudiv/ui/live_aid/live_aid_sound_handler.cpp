/*
 * Turns the mute states, the calls and the presence of a sound card into live aid notices, with
 * one owned notice per condition that is made or dropped as signals arrive. Init connects to the
 * sources and then runs the same checks the signals run later, so the starting state and later
 * changes take one path. A link in a mute warning calls back into the sound settings. A successful
 * click leaves the notice alone; it goes at the next check that finds the device unmuted.
 */
#include "ui/live_aid/live_aid_sound_handler.h"

#include <boost/format.hpp>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/audio/isound_settings.h"
#include "platform/mixer_exception.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

using brisol::log_channel::gui;
using mdl::LiveAidItem;

namespace {

std::wstring SoundText(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

std::wstring MixerError(const char* text, const MixerException& e) {
  // A translation whose placeholders differ makes boost::format throw; the untranslated text is
  // then filled instead. With message "busy" and code 5, "Error checking speakers: %1%: %2%"
  // becomes "Error checking speakers: busy: 5".
  try {
    return (boost::wformat(SoundText(text)) % brisol::Utf8ToWide(e.Message()) % e.Code()).str();
  } catch (const boost::io::format_error&) {
    return (boost::wformat(wxString(text).ToStdWstring()) % brisol::Utf8ToWide(e.Message()) % e.Code()).str();
  }
}

}  // namespace

LiveAidSoundHandler::LiveAidSoundHandler(std::weak_ptr<mdl::ILiveAidManager> manager) : manager_(std::move(manager)) {}

LiveAidSoundHandler::~LiveAidSoundHandler() {
  // The connections go before the notices, so that no signal can post a notice again while the
  // object is being taken down.
  callTerminated_.reset();
  callCreated_.reset();
  deviceState_.reset();
  speakerState_.reset();
  micState_.reset();
  deviceItem_.reset();
  speakerItem_.reset();
  micItem_.reset();
}

void LiveAidSoundHandler::Init(mdl::ISoundSettings* sound, mdl::ILocalCallManager* calls) {
  BLOG_DEBUG(gui) << L"Init LiveAidSoundHandler";
  sound_ = sound;
  calls_ = calls;
  // Dropped even when the new source is null: a second Init with null then stops watching the old
  // one.
  micState_.reset();
  speakerState_.reset();
  deviceState_.reset();
  callCreated_.reset();
  callTerminated_.reset();
  if (sound_) {
    micState_ = sound_->ConnectOnMicMuteChanged([this](bool) {
      BLOG_DEBUG(gui) << L"Handle Mic MuteState changed";
      CheckMicMuteState();
    });
    speakerState_ = sound_->ConnectOnSpeakerMuteChanged([this](bool) {
      BLOG_DEBUG(gui) << L"Handle Speaker MuteState changed";
      CheckSpeakerMuteState();
    });
    deviceState_ = sound_->ConnectOnSoundCardExistsChanged([this](bool exists) { OnSoundCardExistsChanged(exists); });
  }
  if (calls_) {
    callCreated_ = calls_->ConnectOnChannelAdded([this](const mdl::ILocalCallChannel::Ptr&) {
      BLOG_DEBUG(gui) << L"Handle Call Created";
      CheckMicMuteState();
      CheckSpeakerMuteState();
    });
    callTerminated_ =
        calls_->ConnectOnChannelRemoved([this](const mdl::ILocalCallChannel::Ptr& channel) { OnCallTerminated(channel); });
  }
  if (sound_) OnSoundCardExistsChanged(sound_->IsSoundCardPresent());
  CheckMicMuteState();
  CheckSpeakerMuteState();
}

std::unique_ptr<LiveAidItem> LiveAidSoundHandler::MakeMuteWarning(
    const std::wstring& text, const std::wstring& link, const std::wstring& tip,
    mdl::ILiveAidItemMember::ClickedSignal::Connection& connection, void (LiveAidSoundHandler::*action)()) {
  // The activity type keeps the warning in sight during a call: while there are activities the
  // window lists just the normal and activity notices.
  auto notice = std::make_unique<LiveAidItem>(manager_, mdl::ILiveAidItem::ActivityType, LiveAidItem::CloseByType);
  notice->AddMember(text + L" ");
  auto& unmute = notice->AddMember(link);
  unmute.SetToolTip(tip);
  connection = unmute.ConnectOnClicked([this, action] { (this->*action)(); }, true);
  notice->SetIcon(LiveAidItem::ExclamationIcon);
  notice->Show();
  return notice;
}

// Needs both a call and a muted microphone. Muted without a call shows nothing; the first call
// brings the warning up, and a second call leaves it as it is.
void LiveAidSoundHandler::CheckMicMuteState() {
  if (!sound_ || !calls_ || calls_->GetChannelCount() == 0) {
    micItem_.reset();
    BLOG_DEBUG(gui) << L"Check mic mute state: no call => nothing to show";
    return;
  }
  if (!sound_->GetMicMute()) {
    micItem_.reset();
    BLOG_DEBUG(gui) << L"Check mic mute state: Not Muted";
    return;
  }
  // The standing warning is kept, not posted again at each signal.
  if (micItem_) return;
  micItem_ = MakeMuteWarning(SoundText("Your microphone is on mute."), SoundText("Unmute microphone."), SoundText("Unmute the microphone"),
                             micLink_, &LiveAidSoundHandler::OnUnmuteMicClick);
  BLOG_DEBUG(gui) << L"Check mic mute state: Muted";
}

void LiveAidSoundHandler::CheckSpeakerMuteState() {
  if (!sound_) return;
  try {
    if (sound_->GetSpeakerMute()) {
      // The slot may hold an error notice from an earlier failed check, so it is emptied and
      // filled anew, unlike the microphone's.
      speakerItem_.reset();
      speakerItem_ = MakeMuteWarning(SoundText("Your speakers are on mute."), SoundText("Unmute speakers."),
                                     SoundText("Unmute the speakers"), speakerLink_, &LiveAidSoundHandler::OnUnmuteSpeakersClick);
      BLOG_DEBUG(gui) << L"Check speaker mute state: Muted";
    } else {
      speakerItem_.reset();
      BLOG_DEBUG(gui) << L"Check speaker mute state: Not Muted";
    }
  } catch (const MixerException& e) {
    const std::wstring text = MixerError("Error checking speakers: %1%: %2%", e);
    ShowStateNotice(speakerItem_, text);
    BLOG_DEBUG(gui) << L"Check speaker mute state: unabled to get state. " << text;
  }
}

void LiveAidSoundHandler::OnSoundCardExistsChanged(bool exists) {
  BLOG_DEBUG(gui) << L"Handle SoundCardExistsChanged " << exists;
  if (exists) {
    deviceItem_.reset();
  } else if (!deviceItem_) {
    // Without the sound server there are no devices to find; the user can
    // do something about the one, not about the other.
    const bool noServer = sound_ && !sound_->GetSoundServerProblem().empty();
    ShowStateNotice(deviceItem_, noServer ? SoundText("The sound server cannot be reached: no call can be placed until it runs.")
                                          : SoundText("No speaker or microphone detected"));
  }
}

void LiveAidSoundHandler::OnCallTerminated(const mdl::ILocalCallChannel::Ptr& channel) {
  BLOG_DEBUG(gui) << L"Handle Call Terminated";
  if (!calls_) return;
  const auto left = calls_->GetChannels();
  // The ended channel may still be in the list when this signal comes, so a list holding just that
  // channel counts as empty. With calls A and B, the end of A leaves B and the warning stays; the
  // end of B removes it.
  if (left.empty() || (left.size() == 1 && left.front() == channel)) {
    BLOG_DEBUG(gui) << L"Remove Mic Mute warning (if any)";
    micItem_.reset();
  }
}

void LiveAidSoundHandler::OnUnmuteMicClick() {
  BLOG_DEBUG(gui) << L"Unmute Mic";
  if (sound_) sound_->SetMicMute(false);
}

void LiveAidSoundHandler::OnUnmuteSpeakersClick() {
  BLOG_DEBUG(gui) << L"Unmute Speaker";
  if (!sound_) return;
  try {
    sound_->SetSpeakerMute(false);
  } catch (const MixerException& e) {
    const std::wstring text = MixerError("Error unmuting speakers: %1%: %2%", e);
    ShowStateNotice(speakerItem_, text);
    BLOG_DEBUG(gui) << text;
  }
}

void LiveAidSoundHandler::ShowStateNotice(std::unique_ptr<LiveAidItem>& notice, const std::wstring& text) {
  // Assigning to the slot destroys the notice it held, so a mute warning gives way to the error
  // text. State notices are not listed while there are activities.
  notice = std::make_unique<LiveAidItem>(manager_, mdl::ILiveAidItem::StateType, LiveAidItem::CloseByType);
  notice->AddMember(text);
  notice->SetIcon(LiveAidItem::ExclamationIcon);
  notice->Show();
}

}  // namespace gui
