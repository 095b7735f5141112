#pragma once

#include <string>

#include "engine/call/iintercom_channel.h"
#include "engine/call/local_call_channel.h"

namespace mdl {

// An intercom call: a plain call answered by the callee's client itself,
// with the callee's microphone muted and, when the user has no other call,
// on the loudspeaker until the call is gone. Its controls are reduced (it is
// never answered, held or transferred by hand) and its status report is the
// bare value: it never counts as talked, so no hang-up tone plays for it.
class IntercomCallChannel : public LocalCallChannel, public IIntercomChannel {
 public:
  // Received: the audio profile and microphone are set up for it.
  IntercomCallChannel(const std::wstring& id, const CallChannelContext& context, const resip::NameAddr& remoteParty,
                      const CallMediaMaker& makeMedia, std::wstring subject, int autoAnswerDelayMs);
  // Placed by the user: nothing else changes.
  IntercomCallChannel(const std::wstring& id, const CallChannelContext& context, const resip::NameAddr& target,
                      const CallMediaMaker& makeMedia, bool outgoingFlag);
  ~IntercomCallChannel() override;

  int GetOrigin() const override { return origin_; }

  void SetStatus(const State& state) override;
  bool IsInitial() const override { return false; }
  bool CanAnswer() const override { return false; }
  OperationResult CanHold() override { return OperationNotPossible; }
  bool IsTransferring() const override { return false; }
  bool CanTransfer() const override { return false; }
  bool IsPreparingTransferOnHold() const override { return false; }

 private:
  void SetUpIncomingAudio(int otherCalls);

  const int origin_;
  // The profile to put back when the call is gone; "" when none.
  std::wstring savedProfile_;
};

}  // namespace mdl
