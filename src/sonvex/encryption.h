#pragma once

namespace webrtc {

// External encryption of one channel's packets (SRTP in the program). Called
// on the media library's threads, only after the registration has returned
// and never after the deregistration has returned. `out` has room for the
// input plus kMaxTrailer bytes; an output length of 0 drops the packet.
class Encryption {
 public:
  static constexpr unsigned kMaxTrailer = 64;

  virtual void encrypt(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn,
                       unsigned* bytesOut) = 0;
  virtual void decrypt(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn,
                       unsigned* bytesOut) = 0;
  virtual void encrypt_rtcp(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn,
                            unsigned* bytesOut) = 0;
  virtual void decrypt_rtcp(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn,
                            unsigned* bytesOut) = 0;
  virtual ~Encryption() = default;
};

}  // namespace webrtc
