#pragma once

#include "engine/call/irecording_leg_services.h"

namespace mdl {

// The program's answers to what recording a call needs of its legs, over
// what the call channel offers today: its own recording request, and a
// transfer. Recording through the recording server waits for the channel to
// read the server's conference-info: until then every call records by its
// own request, and no recording leg is made.
class ChannelRecordingLegs : public IRecordingLegServices {
 public:
  int RecordingCapability(const LocalCallChannel& leg) const override;
  void RequestRecording(LocalCallChannel& leg, bool start) override;
  const AdHocConfEvent* Conference(const LocalCallChannel& leg) const override;
  ICallControl::OperationResult TransferTo(LocalCallChannel& leg, const resip::NameAddr& target) override;
  boost::shared_ptr<LocalCallChannel> MakeLeg(const std::wstring& callId, const resip::NameAddr& target,
                                              const std::optional<ReplaceDialogInfo>& replaces) override;
  void Silence(LocalCallChannel& leg) override;
};

}  // namespace mdl
