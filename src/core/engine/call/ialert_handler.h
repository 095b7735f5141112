#pragma once

#include <string>

namespace mdl {

// Ring tones and call sounds. The GUI plays them; the engine only says when.
// GUI thread.
class IAlertHandler {
 public:
  virtual ~IAlertHandler() = default;

  // The ring tone of an incoming call.
  virtual void StartAlertRing() = 0;
  // The quieter tone of a second incoming call during a call.
  virtual void StartAlertRingInCall() = 0;
  virtual void StopSound() = 0;
  // "hangup.wav".
  virtual void PlayHangupSound() = 0;
  // "autoanswer.wav"; also brings the main window to the front when
  // "/general/popup-incoming-call" is 1 (its default).
  virtual void PlayAutoAnswerSound() = 0;
  // The sound played locally while the far end rings ("alerting.wav" in the
  // sound folder, or the user's choice).
  virtual std::wstring GetLocalAlertSoundPath() const = 0;

  // The chat-message sound ("message.wav", "messagedimmed.wav" during calls),
  // as the notification settings say.
  virtual void AlertMessage() = 0;
  // "swosh.wav".
  virtual void PlaySwoosh() = 0;
  // "busy.wav", looping until StopSound or the next alert sound.
  virtual void PlayBusyTone() = 0;
  // "connect_error.wav", once or looping.
  virtual void PlayConnectErrorTone(bool loop) = 0;

  // Raises the main window; reason 1: an incoming call.
  virtual void BringToFront(int reason) = 0;
  // Asks for the user's attention through the main window.
  virtual void RequestUserAttention() = 0;
};

}  // namespace mdl
