#pragma once

#include "engine/call/irecording_leg_services.h"

namespace mdl {

class LocalCallManager;

// The program's answers to what recording a call needs of its legs: the
// call's own recording request when the far end takes it ("recording" in
// its Supported), the conference the far end announced, a blind transfer,
// and new legs made like the manager's own outgoing calls.
class ChannelRecordingLegs : public IRecordingLegServices {
 public:
  explicit ChannelRecordingLegs(LocalCallManager& manager) : manager_(manager) {}

  int RecordingCapability(const LocalCallChannel& leg) const override;
  void RequestRecording(LocalCallChannel& leg, bool start) override;
  const AdHocConfEvent* Conference(const LocalCallChannel& leg) const override;
  ICallControl::OperationResult TransferTo(LocalCallChannel& leg, const resip::NameAddr& target) override;
  boost::shared_ptr<LocalCallChannel> MakeLeg(const std::wstring& callId, const resip::NameAddr& target,
                                              const std::optional<ReplaceDialogInfo>& replaces) override;
  void Silence(LocalCallChannel& leg) override;

 private:
  LocalCallManager& manager_;
};

}  // namespace mdl
