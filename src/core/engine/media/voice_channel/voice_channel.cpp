/*
 * Runs the media of one call over two media-library channels, a remote one for the network stream
 * and a local one for file playback. The constructor has to set up the channels, then the
 * transport, then the receive port. After that the caller exchanges SDP through CreateLocalSdp and
 * SetupCodecs, gives a destination and keys through SetSendDestination and EnableSrtp, and starts
 * the streams. The playing, sending and listening flags mirror the remote channel, and the starts
 * test the SRTP and destination state before they touch the library. Library results of -1 mostly
 * become RidiZoziveviz through Check, while the RTCP statistics methods report failure by their
 * return value.
 */
#include "engine/media/voice_channel/voice_channel.h"

#include <cstring>
#include <sstream>

#include <boost/asio/ip/address.hpp>

#include "brisolutils/crypto.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/media/sdp_direction.h"
#include "engine/media/sdp_streams.h"
#include "engine/media/voice_channel/external_srtp.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/media/voice_channel/sdp_crypto.h"
#include "engine/media/voice_engine/srtp_crypto.h"
#include "engine/media/voice_channel/stun_packet_sender.h"
#include "engine/media/voice_channel/voice_channel_transport.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "resip/random.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_dtmf.h"
#include "sonvex/voe_encryption.h"
#include "sonvex/voe_file.h"
#include "sonvex/voe_rtp_rtcp.h"
#include "sonvex/voe_volume_control.h"

namespace mdl {
namespace {

// Process-wide, GUI thread only.
int s_nextSessionId = 10001;
// Channels alive now, used for the log lines. A constructor that fails puts the old value back,
// because the destructor that would count down does not run for it.
int s_channelCount = 0;

const brisol::LogChannel& kLog = brisol::log_channel::voiceengine;

// Where RTP sent to the address would end up on this host rather than at the
// peer: the unspecified address always, loopback unless the call itself runs
// on this host.
bool IsUnusableDestination(const boost::asio::ip::address& address, bool localIsLoopback) {
  if (address.is_unspecified()) return true;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    const auto v4 = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    return IsUnusableDestination(v4, localIsLoopback);
  }
  return address.is_loopback() && !localIsLoopback;
}

// RTCP gives the fraction lost in 256ths, and 0.00390625 is 1/256. A value of 64 is 25 % loss and
// gives 75; the largest, 255, gives about 0.4.
double LossQuality(unsigned fractionLost) { return 100.0 - fractionLost * 0.00390625 * 100.0; }
// Falls in a straight line from 100 at no jitter to 0 at 7000 samples, so 700 gives 90. Beyond
// 7000 it turns negative; the clamp is in QualityScore, on the mean and not on this term.
double JitterQuality(unsigned jitter) { return 100.0 - jitter / 7000.0 * 100.0; }

}  // namespace

// shared_from_this needs the engine to be owned by a shared_ptr already. The channel keeps that
// shared ownership, so the engine lives at least as long as its channels.
std::unique_ptr<VoiceChannel> VoiceEngine::CreateChannel(const std::string& localIp) {
  BLOG_DEBUG(kLog) << L"VoiceEngine::CreateChannel";
  return std::make_unique<VoiceChannel>(shared_from_this(), localIp);
}

VoiceChannel::VoiceChannel(std::shared_ptr<VoiceEngine> engine, const std::string& localIp)
    : VoiceChannel(std::move(engine), localIp, GlibTimerSource()) {}

