/*
 * Declares the callbacks through which a leg's reports reach the state that handles them. All are
 * pure virtual, so a concrete state has to define each one, even for reports it ignores. Reports
 * about stopping, ending, and the outcome of a hold, resume or transfer pass a plain reference to
 * a base of ILocalCallChannel; the others pass a shared pointer.
 */
#pragma once

#include <string>

#include <boost/date_time/posix_time/posix_time_duration.hpp>

#include "engine/call/ilocal_call_channel.h"

namespace mdl {

// The reports of one leg behind a proxy, as the proxy machine's states
// receive them (through mdl::ChannelConnectionHandler). `channel` is the
// leg that reported.
class ILocalChannelEventsHandler {
 public:
  using Ptr = ILocalCallChannel::Ptr;

  virtual ~ILocalChannelEventsHandler() = default;

  // The reference keeps nothing alive: a handler that needs the leg afterwards must hold a Ptr of
  // its own.
  virtual void OnChannelStopped(IStoppable& channel) = 0;
  virtual void OnStateChanged(Ptr channel) = 0;
  virtual void OnLevelsChanged(Ptr channel, int input, int output, int quality) = 0;
  virtual void OnDurationChanged(Ptr channel, const boost::posix_time::time_duration& duration) = 0;
  virtual void OnEncryptionChanged(Ptr channel, const RTPEncryptionLevel& level) = 0;
  virtual void OnTransferComplete(Ptr channel, long code, const std::wstring& destination) = 0;
  virtual void OnMicLevelTooLow(Ptr channel, bool tooLow) = 0;
  virtual void OnIncompatibleMedia(Ptr channel, const std::wstring& text) = 0;
  virtual void OnHoldReminder(Ptr channel) = 0;
  virtual void OnAnswerRequested(Ptr channel) = 0;
  virtual void OnTalk(Ptr channel) = 0;
  virtual void OnHold(Ptr channel) = 0;
  virtual void OnTerminated(ICallControl& channel, int reason, int detail) = 0;
  // `start` tells which request was answered, not whether recording now runs: a refused stop
  // arrives as false, false and the code.
  virtual void OnRecordingRequestCompleted(Ptr channel, bool succeeded, bool start, long code) = 0;
  virtual void OnHoldSucceeded(ICallControl& channel) = 0;
  virtual void OnHoldFailed(ICallControl& channel) = 0;
  virtual void OnUnholdSucceeded(ICallControl& channel) = 0;
  virtual void OnUnholdFailed(ICallControl& channel) = 0;
  virtual void OnTransferSucceeded(ICallControl& channel) = 0;
  virtual void OnTransferUnsuccessful(ICallControl& channel) = 0;
};

}  // namespace mdl
