/*
 * Adapts call legs and the call manager to the interface that recording works with. Questions and
 * requests about an existing leg go to the leg's own methods, while new legs come from the
 * manager, with failures turned into a null result.
 */
#include "engine/call/channel_recording_legs.h"

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/local_call_channel.h"
#include "engine/call/local_call_manager.h"
#include "engine/call/silent_alert_handler.h"
#include "engine/contact/remote_id.h"

namespace mdl {

int ChannelRecordingLegs::RecordingCapability(const LocalCallChannel& leg) const {
  return leg.GetRecordingCapability();
}

void ChannelRecordingLegs::RequestRecording(LocalCallChannel& leg, bool start) { leg.RequestRecording(start); }

// Gives null when the leg has no conference description, so callers must test the pointer before
// use.
const AdHocConfEvent* ChannelRecordingLegs::Conference(const LocalCallChannel& leg) const {
  return leg.HasConferenceDescription() ? leg.GetConferenceDescription() : nullptr;
}

ICallControl::OperationResult ChannelRecordingLegs::TransferTo(LocalCallChannel& leg, const resip::NameAddr& target) {
  // A blind transfer that waits for the final report, without holding first.
  return leg.TransferTo(RemoteId(target, false), false, false, true, false, false);
}

// A standard exception from making the leg ends here: it is logged and the caller gets null, which
// it must check. Exceptions of other types pass through.
boost::shared_ptr<LocalCallChannel> ChannelRecordingLegs::MakeLeg(const std::wstring& callId,
                                                                  const resip::NameAddr& target,
                                                                  const std::optional<ReplaceDialogInfo>& replaces) {
  try {
    // Not registered with the manager: the proxy fronts it under the call's id.
    return manager_.MakeOutgoingLeg(callId, target, replaces, false);
  } catch (const std::exception& e) {
    // The target may carry credentials in its URI, so it is masked before it reaches the log.
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"ChannelRecordingLegs::MakeLeg, no leg to "
        << brisol::Utf8ToWide(brisol::MaskCredentials(resip::Data::from(target.uri()).str())) << L": " << e.what();
    return nullptr;
  }
}

// Replaces the leg's alert handler with a new silent one, made separately for each leg.
void ChannelRecordingLegs::Silence(LocalCallChannel& leg) { leg.SetAlertHandler(boost::make_shared<SilentAlertHandler>()); }

}  // namespace mdl