VoiceChannel::VoiceChannel(std::shared_ptr<VoiceEngine> engine, const std::string& localIp,
                           ITimerSource& timers)
    : engine_(std::move(engine)), timers_(timers) {
  // Parsed before any channel exists: a text that is no address throws here with nothing to
  // release, which is why this stands outside the try block.
  const boost::asio::ip::address local = boost::asio::ip::make_address(localIp);
  ipv6_ = local.is_v6();
  localIsLoopback_ = local.is_loopback();
  localAddress_ = local.to_string();
  base_ = engine_->GetBaseInterface();

  // Taken before the try block so the handler can restore the count whether the failure came
  // before or after the increment.
  const int countBefore = s_channelCount;
  try {
    remoteChannel_ = base_->CreateChannel();
    if (remoteChannel_ == -1) throw RidiZoziveviz("Can't CreateChannel", engine_->GetLastError());
    localChannel_ = base_->CreateChannel();
    if (localChannel_ == -1) throw RidiZoziveviz("Can't CreateChannel", engine_->GetLastError());

    // The number is only borrowed here, since the transport and the log lines need it. The counter
    // moves on after the try block, so a failed construction leaves the same number for the next
    // channel.
    sessionId_ = s_nextSessionId;
    ++s_channelCount;
    BLOG_DEBUG_UC(kLog, UseCase()) << L"New VoiceChannel. LocalChannel ID: " << localChannel_
                                   << L" RemoteChannel ID: " << remoteChannel_ << L" CallID: " << callId_
                                   << L" SessionID: " << sessionId_ << L" Nb channel: " << s_channelCount;

    transport_ = webrtc::VoiceChannelTransport::Create(engine_->GetNetworkInterface().get(), remoteChannel_,
                                                       ipv6_, sessionId_);
    SetRTCPStatus(true);
    // Starting value for telephone events. SetupCodecs replaces it when the peer's SDP has a
    // usable telephone-event entry; otherwise 106 at 8000 Hz stays in force.
    SetSendTelephoneEventPayloadType(106, 8000);

    webrtc::VoiceChannelTransport* const transport = transport_.get();
    const std::shared_ptr<VoiceEngine> enginePtr = engine_;
    // The port that comes back is the one CreateLocalSdp puts into the audio line, so the
    // transport must be bound before any SDP is made. The two callbacks capture the transport
    // pointer and an engine reference rather than this object.
    receivePort_ = engine_->InitRecPort(
        [transport](std::uint16_t port) { return transport->SetLocalReceiver(port); },
        [enginePtr] { return enginePtr->GetLastError(); });
    BLOG_DEBUG_UC(kLog, UseCase()) << L"New VoiceChannel. Receiving port: " << receivePort_ << L" Session ID: "
                                   << sessionId_;
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so everything acquired
    // is released here, transport before channels as in the destructor. The transport is still
    // null if a CreateChannel call failed.
    if (transport_) transport_->Destroy();
    transport_.reset();
    DeleteChannels();
    s_channelCount = countBefore;
    throw;
  }
  ++s_nextSessionId;
}

VoiceChannel::~VoiceChannel() {
  --s_channelCount;
  BLOG_DEBUG_UC(kLog, UseCase()) << L"Delete VoiceChannel." << L" CallID: " << callId_ << L"Nb channel: "
                                 << s_channelCount;
  // Each stop gets its own guard, so a library failure in one is logged and the later ones still
  // run. An exception leaving a destructor would end the program.
  const auto guarded = [this](const wchar_t* text, auto&& step) {
    try {
      step();
    } catch (const RidiZoziveviz& e) {
      BLOG_ERROR_UC(kLog, UseCase()) << text << e.what() << e.Code();
    }
  };
  guarded(L"Caught exception when trying to stop playout: ", [this] {
    if (playing_) {
      playing_ = false;
      Check(base_->StopPlayout(remoteChannel_), "Can't StopPlayout");
    }
  });
  guarded(L"Caught exception when trying to stop sending: ", [this] {
    if (sending_) {
      sending_ = false;
      Check(base_->StopSend(remoteChannel_), "Can't StopSend");
    }
  });
  guarded(L"Caught exception when trying to stop receiving: ", [this] {
    if (listening_) {
      listening_ = false;
      Check(base_->StopReceive(remoteChannel_), "Can't StopListen.");
    }
  });
  guarded(L"Caught exception when trying to stop playing file: ", [this] { StopPlayingFile(); });

  // The SRTP object was built on this host and the remote channel id, so it is disabled while the
  // channel, base_ and engine_ are still there. The channels are deleted after that, and engine_
  // is let go last because Check and DeleteChannels depend on the engine and its interfaces.
  if (srtp_) srtp_->disable();
  if (transport_) transport_->Destroy();
  DeleteChannels();
  callId_.clear();
  stun_.reset();
  transport_.reset();
  base_.reset();
  srtp_.reset();
  engine_.reset();
}

