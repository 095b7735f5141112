#pragma once

#include <string>

#include <boost/date_time/posix_time/posix_time_duration.hpp>

#include "engine/media/rtp_encryption_level.h"

namespace mdl {

// What the proxy's machine tells the proxy's listeners: every operation
// fires the proxy's own notification of that name, with the proxy as the
// call, whichever leg the report came from.
class ILocalCallChannelEventEmitter {
 public:
  virtual ~ILocalCallChannelEventEmitter() = default;

  virtual void EmitRecordingRequestCompleted(bool succeeded, bool start, long code) = 0;
  virtual void EmitStateChanged() = 0;
  virtual void EmitLevelsChanged(int input, int output, int quality) = 0;
  virtual void EmitDurationChanged(const boost::posix_time::time_duration& duration) = 0;
  virtual void EmitEncryptionChanged(const RTPEncryptionLevel& level) = 0;
  virtual void EmitTransferCompleted(long code, const std::wstring& destination) = 0;
  virtual void EmitMicLevelTooLow(bool tooLow) = 0;
  virtual void EmitHoldReminder() = 0;
  virtual void EmitIncompatibleMedia(const std::wstring& text) = 0;
  virtual void EmitHoldSucceeded() = 0;
  virtual void EmitHoldFailed() = 0;
  virtual void EmitUnholdSucceeded() = 0;
  virtual void EmitUnholdFailed() = 0;
  virtual void EmitTransferSucceeded() = 0;
  virtual void EmitTransferUnsuccessful() = 0;
  virtual void EmitTerminated(int reason, int detail) = 0;
  virtual void EmitStopped() = 0;
  virtual void EmitAnswerRequested() = 0;
  virtual void EmitChannelUpdated() = 0;
  virtual void EmitTalk() = 0;
  virtual void EmitHold() = 0;
};

}  // namespace mdl
