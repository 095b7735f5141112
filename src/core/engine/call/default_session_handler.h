#pragma once

#include <memory>
#include <string>
#include <vector>

#include "brisolutils/signal.h"
#include "resip/dum/invite_session_handler.h"

namespace resip {
class SipMessage;
}

namespace mdl {

class ICallMedia;

// Keeps a call's older dialog up without a call machine while the call goes
// on over a newer one (after a REFER, or a Join): answers the far end's
// offers, offers when asked, ignores answers, refuses a REFER (486) and an
// INVITE that would replace or join it (603), and reports the dialog's end.
// Owns the dialog's media leg. GUI thread.
class DefaultSessionHandler {
 public:
  using TerminatedReason = resip::InviteSessionHandler::TerminatedReason;
  using TerminatedSignal = Signal<void(TerminatedReason, const resip::SipMessage*)>;

  // Takes the leg; connects nothing yet.
  explicit DefaultSessionHandler(std::unique_ptr<ICallMedia> media);
  virtual ~DefaultSessionHandler();

  DefaultSessionHandler(const DefaultSessionHandler&) = delete;
  DefaultSessionHandler& operator=(const DefaultSessionHandler&) = delete;

  // Starts answering the leg's session (nothing without one).
  void ConnectSessionSignals();
  // The dialog ended. A slot may delete the handler: nothing of it is
  // touched after the emission.
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot);
  // Ends the dialog (BYE) and releases its media; nothing once released.
  void End();
  // The dialog's Call-ID or the server's call identifier (never "").
  bool HasCallId(const std::wstring& callId) const;
  // Gives the leg back and stops answering its dialog; the handler is to be
  // deleted right after.
  std::unique_ptr<ICallMedia> ReleaseSdpChannel();

 protected:
  ICallMedia* Media() const { return media_.get(); }

 private:
  std::unique_ptr<ICallMedia> media_;
  TerminatedSignal terminated_;
  // Declared last: disconnected first, so no session event reaches a
  // handler being destroyed.
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
};

}  // namespace mdl