// Copes with a half-built object: an id still at -1 was never created and is skipped. Resetting
// both to -1 makes a second call harmless. Results are not checked, as this runs during cleanup.
void VoiceChannel::DeleteChannels() {
  if (remoteChannel_ != -1) base_->DeleteChannel(remoteChannel_);
  if (localChannel_ != -1) base_->DeleteChannel(localChannel_);
  remoteChannel_ = localChannel_ = -1;
}

// Prefix that ties log lines to a call, for example "10001 - ?" for the first channel until
// SetCallId replaces the question mark.
std::wstring VoiceChannel::UseCase() const { return std::to_wstring(sessionId_) + L" - " + callId_; }

// Only -1 counts as failure; other values pass, which IsPlayingFile relies on for its 0 or 1. The
// error code is read from the engine at once, before another library call can change it.
void VoiceChannel::Check(int result, const char* failure) const {
  if (result == -1) throw RidiZoziveviz(failure, engine_->GetLastError());
}

void VoiceChannel::SetCallId(const std::wstring& callId) {
  callId_ = callId;
  BLOG_DEBUG_UC(kLog, UseCase()) << L"VoiceChannel::SetCallId: LocalChannel ID: " << localChannel_
                                 << L" RemoteChannel ID: " << remoteChannel_ << L" CallID: " << callId_;
  transport_->SetCallId(callId_);
}

// Two independent reasons to insist on SRTP: srtpRequired_ follows the negotiation through
// EnableSrtp and DisableSrtp, srtpMandatory_ follows RequireSrtp. With neither set, clear media is
// allowed and this is false even without an SRTP object.
bool VoiceChannel::MediaRefused() const { return (srtpRequired_ || srtpMandatory_) && !IsSrtpProtecting(); }

void VoiceChannel::StartListen() {
  if (listening_) return;
  // The code is 0 because the refusal is decided here and the library has reported no error.
  if (MediaRefused()) throw RidiZoziveviz("Can't StartListen. SRTP is required and not in force", 0);
  Check(base_->StartReceive(remoteChannel_), "Can't StartListen.");
  // Set only after the library accepted the start, so a start that throws can be tried again. The
  // stops do the reverse and clear the flag first, so a failed stop is not repeated by the
  // destructor.
  listening_ = true;
}

void VoiceChannel::StopListen() {
  if (!listening_) return;
  listening_ = false;
  Check(base_->StopReceive(remoteChannel_), "Can't StopListen.");
}

void VoiceChannel::StartPlayout() {
  if (playing_) return;
  if (MediaRefused()) throw RidiZoziveviz("Can't StartPlayout. SRTP is required and not in force", 0);
  Check(base_->StartPlayout(remoteChannel_), "Can't StartPlayout");
  playing_ = true;
}

void VoiceChannel::StopPlayout() {
  if (!playing_) return;
  playing_ = false;
  Check(base_->StopPlayout(remoteChannel_), "Can't StopPlayout");
}

void VoiceChannel::StartSend() {
  if (sending_) return;
  if (MediaRefused()) throw RidiZoziveviz("Can't StartSend. SRTP is required and not in force", 0);
  // Returns quietly instead of throwing, and sending_ stays false, so SendDTMF also answers false.
  // A later good SetSendDestination lifts the block but does not start sending; StartSend has to
  // be called again.
  if (destinationUnusable_) {
    BLOG_WARNING_UC(kLog, UseCase()) << L"VoiceChannel::StartSend: no usable send destination, not sending";
    return;
  }
  Check(base_->StartSend(remoteChannel_), "Can't StartSend");
  sending_ = true;
}

void VoiceChannel::StopSend() {
  if (!sending_) return;
  sending_ = false;
  Check(base_->StopSend(remoteChannel_), "Can't StopSend");
}

void VoiceChannel::Hold() {
  // A second hold must not take the stopped streams as what to resume.
  if (!held_) {
    wasPlaying_ = playing_;
    wasSending_ = sending_;
  }
  // Marked before the stops, which can throw. If StopPlayout fails, the remembered pair is kept,
  // and another Hold passes over playout, already marked stopped, and goes on to stop sending.
  held_ = true;
  StopPlayout();
  StopSend();
}

void VoiceChannel::Unhold() {
  // Only what a Hold stopped: a stream stopped since for another reason (the
  // call put on hold by SIP) stays stopped.
  if (!held_) return;
  held_ = false;
  // These go through the ordinary starts, so the SRTP and destination rules apply again: resuming
  // can throw if SRTP stopped protecting the channel meanwhile, and sending stays off if the
  // destination became unusable.
  if (wasPlaying_) StartPlayout();
  if (wasSending_) StartSend();
}

