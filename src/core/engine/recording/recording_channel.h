#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/icall_media_source.h"
#include "engine/media/rtp_encryption_level.h"
#include "resip/name_addr.h"

namespace resip {
class SipMessage;
}

namespace mdl {

class ICallMedia;
class ITimerSource;
class Session;

namespace rec {
class RecordingFsm;
}

// The second SIP call that carries a recorded call's media to the recording
// server: an outgoing call with our offer, which answers the server's
// re-offers, refuses REFER (486) and Replaces (603), and tells once that it
// connected and once, on a later tick, that it finished. Deleting the leg
// ends its dialog and drops a finished report not yet made. GUI thread.
class RecordingChannel {
 public:
  using NotifySignal = Signal<void()>;

  // `media` makes the leg's media (the call manager's source); `timers`
  // defers the finished report. Both outlive the leg.
  RecordingChannel(ICallMediaSource& media, const resip::NameAddr& server, PreferedRTPEncryptionLevel level,
                   ITimerSource& timers);
  ~RecordingChannel();

  RecordingChannel(const RecordingChannel&) = delete;
  RecordingChannel& operator=(const RecordingChannel&) = delete;

  // Places the call. A leg whose media cannot be made finishes at once (its
  // finished report follows on a later tick).
  void Start();
  // Cancels or ends the call; a second request is ignored.
  void Hangup();
  // Stop and restart what of playout and sending was running; throw the
  // media library's exception when it fails. Nothing without media.
  void Pause();
  void Resume();
  // Whether `callId` is the leg's SIP Call-ID or the server's call id of it.
  bool MatchesCallId(const std::wstring& callId) const;

  // The machine's steps; not for the leg's users.
  void CreateSession();
  void EndSession();
  void DropSdpChannel();
  ICallMedia* GetSdpChannel() const { return media_.get(); }

  NotifySignal::Connection ConnectOnConnected(const NotifySignal::Slot& slot) { return connected_.Connect(slot); }
  NotifySignal::Connection ConnectOnFinished(const NotifySignal::Slot& slot) { return finished_.Connect(slot); }
  void EmitConnected() { connected_(); }
  void EmitFinished() { finished_(); }

  ITimerSource& Timers() const { return timers_; }
  // "Initial", "Calling", "Proceeding", "Connected", "Disconnecting" or
  // "Terminated".
  std::string GetStateName() const;

 private:
  ICallMediaSource& source_;
  ICallMediaSource::EngineHold engine_;
  const resip::NameAddr server_;
  const PreferedRTPEncryptionLevel level_;
  ITimerSource& timers_;
  std::unique_ptr<ICallMedia> media_;
  // The leg's session outlives a release of its media: it may be the one
  // still reporting, and its ids still name the leg.
  boost::shared_ptr<Session> session_;
  NotifySignal connected_;
  NotifySignal finished_;
  std::unique_ptr<rec::RecordingFsm> fsm_;
};

}  // namespace mdl
