#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

#include "sonvex/encryption.h"

namespace mdl {

class IExternalEncryptionHost;
class SrtpSession;
struct SRTPCrypto;

// SRTP and SRTCP of one network channel over libsrtp, as the media library's
// external encryption: the send session protects with our key, the receive
// session unprotects with the peer's. The four callbacks run on the media
// library's threads; enable, disable and destruction on the GUI thread. No
// lock: the sessions exist before the registration and go only after the
// deregistration has returned, after which the library calls no more.
class ExternalSrtp : public webrtc::Encryption, private boost::noncopyable {
 public:
  ExternalSrtp(IExternalEncryptionHost& host, int channel);
  ~ExternalSrtp() override;

  // Keys are the raw master key followed by the master salt. True when the
  // object protects the channel afterwards: registered, with a libsrtp
  // session each way. False means the media are not protected as asked
  // (registration refused, or a suite or key the sessions could not take;
  // in the last case every packet is dropped rather than sent in clear).
  // On an enabled object nothing changes and the answer is whether it
  // protects.
  bool enable(const SRTPCrypto& suite, const std::string& localKey, const std::string& remoteKey);
  void disable();

  bool IsEnabled() const { return isEnabled_; }
  // Enabled, and both sessions have a libsrtp session.
  bool IsProtecting() const;
  const std::string& LocalKey() const { return localKey_; }
  const std::string& RemoteKey() const { return remoteKey_; }

  void encrypt(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn, unsigned* bytesOut) override;
  void decrypt(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn, unsigned* bytesOut) override;
  void encrypt_rtcp(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn,
                    unsigned* bytesOut) override;
  void decrypt_rtcp(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn,
                    unsigned* bytesOut) override;

 private:
  enum class Op { Encrypt, Decrypt, EncryptRtcp, DecryptRtcp };
  // Why a packet was dropped.
  enum class Drop { WrongChannel, NoSession, Failed };
  void Run(Op op, int channel, const unsigned char* in, unsigned char* out, unsigned bytesIn, unsigned* bytesOut);
  // Counts the drop; its number when it is to be logged (the 1st, 10th,
  // 100th... of its kind), else 0: a peer whose every packet fails (50 a
  // second) still shows in the log, with how many, in a few lines a call.
  unsigned long CountDrop(Op op, Drop drop);
  // The drops not logged since, told once when the keys go.
  void TellDrops();

  bool isEnabled_ = false;
  IExternalEncryptionHost& host_;
  const int channel_;
  std::unique_ptr<SrtpSession> sendSession_;
  std::unique_ptr<SrtpSession> receiveSession_;
  std::string localKey_;
  std::string remoteKey_;
  // By operation and reason; the callbacks run on the media threads.
  std::atomic<unsigned long> drops_[4][3] = {};
  // Packets each operation passed, beside the drops in the summary.
  std::atomic<unsigned long> passed_[4] = {};
};

}  // namespace mdl