void VoiceChannel::SetInputMute(bool mute) {
  Check(engine_->GetVolumeInterface()->SetInputMute(remoteChannel_, mute), "Can't SetInputMute");
}

bool VoiceChannel::SendDTMF(int eventCode, bool outOfBand) {
  if (!sending_) return false;
  Check(engine_->GetDtmfInterface()->SendTelephoneEvent(remoteChannel_, eventCode, outOfBand, 400, 10),
        "Can't SendDTMF");
  return true;
}

unsigned VoiceChannel::GetSpeechOutputLevel() {
  unsigned level = 0;
  Check(engine_->GetVolumeInterface()->GetSpeechOutputLevel(remoteChannel_, level), "GetSpeechOutputLevel");
  return level;
}

VoiceChannel::Connection VoiceChannel::ConnectOnRTPPacket(const Signal<void()>::Slot& slot) {
  return transport_->ConnectOnRTPPacket(slot);
}

void VoiceChannel::SetSendCodec(const webrtc::CodecInst& codec) {
  Check(engine_->GetCodecInterface()->SetSendCodec(remoteChannel_, codec), "Could not SetSendCodec");
}

void VoiceChannel::SetExternalSendCodec(int payloadType, webrtc::AudioEncoder* encoder) {
  Check(engine_->GetCodecInterface()->SetExternalSendCodec(remoteChannel_, payloadType, encoder),
        "Could not SetExternalSendCodec");
}

void VoiceChannel::SetExternalReceiveCodec(int payloadType, webrtc::AudioDecoder* decoder, int sampleRate) {
  Check(engine_->GetCodecInterface()->SetExternalReceiveCodec(remoteChannel_, payloadType, decoder, sampleRate),
        "Could not SetExternalReceiveCodec");
}

void VoiceChannel::SetRecPayloadType(const webrtc::CodecInst& codec) {
  Check(engine_->GetCodecInterface()->SetRecPayloadType(remoteChannel_, codec), "Could not SetRecPayloadType");
}

void VoiceChannel::SetSendCNPayloadType(int payloadType, int frequency) {
  Check(engine_->GetCodecInterface()->SetSendCNPayloadType(remoteChannel_, payloadType,
                                                            static_cast<webrtc::PayloadFrequencies>(frequency)),
        "Can't SetSendCNPayloadType");
}

void VoiceChannel::SetSendTelephoneEventPayloadType(int payloadType, int clockRate) {
  Check(engine_->GetDtmfInterface()->SetSendTelephoneEventPayloadType(
            remoteChannel_, static_cast<unsigned char>(payloadType), clockRate),
        "Can't SetSendTelephoneEventPayloadType");
}

void VoiceChannel::SetRTCPStatus(bool on) {
  Check(engine_->GetRtpRtcpInterface()->SetRTCPStatus(remoteChannel_, on), "Can't SetRTCPStatus");
}

