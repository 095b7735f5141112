#pragma once

#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/icall_control.h"
#include "sip_manager/call_types.h"

namespace resip {
class NameAddr;
}

namespace mdl {

class AdHocConfEvent;
class LocalCallChannel;

// What recording a call through the recording server needs of the call's
// legs beyond the call channel's own operations: the proxy's machine asks
// this for a new leg, for a leg's conference and recording abilities, and to
// transfer the remote party. GUI thread.
class IRecordingLegServices {
 public:
  virtual ~IRecordingLegServices() = default;

  // 1: the leg's session records by its own request; 0: through the
  // recording server; 2: not at all.
  virtual int RecordingCapability(const LocalCallChannel& leg) const = 0;
  // Asks the leg's session to start (stop) recording by its own request;
  // the leg reports the outcome through its recording-request report.
  virtual void RequestRecording(LocalCallChannel& leg, bool start) = 0;
  // The conference the far end of the leg announced (a conference-info
  // document with an entity); null while none came.
  virtual const AdHocConfEvent* Conference(const LocalCallChannel& leg) const = 0;
  // Asks the leg's far end to call `target` (a blind transfer); the leg
  // reports through its transfer reports.
  virtual ICallControl::OperationResult TransferTo(LocalCallChannel& leg, const resip::NameAddr& target) = 0;
  // A new outgoing leg under the call's id, not started; null when none can
  // be made (no media, no account).
  virtual boost::shared_ptr<LocalCallChannel> MakeLeg(const std::wstring& callId, const resip::NameAddr& target,
                                                      const std::optional<ReplaceDialogInfo>& replaces) = 0;
  // Keeps the leg's end quiet (no hang-up sound): the call goes on elsewhere.
  virtual void Silence(LocalCallChannel& leg) = 0;
};

}  // namespace mdl
