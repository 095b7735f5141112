#pragma once

namespace webrtc {

// Told of the DTMF a channel receives, on the media library's threads:
// out of band as RFC 4733 events (start once per event, end once), in band
// as tones detected in the decoded audio (end reported when the tone stops).
class TelephoneEventObserver {
 public:
  virtual void OnReceivedTelephoneEventOutOfBand(int channel, int eventCode, bool endOfEvent) = 0;
  virtual void OnReceivedTelephoneEventInband(int channel, int eventCode, bool endOfEvent) = 0;

 protected:
  virtual ~TelephoneEventObserver() = default;
};

}  // namespace webrtc