bool VoiceChannel::SetupCodecs(const Medium& local, const Medium& remote, Codec& localCodec, Codec& sendCodec,
                               unsigned short& remotePort) {
  if (remote.port() == 0) return false;
  remotePort = static_cast<unsigned short>(remote.port());

  localCodec = Codec();
  sendCodec = VoiceEngine::FindCommonCodec(remote.codecs(), local.codecs(), &localCodec);
  // Payload type -1 stands for no common codec. Clearing the local codec as well keeps the pair
  // consistent and makes the final return false; the event, comfort-noise and receive types are
  // still applied in that case.
  if (sendCodec.payloadType() == -1) localCodec = Codec();

  // Events share the audio's RTP clock: the peer's entry at the send
  // codec's rate wherever it stands, else its lowest-rate one first given.
  const Codec* event = nullptr;
  // G.722 samples at 16000 Hz, but RFC 3551 fixes its RTP clock at 8000, so its events are looked
  // for at 8000 whatever rate the codec entry carries.
  const unsigned long clock = sendCodec.getName().isEqualNoCase("g722") ? 8000 : sendCodec.getRate();
  for (const Codec& codec : remote.codecs()) {
    if (!codec.getName().isEqualNoCase("telephone-event")) continue;
    if (codec.getRate() == clock) {
      event = &codec;
      break;
    }
    // Fallback while no entry has the wanted clock; the strict comparison keeps the first of equal
    // rates. With a clock of 16000 and entries at 48000 then 8000, the 48000 one is held first and
    // the 8000 one replaces it. With a clock of 48000 the first entry matches and ends the search.
    if (!event || codec.getRate() < event->getRate()) event = &codec;
  }
  if (event && event->payloadType() > 0) SetSendTelephoneEventPayloadType(event->payloadType(), event->getRate());

  for (const Codec& codec : remote.codecs()) {
    // Comfort noise at 8000 Hz has the static payload type 13 in RFC 3551, so just the wider rates
    // need a number from the SDP. There is no break, since the peer may list both.
    if (codec.getName().isEqualNoCase("CN") && (codec.getRate() == 16000 || codec.getRate() == 32000))
      SetSendCNPayloadType(codec.payloadType(), static_cast<int>(codec.getRate()));
  }

  for (const Codec& codec : VoiceEngine::GetCommonCodecs(local.codecs(), remote.codecs())) {
    // Only the dynamic range 96 to 127 has its meaning set by the SDP; lower numbers are left as
    // the library has them.
    if (codec.payloadType() < 96 || codec.payloadType() > 127) continue;
    webrtc::CodecInst inst{};
    if (!engine_->GetCodecInst(codec, inst)) continue;
    // GetCodecInst supplies the library's description of the codec; the negotiated number must
    // replace its payload type, or incoming packets with that number would not be matched to this
    // codec.
    inst.pltype = codec.payloadType();
    SetRecPayloadType(inst);
  }
  return localCodec.payloadType() != -1;
}

bool VoiceChannel::SetSendDestination(unsigned short port, const std::string& ip) {
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(ip, error);
  // Only a text that parses is judged here. Anything else goes on to the transport, and a -1 from
  // there throws before the flag or the STUN sender has changed.
  if (!error && IsUnusableDestination(address, localIsLoopback_)) {
    BLOG_WARNING_UC(kLog, UseCase()) << L"VoiceChannel::SetSendDestination: " << ip.c_str()
                                     << L" does not reach the peer; not sending";
    // Set before StopSend, which can throw, so that StartSend refuses from here on in either case.
    destinationUnusable_ = true;
    stun_.reset();
    StopSend();
    return false;
  }
  Check(transport_->SetSendDestination(ip.c_str(), port), "Could not SetSendDestination");
  destinationUnusable_ = false;
  // Made anew for each accepted destination, replacing the sender of the previous one. The
  // transport must have the new address first, because the sender transmits through it as soon as
  // it starts.
  stun_ = std::make_unique<STUNPacketSender>(transport_, STUNPacketSender::kDefaultIntervalMs, timers_);
  stun_->Start();
  return true;
}

bool VoiceChannel::EnableSrtp(const SRTPCrypto& suite, const std::string& localKey, const std::string& remoteKey) {
  // A renegotiation that repeats both keys must not disturb the running SRTP state. Empty keys do
  // not count as a match, so an object without keys is replaced.
  if (srtp_ && !srtp_->LocalKey().empty() && !srtp_->RemoteKey().empty() && srtp_->LocalKey() == localKey &&
      srtp_->RemoteKey() == remoteKey) {
    BLOG_TRACE_UC(brisol::log_channel::engine, UseCase()) << L"we have an encryptor already, not creating a new one";
  } else {
    // The old object is disabled before its successor is enabled, since both work on the same
    // remote channel. The success of enable is not read here; IsSrtpProtecting below decides.
    if (srtp_) srtp_->disable();
    srtp_ = std::make_unique<ExternalSrtp>(*this, remoteChannel_);
    srtp_->enable(suite, localKey, remoteKey);
  }
  // Set before the outcome is known: if SRTP is not in force, the starts must refuse from now on,
  // and that must hold even if one of the stops below throws.
  srtpRequired_ = true;
  if (IsSrtpProtecting()) return true;
  BLOG_ERROR_UC(brisol::log_channel::srtp, UseCase())
      << L"VoiceChannel::EnableSrtp: SRTP with " << suite.name.c_str() << L" is not in force; media stopped";
  StopSend();
  StopPlayout();
  return false;
}

