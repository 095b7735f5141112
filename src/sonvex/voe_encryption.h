#pragma once

namespace webrtc {

class Encryption;

class VoEEncryption {
 public:
  // Not owned. After DeRegisterExternalEncryption returns the object is
  // never called again; deregistering a registered object cannot fail.
  virtual int RegisterExternalEncryption(int channel, Encryption& encryption) = 0;
  virtual int DeRegisterExternalEncryption(int channel) = 0;

 protected:
  virtual ~VoEEncryption() = default;
};

}  // namespace webrtc
