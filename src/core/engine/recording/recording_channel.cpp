/*
 * Gives the recording call's state machine the steps it acts through and keeps the machine out of
 * sight of the leg's users. Start() and Hangup() only feed it events; it calls back into
 * CreateSession(), EndSession() and DropSdpChannel(). media_ links the two sides: while it is
 * null, pausing, resuming and ending do nothing.
 */
#include "engine/recording/recording_channel.h"

#include <stdexcept>

#include "brisolutils/text_conversions.h"
#include "engine/call/icall_media.h"
#include "engine/recording/recording_fsm.h"
#include "resip/sip_message.h"
#include "sip_manager/session.h"

namespace mdl {

RecordingChannel::RecordingChannel(ICallMediaSource& media, const resip::NameAddr& server,
                                   PreferedRTPEncryptionLevel level, ITimerSource& timers)
    : source_(media), server_(server), level_(level), timers_(timers) {
  // The machine enters Initial inside its own constructor, while fsm_ is still null. Placing the
  // call waits for Start(), because CreateSession() uses fsm_.
  fsm_ = std::make_unique<rec::RecordingFsm>(this);
}

RecordingChannel::~RecordingChannel() {
  // The machine ends the dialog through the leg: it goes while the leg's
  // members are still whole.
  fsm_.reset();
}

void RecordingChannel::Start() { fsm_->Start(); }
void RecordingChannel::Hangup() { fsm_->Hangup(); }

void RecordingChannel::Pause() {
  if (media_) media_->SuspendMedia();
}
void RecordingChannel::Resume() {
  if (media_) media_->ResumeMedia();
}

bool RecordingChannel::MatchesCallId(const std::wstring& callId) const {
  // Without the empty check, an empty id would match a session whose GetCtiCallId() is empty.
  if (callId.empty() || !session_) return false;
  return callId == brisol::Widen(std::string(session_->GetDialogSetId().getCallId().view())) ||
         callId == brisol::Widen(session_->GetCtiCallId());
}

void RecordingChannel::CreateSession() {
  engine_ = source_.EnsureVoiceEngine();
  if (!engine_) throw std::runtime_error("no voice engine");
  OutgoingCallRequest request;
  request.target = server_;
  request.direction = SendRecv;
  media_ = source_.OutgoingMedia(engine_, request, level_)();
  // A null media_ on return is how this failure is told: Initial then goes to Terminated.
  if (!media_ || !media_->Invite()) {
    media_.reset();
    return;
  }
  session_ = media_->GetSession();
  if (!session_) {
    media_.reset();
    return;
  }
  fsm_->ConnectSession(session_);
}

void RecordingChannel::EndSession() {
  if (!media_) return;
  // Moved out first, so a second or nested call finds media_ null and does not call End() again.
  std::unique_ptr<ICallMedia> media = std::move(media_);
  media->End();
}

void RecordingChannel::DropSdpChannel() { media_.reset(); }

std::string RecordingChannel::GetStateName() const {
  const rec::RecordingFsm& m = *fsm_;
  if (m.state_downcast<const rec::Calling*>()) return "Calling";
  if (m.state_downcast<const rec::Proceeding*>()) return "Proceeding";
  if (m.state_downcast<const rec::Connected*>()) return "Connected";
  if (m.state_downcast<const rec::Disconnecting*>()) return "Disconnecting";
  if (m.state_downcast<const rec::Terminated*>()) return "Terminated";
  return "Initial";
}

}  // namespace mdl