void VoiceChannel::DisableSrtp() {
  if (srtp_) srtp_->disable();
  srtpRequired_ = false;
}

bool VoiceChannel::IsSrtpProtecting() const { return srtp_ && srtp_->IsProtecting(); }

void VoiceChannel::RequireSrtp(bool required) { srtpMandatory_ = required; }

void VoiceChannel::RegisterExternalEncryption(webrtc::Encryption& encryption) {
  Check(engine_->GetEncryptionInterface()->RegisterExternalEncryption(remoteChannel_, encryption),
        "Can't RegisterExternalEncryption");
}

void VoiceChannel::DeRegisterExternalEncryption() {
  Check(engine_->GetEncryptionInterface()->DeRegisterExternalEncryption(remoteChannel_),
        "Can't DeRegisterExternalEncryption");
}

resip::SdpContents VoiceChannel::CreateLocalSdp(PreferedRTPEncryptionLevel level, RtpDirection direction,
                                                const resip::SdpContents* remote) {
  using resip::SdpContents;
  const SdpContents::AddrType addrType = ipv6_ ? SdpContents::IP6 : SdpContents::IP4;
  SdpContents sdp;
  SdpContents::Session& session = sdp.session();
  session.version() = 0;
  session.name() = "Brisol Halvex";
  session.origin() = SdpContents::Session::Origin("BrisolHalvex", static_cast<std::uint64_t>(sessionId_),
                                                  static_cast<std::uint64_t>(resip::Random::getRandom()),
                                                  addrType, resip::Data(localAddress_));
  session.addTime(0, 0);
  session.connection() = SdpContents::Session::Connection(addrType, resip::Data(localAddress_), 0);

  // An answer takes the offer's profile for the stream it answers (RFC 3264):
  // RTP/SAVP is answered RTP/SAVP, with our key, or not at all.
  const SdpContents::Session::Medium* answered = remote ? PlayedAudioStream(remote) : nullptr;
  // An offer's known profile wins over our own level: RTP/SAVP is answered RTP/SAVP even at
  // Prefer. In our own offer only Mandatory gives RTP/SAVP; Prefer offers RTP/AVP with crypto
  // lines added, so a peer without SRTP can still accept.
  const resip::Data protocol = answered && ProfileOf(*answered) != RtpProfile::Other ? answered->protocol()
                               : level == Mandatory                                  ? resip::Data("RTP/SAVP")
                                                                                     : resip::Data("RTP/AVP");
  SdpContents::Session::Medium audio("audio", static_cast<unsigned long>(receivePort_), 1, protocol);
  if (level == Prefer || level == Mandatory) {
    // Writes an SDES line as in RFC 4568: tag, suite name, then the base64 of key followed by
    // salt. A 16-byte key and a 14-byte salt make 30 bytes and so 40 characters. The key is not
    // stored in the channel; the returned SDP is where the caller finds the local key to pass to
    // EnableSrtp.
    const auto addCrypto = [&audio](const std::string& tag, const SRTPCrypto& suite) {
      const std::string keyAndSalt =
          brisol::MakeKeyMaterial(static_cast<std::size_t>(suite.keyLength), static_cast<std::size_t>(suite.saltLength))
              .second;
      const resip::Data inlineKey = resip::Data(keyAndSalt).base64encode();
      audio.addAttribute("crypto", resip::Data(tag + " " + suite.name + " inline:" + inlineKey.str()));
    };
    // An offer lists every suite of the engine, tagged from 1 in the engine's order. An answer
    // names one suite and must repeat the tag the offer gave it, so that the peer knows which line
    // was accepted.
    if (!remote) {
      int tag = 1;
      for (const SRTPCrypto& suite : engine_->GetCryptoSuites()) addCrypto(std::to_string(tag++), suite);
    } else if (answered) {
      SRTPCrypto suite;
      if (engine_->FindCryptoSuite(*answered, suite)) addCrypto(GetCryptoTag(suite, *answered), suite);
    }
  }
  if (!remote) {
    session.addMedium(audio);
  } else {
    // One stream for each of the offer's, in its order: ours for the audio
    // stream it plays, the others (video, a further audio stream) rejected
    // with port 0.
    bool placed = false;
    for (const auto& theirs : remote->session().media()) {
      // If no played stream was found, the first audio stream takes our answer instead. For an
      // offer of audio, video, audio with the first one played, the result is our audio, then
      // video and audio with port 0.
      if (&theirs == answered || (!answered && !placed && theirs.name() == "audio")) {
        session.addMedium(audio);
        placed = true;
        continue;
      }
      SdpContents::Session::Medium rejected(theirs);
      rejected.setPort(0);
      session.addMedium(rejected);
    }
    if (!placed) session.addMedium(audio);
  }
  SdpContents completed = engine_->GenerateNewSdpFromLocalSdp(sdp, remote);
  // Applied to the completed SDP, since that is the object returned.
  SetAudioDirection(completed, direction, remote);
  return completed;
}

