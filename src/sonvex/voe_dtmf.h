#pragma once

namespace webrtc {

class TelephoneEventObserver;

class VoEDtmf {
 public:
  // Feedback: the tone of each digit sent is also played to the speaker
  // (directFeedback is not supported and must be false).
  virtual int SetDtmfFeedbackStatus(bool enable, bool directFeedback = false) = 0;
  // Payload type and clock rate of the RFC 4733 events sent (106 at 8000 Hz
  // until set); events are timed at this rate whatever the audio codec's.
  virtual int SetSendTelephoneEventPayloadType(int channel, unsigned char type, int clockRate) = 0;
  // eventCode 0..9, 10 = '*', 11 = '#' (12..15 A..D); out of band as RFC 4733
  // events (end packet sent three times), else as a tone mixed into what the
  // channel sends. lengthMs 100..60000, attenuationDb 0..36.
  virtual int SendTelephoneEvent(int channel, int eventCode, bool outOfBand = true,
                                 int lengthMs = 160, int attenuationDb = 10) = 0;
  // Received DTMF of a channel; one observer per channel, not owned.
  virtual int RegisterTelephoneEventObserver(int channel, TelephoneEventObserver& observer) = 0;
  virtual int DeRegisterTelephoneEventObserver(int channel) = 0;

 protected:
  virtual ~VoEDtmf() = default;
};

}  // namespace webrtc
