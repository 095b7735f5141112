// The admission of incoming INVITEs: which are refused before any call
// exists, and what an admitted one's call is made with.

#include <algorithm>
#include <optional>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_channel_factory.h"
#include "engine/call/data_text.h"
#include "engine/call/ialert_handler.h"
#include "engine/call/incoming_call_rules.h"
#include "engine/call/local_call_manager.h"
#include "engine/iengine.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/settings/isettings_manager.h"
#include "resip/dum/user_profile.h"
#include "resip/name_addr.h"
#include "resip/parse_exception.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "resip/warning_category.h"
#include "sip_manager/session.h"
#include "sip_manager/sip_vocabulary.h"
#include "sip_manager/utils/intercom.h"
#include "sip_manager/utils/name_addr_header_value.h"

namespace mdl {

bool LocalCallManager::IsIncomingCallLimitReached() const {
  const ISettingsManager* settings = account_.GetSettingsManager();
  const int limit = settings ? settings->GetInt(L"/general/incoming-calls-limit", 0) : 0;
  return limit > 0 && GetChannelCount() >= static_cast<std::size_t>(limit);
}

namespace {

// Refusals since the heap was last given back that make it worth giving
// back again.
constexpr int kBurstRefusals = 50;
// The SIP layer keeps what it read of a refused INVITE until its
// transaction ends, some 32 s (64 T1) after the refusal; the heap is given
// back once the last of a burst has gone.
constexpr unsigned kReturnMemoryAfterMs = 40000;

}  // namespace

void LocalCallManager::CountRefusal() {
  if (++refusalsSinceReturn_ < kBurstRefusals) return;
  // From the burst's last refusal on.
  returnTimer_ = timers_.StartOneShot(kReturnMemoryAfterMs, [this] {
    refusalsSinceReturn_ = 0;
    BLOG_DEBUG(brisol::log_channel::localcallmanager)
        << L"LocalCallManager: a burst of refused INVITEs is over; the heap's free memory goes back";
    try {
      returnFreeMemory_();
    }
    MDL_CATCH_ALL
  });
}

void LocalCallManager::Reject(Session& session, int code, bool mediaWarning) {
  CountRefusal();
  try {
    if (mediaWarning) {
      resip::WarningCategory warning;
      warning.code() = 399;
      // The agent is a host or a token: one with a blank would make the
      // header unreadable, and it would be dropped on the way out.
      const std::string host = account_.GetEngine() ? account_.GetEngine()->GetLocalIp() : std::string();
      warning.hostname() = resip::Data(host.empty() ? "BrisolHalvex" : host);
      warning.text() = "Can't instantiate voice engine. Check sound devices.";
      session.Reject(code, &warning);
    } else {
      session.Reject(code);
    }
  }
  MDL_CATCH_ALL
}

void LocalCallManager::CreateIncoming(const resip::SipMessage& invite, const boost::shared_ptr<Session>& session) {
  if (!session) return;
  if (!IsStarted()) {
    Reject(*session, 503);
    return;
  }
  try {
    if (screenSharing_.HasConnections() && RequiresScreenSharing(invite)) {
      screenSharing_(invite, session);
      return;
    }

    // What the program cannot take now is refused before it costs anything:
    // no voice engine is made, no offer read, no call's media touched (a
    // flood of INVITEs during a call must not cut its audio, nor wait on
    // the media library).
    if (!CanAcceptIncomingCall()) {
      BLOG_DEBUG(brisol::log_channel::localcallmanager)
          << L"We cannot accept new incoming calls. Rejecting with busy here.";
      Reject(*session, 486);
      return;
    }
    // No cellular telephony on this platform: a device is never busy in one.
    const bool limitReached = IsIncomingCallLimitReached();
    BLOG_DEBUG(brisol::log_channel::localcallmanager)
        << L"IsIncomingCallLimitReached=" << (limitReached ? 1 : 0) << L", IsBusyInGsmCall()=0";
    if (limitReached) {
      Reject(*session, 486);
      return;
    }
    const bool intercom = HasIntercomParameter(invite.header(resip::h_To).uri());
    if (intercom) {
      const auto calls = GetAllChannels();
      if (std::any_of(calls.begin(), calls.end(), [](const ILocalCallChannel::Ptr& c) { return !c->IsHeld(); })) {
        Reject(*session, 486);
        return;
      }
    }

    ICallMediaSource::EngineHold engine = media_ ? media_->EnsureVoiceEngine() : nullptr;
    if (!engine) {
      Reject(*session, 488, true);
      return;
    }
    const PreferedRTPEncryptionLevel level = EncryptionLevel();
    // An INVITE without an offer gets ours in the 200.
    if (const auto* offer = dynamic_cast<const resip::SdpContents*>(invite.getContents())) {
      if (!media_->IsMediaPossible(engine, *offer, level)) {
        BLOG_WARNING(brisol::log_channel::localcallmanager) << L"media is not possible";
        Reject(*session, 488);
        return;
      }
    }
    SetSoundDevicesForNewCall();

    const resip::NameAddr caller = invite.header(resip::h_From);
    std::wstring subject;
    if (invite.exists(resip::h_Subject)) subject = WideOf(invite.header(resip::h_Subject).value());
    std::optional<resip::NameAddr> queue;
    if (invite.exists(h_BrisolAcdSupport) && !invite.header(h_BrisolAcdSupport).empty()) {
      try {
        NameAddrHeaderValue value(invite.header(h_BrisolAcdSupport).front());
        queue = value.GetNameAddr();
      } catch (const resip::ParseException&) {
        BLOG_DEBUG(brisol::log_channel::localcallmanager) << L"CreateIncoming: unreadable queue address left out";
      }
    }

    // A caller's own request for an automatic answer counts only for calls
    // the account's server hands us: over the connection we registered on.
    const auto profile = account_.GetUserProfile();
    const bool fromServer = CameOverServerFlow(profile.get(), invite);
    const ISettingsManager* settings = account_.GetSettingsManager();
    const bool byUser = settings && settings->GetInt(L"/general/auto-answer", 0) == 1;
    const int delay = AutoAnswerDelay(invite, intercom, fromServer, byUser);

    ILocalCallChannel::Ptr channel;
    try {
      const auto create = intercom ? CreateIncomingIntercomChannel : CreateIncomingChannel;
      channel = create(Context(), caller, media_->IncomingMedia(engine, session, level), queue, subject, delay);
    } catch (const RidiZoziveviz& e) {
      BLOG_ERROR(brisol::log_channel::localcallmanager) << L"Can't create LocalCallChannel. Caught RidiZoziveviz: "
                                                        << brisol::Utf8ToWide(e.Message()) << L", " << e.Code();
      Reject(*session, 500);
      return;
    }

    if (alertHandler_) {
      if (!settings || settings->GetInt(L"/general/popup-incoming-call", 1) == 1) alertHandler_->BringToFront(1);
      alertHandler_->RequestUserAttention();
    }
    AddChannel(channel);
  } catch (...) {
    // Every INVITE ends in one answer: one the program failed on too.
    LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION);
    Reject(*session, 500);
  }
}

}  // namespace mdl
