/*
 * Builds on the plain call channel for intercom calls, adding audio set-up for received ones and a
 * shorter status report. The receiving constructor completes the base call first, then may move
 * the audio profile to the loudspeaker, and mutes the microphone; the placing constructor does
 * neither. The destructor writes the earlier profile back, and savedProfile_ is what links the two
 * steps.
 */
#include "engine/call/intercom_call_channel.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {

namespace {

const wchar_t kProfileKey[] = L"/Audio/Profile";

}  // namespace

IntercomCallChannel::IntercomCallChannel(const std::wstring& id, const CallChannelContext& context,
                                         const resip::NameAddr& remoteParty, const CallMediaMaker& makeMedia,
                                         std::wstring subject, int autoAnswerDelayMs)
    : LocalCallChannel(id, context, remoteParty, makeMedia, std::move(subject), autoAnswerDelayMs), origin_(0) {
  SetUpIncomingAudio(static_cast<int>(context.manager.GetChannels().size()));
}

IntercomCallChannel::IntercomCallChannel(const std::wstring& id, const CallChannelContext& context,
                                         const resip::NameAddr& target, const CallMediaMaker& makeMedia,
                                         bool outgoingFlag)
    : LocalCallChannel(id, context, target, makeMedia, outgoingFlag), origin_(1) {}

IntercomCallChannel::~IntercomCallChannel() {
  if (savedProfile_.empty()) return;
  try {
    if (ISettingsManager* settings = GetUserAccount().GetSettingsManager()) {
      // Only a profile that differs now is written back.
      if (settings->GetString(kProfileKey, L"") != savedProfile_) settings->SetString(kProfileKey, savedProfile_);
    }
  }
  MDL_CATCH_ALL
  savedProfile_.clear();
}

void IntercomCallChannel::SetUpIncomingAudio(int otherCalls) {
  if (otherCalls == 0) {
    if (ISettingsManager* settings = GetUserAccount().GetSettingsManager()) {
      savedProfile_ = settings->GetString(kProfileKey, L"");
      if (savedProfile_ == L"Speaker") {
        // Empty means nothing to restore, so a call that begins on Speaker leaves the profile
        // alone at its end. A profile that is neither Speaker nor Headset stays in use but is
        // still saved, so a change made to it during the call is undone.
        savedProfile_.clear();
      } else if (savedProfile_ == L"Headset") {
        settings->SetString(kProfileKey, L"Speaker");
      }
    }
  }
  // Until the user unmutes: the call's connection, its holds and the
  // devices changing leave it muted.
  try {
    MuteUntilUserUnmutes();
  } catch (const RidiZoziveviz& e) {
    BLOG_ERROR(brisol::log_channel::localcallchannel)
        << L"LocalCallChannel::LocalCallChannel. Incoming. Can't MuteMic. Caugh't RidiZoziveviz: "
        << brisol::Utf8ToWide(e.Message()) << L", " << e.Code();
  }
}

// Bypasses the base SetStatus, so wasConnected_ is not set through here and the transfer report
// and WatchFocus do not run.
void IntercomCallChannel::SetStatus(const State& state) { StoreStatus(state); }

}  // namespace mdl
