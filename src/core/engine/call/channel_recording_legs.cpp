#include "engine/call/channel_recording_legs.h"

#include <boost/make_shared.hpp>

#include "engine/call/local_call_channel.h"
#include "engine/call/silent_alert_handler.h"
#include "engine/contact/remote_id.h"

namespace mdl {

// Until a leg's conference can be read, every recording is the call's own
// request, which reports whether the server took it.
int ChannelRecordingLegs::RecordingCapability(const LocalCallChannel&) const { return 1; }

void ChannelRecordingLegs::RequestRecording(LocalCallChannel& leg, bool start) { leg.RequestRecording(start); }

const AdHocConfEvent* ChannelRecordingLegs::Conference(const LocalCallChannel&) const { return nullptr; }

ICallControl::OperationResult ChannelRecordingLegs::TransferTo(LocalCallChannel& leg, const resip::NameAddr& target) {
  // A blind transfer that waits for the final report, without holding first.
  return leg.TransferTo(RemoteId(target, false), false, false, true, false, false);
}

boost::shared_ptr<LocalCallChannel> ChannelRecordingLegs::MakeLeg(const std::wstring&, const resip::NameAddr&,
                                                                  const std::optional<ReplaceDialogInfo>&) {
  return nullptr;
}

void ChannelRecordingLegs::Silence(LocalCallChannel& leg) { leg.SetAlertHandler(boost::make_shared<SilentAlertHandler>()); }

}  // namespace mdl
