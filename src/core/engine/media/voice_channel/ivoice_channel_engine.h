#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include <boost/function.hpp>

#include "resip/sdp_contents.h"

namespace webrtc {
class VoEBase;
class VoECodec;
class VoEDtmf;
class VoEEncryption;
class VoEFile;
class VoENetwork;
class VoERTP_RTCP;
class VoEVolumeControl;
struct CodecInst;
}  // namespace webrtc

namespace mdl {

struct SRTPCrypto;

// What a voice channel needs of the voice engine that creates it: the media
// library's interfaces, the receive-port search, and the codec and crypto
// rules of negotiation. The voice engine implements it; the channel holds it
// by shared pointer, which keeps the engine alive. GUI thread only.
class IVoiceChannelEngine {
 public:
  typedef resip::SdpContents::Session::Codec Codec;
  typedef resip::SdpContents::Session::Medium Medium;

  virtual std::shared_ptr<webrtc::VoEBase> GetBaseInterface() const = 0;
  virtual std::shared_ptr<webrtc::VoECodec> GetCodecInterface() const = 0;
  virtual std::shared_ptr<webrtc::VoEDtmf> GetDtmfInterface() const = 0;
  virtual std::shared_ptr<webrtc::VoEEncryption> GetEncryptionInterface() const = 0;
  virtual std::shared_ptr<webrtc::VoEFile> GetFileInterface() const = 0;
  virtual std::shared_ptr<webrtc::VoEVolumeControl> GetVolumeInterface() const = 0;
  virtual std::shared_ptr<webrtc::VoERTP_RTCP> GetRtpRtcpInterface() const = 0;
  virtual std::shared_ptr<webrtc::VoENetwork> GetNetworkInterface() const = 0;
  // The base interface's last error code.
  virtual int GetLastError() const = 0;

  // A free receive port of the configured range, bound by `bind`; throws
  // RidiZoziveviz when none can be bound.
  virtual std::uint16_t InitRecPort(const boost::function<int(std::uint16_t)>& bind,
                                    const boost::function<int()>& lastError) = 0;

  // The first remote codec, in remote order, that matches a local voice
  // codec (telephone-event and CN skipped); `localOut` gets that local entry.
  // Payload type -1 when none matches.
  virtual Codec FindCommonCodec(const std::list<Codec>& remote, const std::list<Codec>& local,
                                Codec* localOut) const = 0;
  // Entries of `a` that match an entry of `b`, in `b`'s order.
  virtual std::list<Codec> GetCommonCodecs(const std::list<Codec>& a, const std::list<Codec>& b) const = 0;
  // The library's description of an SDP codec, with the codec's payload type.
  virtual bool GetCodecInst(const Codec& codec, webrtc::CodecInst& out) const = 0;
  // `local` with its codecs and "ptime" filled in for an offer (no remote) or
  // an answer to `remote`.
  virtual resip::SdpContents GenerateNewSdpFromLocalSdp(resip::SdpContents local,
                                                        const resip::SdpContents* remote) const = 0;
  // The first supported suite a crypto line of the medium names.
  virtual bool FindCryptoSuite(const Medium& medium, SRTPCrypto& out) const = 0;
  // The supported suites in order of preference.
  virtual const std::vector<SRTPCrypto>& GetCryptoSuites() const = 0;

 protected:
  virtual ~IVoiceChannelEngine() = default;
};

}  // namespace mdl