// Uses the FilePlayback defaults, so the file loops until StopPlayingFile. Unlike PlayFileOnce it
// gives way to a file already playing and then does nothing.
void VoiceChannel::PlayFileLocally(const std::wstring& fileName) {
  FilePlayback playback;
  playback.fileName = fileName;
  StartPlayingFileLocally(playback);
}

void VoiceChannel::PlayFileOnce(const std::wstring& fileName) {
  // Needed because StartPlayingFileLocally returns without a word while a file is playing, which
  // would drop the new one.
  StopPlayingFile();
  FilePlayback playback;
  playback.fileName = fileName;
  playback.loop = false;
  StartPlayingFileLocally(playback);
}

void VoiceChannel::StartPlayingFileLocally(const FilePlayback& playback) {
  if (IsPlayingFile()) return;
  // The local channel needs its own playout for the file to be heard. The playing_ flag is left
  // alone, as it describes the remote channel, so Hold and the SRTP rules do not touch file
  // playback.
  Check(base_->StartPlayout(localChannel_), "Can't StartPlayout");
  const std::string utf8 = brisol::WideToUtf8(playback.fileName);
  Check(engine_->GetFileInterface()->StartPlayingFileLocally(localChannel_, utf8.c_str(), playback.loop,
                                                              static_cast<webrtc::FileFormats>(playback.fileFormat),
                                                              playback.volumeScaling, 0, 0),
        "Can't StartPlayingFileLocally");
}

void VoiceChannel::StopPlayingFile() {
  if (!IsPlayingFile()) return;
  Check(engine_->GetFileInterface()->StopPlayingFileLocally(localChannel_), "Can't StopPlayingFile");
  Check(base_->StopPlayout(localChannel_), "Can't StopPlayout");
}

// The library answers 1, 0 or -1. The -1 throws, so callers that test this first, such as
// StopPlayingFile, can throw before doing anything.
bool VoiceChannel::IsPlayingFile() {
  const int playing = engine_->GetFileInterface()->IsPlayingFileLocally(localChannel_);
  Check(playing, "Can't IsPlayingFile");
  return playing != 0;
}

bool VoiceChannel::GetRTCPStatistics(std::uint16_t& fractionLost, unsigned& cumulativeLost, unsigned& extendedMax,
                                     unsigned& jitterSamples, int& rttMs) {
  webrtc::CallStatistics stats;
  if (engine_->GetRtpRtcpInterface()->GetRTCPStatistics(remoteChannel_, stats) == -1) {
    BLOG_WARNING(brisol::log_channel::rtcp_statistics)
        << L"VoiceChannel::GetRTCPStatistics, GetRTCPStatistics returned an error: " << engine_->GetLastError();
    // The library's structure is not initialised here, so on failure the outputs are zeroed rather
    // than copied from it.
    fractionLost = 0;
    cumulativeLost = extendedMax = jitterSamples = 0;
    rttMs = 0;
    return false;
  }
  fractionLost = stats.fractionLost;
  cumulativeLost = stats.cumulativeLost;
  extendedMax = stats.extendedMax;
  jitterSamples = stats.jitterSamples;
  rttMs = stats.rttMs;
  return true;
}

unsigned VoiceChannel::GetRTPPacketsSent() {
  webrtc::CallStatistics stats;
  if (engine_->GetRtpRtcpInterface()->GetRTCPStatistics(remoteChannel_, stats) == -1) return 0;
  return static_cast<unsigned>(stats.packetsSent);
}

