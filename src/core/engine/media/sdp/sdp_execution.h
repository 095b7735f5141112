#pragma once

#include <memory>

#include "brisolutils/signal.h"
#include "engine/media/rtp_encryption_level.h"
#include "engine/media/sdp/sdp_media.h"

namespace sonvex {
class Codec;
}

namespace mdl {

class ISdpMediaTarget;

// Turns negotiated SDP pairs into media: keeps the pair executed last, so
// that a pair that changes nothing the media depend on restarts nothing,
// picks the remote audio stream, sets up codecs and SRTP, and reports the
// encryption in force after every executed audio pair. Owned by the SDP
// channel; GUI thread.
class SdpExecution {
 public:
  using EncryptionSignal = Signal<void(const RTPEncryptionLevel&)>;

  explicit SdpExecution(PreferedRTPEncryptionLevel level);
  ~SdpExecution();

  // Applies the pair. False, forgetting the last remote SDP, when the
  // remote SDP cannot be served; the media then stay as they were.
  bool Execute(ISdpMediaTarget& target, const resip::SdpContents& local, const resip::SdpContents* remote);

  const resip::SdpContents* LastLocalSdp() const { return lastLocal_.get(); }
  const resip::SdpContents* LastRemoteSdp() const { return lastRemote_.get(); }
  RTPEncryptionLevel EncryptionInForce() const { return inForce_; }
  bool MediaStarted() const { return mediaStarted_; }
  bool TelephoneEvent() const { return telephoneEvent_; }
  const sonvex::Codec* ExternalCodec() const { return externalCodec_.get(); }
  void ReleaseExternalCodec();

  EncryptionSignal::Connection ConnectOnEncryptionLevelChanged(const EncryptionSignal::Slot& slot) {
    return encryptionSignal_.Connect(slot);
  }

 private:
  void ExecuteAudio(ISdpMediaTarget& target, const SdpMedium& local, const SdpMedium* remote);
  bool Unchanged(const SdpMedium& local, const SdpMedium* remote) const;
  void MakeExternalCodec(const resip::SdpContents::Session::Codec& sendCodec);
  // Returns whether the media may run: never in clear where SRTP was
  // negotiated or is required.
  bool SetUpEncryption(ISdpMediaTarget& target, const SdpMedium& local, const SdpMedium& remote,
                       const MediaDirections& record);
  void Report(RTPEncryptionLevel level);

  const PreferedRTPEncryptionLevel level_;
  std::unique_ptr<resip::SdpContents> lastLocal_;
  std::unique_ptr<resip::SdpContents> lastRemote_;
  RTPEncryptionLevel inForce_ = RTPEncryptionLevel::NotNegotiated;
  bool mediaStarted_ = false;
  bool telephoneEvent_ = false;
  std::unique_ptr<sonvex::Codec> externalCodec_;
  EncryptionSignal encryptionSignal_;
};

}  // namespace mdl
