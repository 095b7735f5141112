#pragma once

namespace webrtc {
class Encryption;
}

namespace mdl {

// Where an SRTP object installs itself: the network channel of a voice
// channel. Both throw RidiZoziveviz when the media library refuses.
class IExternalEncryptionHost {
 public:
  virtual void RegisterExternalEncryption(webrtc::Encryption& encryption) = 0;
  virtual void DeRegisterExternalEncryption() = 0;

 protected:
  virtual ~IExternalEncryptionHost() = default;
};

}  // namespace mdl
