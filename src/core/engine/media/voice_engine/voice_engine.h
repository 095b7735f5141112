#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/noncopyable.hpp>

#include "engine/media/rtp_encryption_level.h"
#include "engine/media/sound_devices.h"
#include "engine/media/voice_engine/srtp_crypto.h"
#include "resip/sdp_contents.h"
#include "sonvex/sonvex.h"

namespace sonvex {
class IDeviceLayer;
}

namespace wave {
class VoiceEnvironment;
}

namespace mdl {

class GipsTrace;
class IRemoteSettings;
class ISettingsManager;
class VoiceChannel;

// How the engine reaches its sound devices. The program leaves both empty.
struct VoiceEngineOptions {
  // Null: the sound server's devices, opened with the call-stream properties.
  std::shared_ptr<sonvex::IDeviceLayer> deviceLayer;
  // The library's clock moves only by EngineControl::RunFrames (tests).
  bool virtualClock = false;
  // Makes the voice environment (which pauses the session's media players);
  // empty: wave::VoiceEnvironment::Create on the user's session bus.
  std::function<std::unique_ptr<wave::VoiceEnvironment>()> voiceEnvironment;
};

// The one media-library engine of the calls alive, with what every call's
// media need to agree on: the codecs the library has and the server allows,
// the RTP port range, the SRTP suites and the devices in use. Held by shared
// pointer by every call, SDP channel and voice channel; the last holder ends
// it. Throws RidiZoziveviz when the library fails. GUI thread.
class VoiceEngine : public std::enable_shared_from_this<VoiceEngine>, private boost::noncopyable {
 public:
  typedef resip::SdpContents::Session::Codec SdpCodec;
  typedef std::list<SdpCodec> SdpCodecs;
  typedef resip::SdpContents::Session::Medium SdpMedium;
  // Binds a receive port: -1 when it is taken.
  typedef std::function<int(std::uint16_t)> BindFunction;
  // The error code to report when no port could be bound.
  typedef std::function<int()> ErrorFunction;
  // Lower-case codec name and clock rate, as the server's configuration lists them.
  typedef std::pair<std::wstring, int> AllowedCodec;

  static constexpr int kDefaultRtpStartPort = 49152;
  static constexpr int kDefaultRtpStopPort = 60000;

  // Either may be null; without a remote configuration no codec is allowed.
  // The settings are read only here.
  VoiceEngine(ISettingsManager* settings, const IRemoteSettings* remote,
              const VoiceEngineOptions& options = VoiceEngineOptions());
  ~VoiceEngine();

  // The media side of one call, sending from `localIp`. Defined by the voice
  // channel's component, which the engine's users link.
  std::unique_ptr<VoiceChannel> CreateChannel(const std::string& localIp);

  // The local SDP with the codecs we can use (those matching the remote
  // offer's, in its order, when answering) and "ptime" 20 on every audio
  // medium; other media get port 0.
  resip::SdpContents GenerateNewSdpFromLocalSdp(resip::SdpContents local, const resip::SdpContents* remote) const;
  // The remote SDP's first audio medium has a codec in common with ours and,
  // at Mandatory, names a suite we support.
  bool IsMediaPossible(const resip::SdpContents& remote, PreferedRTPEncryptionLevel level) const;

  // What the library has and the server allows, in order of preference
  // (telephone-event and CN only at the clock rates of the voice codecs).
  SdpCodecs GetSupportedCodecs() const;
  SdpCodecs GetSupportedVoiceCodecs() const;
  // Whether a remote codec's format parameters can be served.
  static bool IsCodecFormatSupported(const SdpCodec& remote);
  // The first remote codec, in remote order, that matches a local voice
  // codec; `localOut` gets the local one. Payload type -1 when none does.
  static SdpCodec FindCommonCodec(const SdpCodecs& remote, const SdpCodecs& local, SdpCodec* localOut = nullptr);
  // The entries of `a` that match an entry of `b`, in `b`'s order.
  static SdpCodecs GetCommonCodecs(const SdpCodecs& a, const SdpCodecs& b);
  // The entries of `b`, in `b`'s order, once for each entry of `a` they match.
  static SdpCodecs SelectMatchingCodecs(const SdpCodecs& a, const SdpCodecs& b);
  static bool CodecsMatch(const SdpCodec& local, const SdpCodec& remote);

