/*
 * Builds voice engines from a small XML configuration and wires two channels together over
 * loopback through an offer and an answer. Connect creates both SDPs and hands them to Apply once
 * per side, which settles codecs, keys and destination before media flows. ReceivedAudio then taps
 * what a channel decodes and judges whether a tone came through, while UdpPeer exchanges raw
 * datagrams with whatever port a test names. The tap's buffer is filled by a callback and read by
 * the test, so a mutex guards it.
 */
#include "voice_test_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "engine/media/voice_channel/sdp_crypto.h"
#include "engine/media/voice_channel/voice_channel.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/remote_settings/remote_settings.h"
#include "media_harness.h"
#include "platform/voice_environment.h"
#include "resip/sdp_contents.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/voe_base.h"

namespace vctest {
namespace {

// The desktop's media players are none of these tests' business.
class QuietEnvironment : public wave::VoiceEnvironment {
 public:
  void SetSoundDevices(int, int) override {}
};

}  // namespace

std::shared_ptr<mdl::VoiceEngine> MakeEngine(const std::vector<std::string>& codecs, const std::string& ports) {
  std::string list;
  for (const auto& codec : codecs) {
    // "pcmu/8000" has its slash at 4, giving name "pcmu" and rate "8000". Each entry needs a
    // slash: with npos, slash + 1 wraps to 0 and the whole string becomes both name and rate.
    const auto slash = codec.find('/');
    list += "<codec name=\"" + codec.substr(0, slash) + "\" rate=\"" + codec.substr(slash + 1) + "\"/>";
  }
  const mdl::RemoteSettings remote("<user-info><configuration-settings>" + ports + "<codecs>" + list +
                                   "</codecs></configuration-settings></user-info>");
  mdl::VoiceEngineOptions options;
  options.deviceLayer = std::make_shared<sonvex::NullDeviceLayer>();
  options.voiceEnvironment = [] { return std::make_unique<QuietEnvironment>(); };
  return std::make_shared<mdl::VoiceEngine>(nullptr, &remote, options);
}

void PlayTone(mdl::VoiceEngine& engine, double frequency) {
  engine.GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(frequency, 0.3));
}

UdpPeer::UdpPeer() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so bind lets the kernel pick a free one; getsockname below reads back
  // which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address));
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

UdpPeer::~UdpPeer() { ::close(fd_); }

std::optional<UdpPeer::Datagram> UdpPeer::Receive(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  // Timeout (0) and poll error (-1) both end as nullopt. Without the wait, recvfrom would block
  // for as long as nothing arrives.
  if (::poll(&p, 1, timeoutMs) != 1) return std::nullopt;
  Datagram datagram;
  datagram.bytes.resize(2048);
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n = ::recvfrom(fd_, datagram.bytes.data(), datagram.bytes.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) return std::nullopt;
  // Shrinks the buffer to what arrived; a datagram over 2048 bytes is cut to that size. An empty
  // datagram gives an empty vector, not nullopt.
  datagram.bytes.resize(static_cast<std::size_t>(n));
  datagram.fromPort = ntohs(from.sin_port);
  return datagram;
}

void UdpPeer::SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

struct ReceivedAudio::Shared {
  std::mutex mutex;
  std::vector<std::int16_t> last;  // the last 100 ms
};

ReceivedAudio::ReceivedAudio(mdl::VoiceEngine& engine, int channel)
    : engine_(engine), channel_(channel), shared_(std::make_shared<Shared>()) {
  // The lambda captures this copy rather than `this`, so the buffer lives as long as the callback
  // does, even past the ReceivedAudio itself.
  const std::shared_ptr<Shared> shared = shared_;
  engine_.GetEngineControl()->SetReceivedAudioTap(channel_, [shared](const std::int16_t* samples, std::size_t n) {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->last.insert(shared->last.end(), samples, samples + n);
    // 4800 samples are 100 ms at 48 kHz. With 4800 held and 480 more arriving, the oldest 480 go.
    if (shared->last.size() > 4800) shared->last.erase(shared->last.begin(), shared->last.end() - 4800);
  });
}

// Uses the engine reference, so the engine must outlive this object.
ReceivedAudio::~ReceivedAudio() { engine_.GetEngineControl()->SetReceivedAudioTap(channel_, nullptr); }

bool ReceivedAudio::HasTone(double frequency) const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  // False until a full 100 ms has been gathered, so a caller has to let audio run first.
  if (shared_->last.size() < 4800) return false;
  // The level check rejects near silence, where a tone ratio alone would say little.
  return mediatest::RmsOf(shared_->last.data(), 4800) > 300 &&
         mediatest::ToneSnrDb(shared_->last.data(), 4800, frequency) > 10;
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&text](const std::string& l) { return l.find(text) != std::string::npos; });
}

namespace {

const resip::SdpContents::Session::Medium* Audio(const resip::SdpContents& sdp) {
  for (const auto& medium : sdp.session().media())
    if (medium.name() == "audio") return &medium;
  return nullptr;
}

}  // namespace

bool Apply(mdl::VoiceChannel& channel, mdl::VoiceEngine& engine, const resip::SdpContents& local,
           const resip::SdpContents& remote, const std::string& remoteIp) {
  const auto* mine = Audio(local);
  const auto* theirs = Audio(remote);
  EXPECT_TRUE(mine && theirs);
  // EXPECT_TRUE records a failure but carries on, so this return keeps the null pointers from
  // being dereferenced below.
  if (!mine || !theirs) return false;
  mdl::VoiceChannel::Codec localCodec, sendCodec;
  unsigned short port = 0;
  EXPECT_TRUE(channel.SetupCodecs(*mine, *theirs, localCodec, sendCodec, port));
  webrtc::CodecInst inst{};
  EXPECT_TRUE(engine.GetCodecInst(sendCodec, inst)) << sendCodec.getName().str();
  bool secured = true;
  mdl::SRTPCrypto suite;
  if (mdl::HasCryptoAttribute(*theirs) && engine.FindCryptoSuite(*theirs, suite)) {
    // Both keys are looked up under the one suite found in the peer's medium: ours from our own
    // SDP, theirs from the peer's. They are base64 text there and go to EnableSrtp as raw bytes.
    const std::string localKey = resip::Data(mdl::GetCryptoKey(suite, *mine)).base64decode().str();
    const std::string remoteKey = resip::Data(mdl::GetCryptoKey(suite, *theirs)).base64decode().str();
    secured = channel.EnableSrtp(suite, localKey, remoteKey);
  }
  // Leaves before any media starts when EnableSrtp refuses the keys.
  if (!secured) return false;
  channel.StartListen();
  channel.StartPlayout();
  channel.SetSendCodec(inst);
  // The port comes from SetupCodecs above; codec and destination are both set before sending
  // starts.
  channel.SetSendDestination(port, remoteIp);
  channel.StartSend();
  return true;
}

bool Connect(mdl::VoiceChannel& a, mdl::VoiceEngine& engineA, mdl::VoiceChannel& b, mdl::VoiceEngine& engineB,
             mdl::PreferedRTPEncryptionLevel level) {
  const resip::SdpContents offer = a.CreateLocalSdp(level, mdl::SendRecv, nullptr);
  const resip::SdpContents answer = b.CreateLocalSdp(level, mdl::SendRecv, &offer);
  // For b the answer is the local SDP and the offer the remote one; for a it is the reverse. Both
  // results are stored first, so a failure on b does not skip a through the short circuit of &&.
  const bool okB = Apply(b, engineB, answer, offer);
  const bool okA = Apply(a, engineA, offer, answer);
  return okA && okB;
}

}  // namespace vctest