bool VoiceChannel::GetRemoteRTCPData(unsigned& ntpHigh, unsigned& ntpLow, unsigned& timestamp,
                                     unsigned& playoutTimestamp, unsigned* jitter, std::uint16_t* fractionLost) {
  // The caller may pass null for the fraction lost, so the library writes to a local variable and
  // the value is copied out only when wanted.
  unsigned short lost = 0;
  if (engine_->GetRtpRtcpInterface()->GetRemoteRTCPData(remoteChannel_, ntpHigh, ntpLow, timestamp,
                                                        playoutTimestamp, jitter, &lost) == -1) {
    BLOG_TRACE(brisol::log_channel::rtcp_statistics)
        << L"VoiceChannel::GetRemoteRTCPData, GetRemoteRTCPData returned an error: " << engine_->GetLastError();
    return false;
  }
  if (fractionLost) *fractionLost = lost;
  return true;
}

// One bad term can pull the mean down beyond its quarter, since terms may be negative. Fraction
// lost 64 and jitter 700 locally with a perfect remote side give (90 + 75 + 100 + 100) / 4 =
// 91.25; a jitter of 14000 alone counts -100 and gives 50.
double VoiceChannel::QualityScore(unsigned localFractionLost, unsigned localJitter, unsigned remoteFractionLost,
                                  unsigned remoteJitter) {
  const double score = (JitterQuality(localJitter) + LossQuality(localFractionLost) +
                        LossQuality(remoteFractionLost) + JitterQuality(remoteJitter)) *
                       0.25;
  return score < 0 ? 0 : score;
}

int VoiceChannel::GetPerceivedQuality() {
  std::uint16_t fractionLost = 0;
  unsigned cumulativeLost = 0, extendedMax = 0, jitterSamples = 0;
  int rtt = 0;
  if (!GetRTCPStatistics(fractionLost, cumulativeLost, extendedMax, jitterSamples, rtt)) return 0;
  const double localLossQuality = LossQuality(fractionLost);
  const double localJitterQuality = JitterQuality(jitterSamples);

  unsigned ntpHigh = 0, ntpLow = 0, timestamp = 0, playout = 0, remoteJitter = 0;
  std::uint16_t remoteLost = 0;
  const bool haveRemote = GetRemoteRTCPData(ntpHigh, ntpLow, timestamp, playout, &remoteJitter, &remoteLost);
  double result = 0;
  double remoteLossQuality = 0, remoteJitterQuality = 0;
  // Without a remote report the result stays 0, but the local figures are still logged. A return
  // of 0 can therefore mean no data as well as a very poor call.
  if (haveRemote) {
    remoteLossQuality = LossQuality(remoteLost);
    remoteJitterQuality = JitterQuality(remoteJitter);
    result = QualityScore(fractionLost, jitterSamples, remoteLost, remoteJitter);
  }

  std::wostringstream report;
  const std::wstring rule(41, L'-');
  report << L"\n" << rule << L"\n" << L"RTP/RTCP Statistics:\n"
         << L"  Local: fractionLost: " << fractionLost << L", cumulativeLost: " << cumulativeLost
         << L", extendedMax: " << extendedMax << L", jitterSamples: " << jitterSamples << L", RTT: " << rtt << L"\n";
  if (haveRemote) {
    report << L"  Remote: NTP_high: " << ntpHigh << L", NTP_low: " << ntpLow << L", timeStamp: " << timestamp
           << L", playoutTimeStamp: " << playout << L", jitter: " << remoteJitter << L", fractionLost: "
           << remoteLost << L"\n\n"
           << L"Calculated statistics:\n"
           << L"  Local: localLossQuality: " << localLossQuality << L", localJitterQuality: " << localJitterQuality
           << L"\n"
           << L"  Remote: remoteLossQuality: " << remoteLossQuality << L", remoteJitterQuality: "
           << remoteJitterQuality << L"\n"
           << L"  Perceived quality: " << static_cast<unsigned>(result) << L"\n";
  }
  report << rule;
  BLOG_TRACE(brisol::log_channel::rtcp_statistics) << report.str();
  // The fraction is cut off, not rounded: 91.25 becomes 91. A local fraction lost of just 1 gives
  // 99.9 and so 99, which means 100 needs all four figures at zero.
  return static_cast<int>(result);
}

}  // namespace mdl