  // The library's description of an SDP codec, with the SDP's payload type.
  bool GetCodecInst(const SdpCodec& codec, webrtc::CodecInst& out) const;

  // The suites we support, in order of preference.
  const std::vector<SRTPCrypto>& GetCryptoSuites() const { return cryptoSuites_; }
  // The first of our suites that a "crypto" attribute of the medium names.
  bool FindCryptoSuite(const SdpMedium& medium, SRTPCrypto& out) const;

  // Binds the next free even port of the range (RTCP takes the odd one
  // above), going round the range at most once; throws RidiZoziveviz with
  // the error function's code when every port is taken.
  std::uint16_t InitRecPort(const BindFunction& bind, const ErrorFunction& error);
  int GetRtpStartPort() const { return rtpStartPort_; }
  int GetRtpStopPort() const { return rtpStopPort_; }
  // Where the next search starts (shared by every engine of the process).
  static std::uint16_t NextReceivePort();

  // Selects the library's devices by the names the audio manager resolved.
  void SetSoundDevices(const SoundDeviceIds& ids, const SoundDeviceNames& names);

  unsigned GetSpeechInputLevel();
  int GetLastError() const;

  std::shared_ptr<webrtc::VoEBase> GetBaseInterface() const { return base_; }
  std::shared_ptr<webrtc::VoEVolumeControl> GetVolumeInterface() const { return volume_; }
  std::shared_ptr<webrtc::VoEEncryption> GetEncryptionInterface() const { return encryption_; }
  std::shared_ptr<webrtc::VoEFile> GetFileInterface() const { return file_; }
  std::shared_ptr<webrtc::VoERTP_RTCP> GetRtpRtcpInterface() const { return rtpRtcp_; }
  std::shared_ptr<webrtc::VoENetwork> GetNetworkInterface() const { return network_; }
  std::shared_ptr<webrtc::VoEDtmf> GetDtmfInterface() const { return dtmf_; }
  std::shared_ptr<webrtc::VoECodec> GetCodecInterface() const { return codec_; }
  // Echo, noise and gain settings: set by the engine alone, read by tests.
  std::shared_ptr<webrtc::VoEAudioProcessing> GetAudioProcessingInterface() const { return audioProcessing_; }
  // The library's own additions (devices, clock, received-audio tap).
  std::shared_ptr<sonvex::EngineControl> GetEngineControl() const { return control_; }

 private:
  struct LibraryDeleter {
    void operator()(webrtc::VoiceEngine* instance) const;
  };

  void SelectPlayoutDevice(const std::wstring& name);
  void SelectRecordingDevice(const std::wstring& name);

  int rtpStartPort_ = kDefaultRtpStartPort;
  int rtpStopPort_ = kDefaultRtpStopPort;
  std::set<AllowedCodec> allowedCodecs_;
  std::vector<SRTPCrypto> cryptoSuites_;
  std::unique_ptr<webrtc::VoiceEngine, LibraryDeleter> instance_;
  std::shared_ptr<webrtc::VoEBase> base_;
  std::shared_ptr<webrtc::VoEVolumeControl> volume_;
  std::shared_ptr<webrtc::VoEEncryption> encryption_;
  std::shared_ptr<webrtc::VoEFile> file_;
  std::shared_ptr<webrtc::VoERTP_RTCP> rtpRtcp_;
  std::shared_ptr<webrtc::VoENetwork> network_;
  std::shared_ptr<webrtc::VoEDtmf> dtmf_;
  std::shared_ptr<webrtc::VoECodec> codec_;
  std::shared_ptr<webrtc::VoEAudioProcessing> audioProcessing_;
  std::shared_ptr<webrtc::VoEHardware> hardware_;
  std::shared_ptr<sonvex::EngineControl> control_;
  std::unique_ptr<wave::VoiceEnvironment> voiceEnvironment_;
  std::vector<webrtc::CodecInst> engineCodecs_;
  std::map<int, int> codecPriorities_;
  bool initialised_ = false;
  bool traceRegistered_ = false;
};

}  // namespace mdl
