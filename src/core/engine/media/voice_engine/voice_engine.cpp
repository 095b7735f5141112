/*
 * Wraps one instance of the media library for calls: it settles the RTP port range, the codecs and
 * the SRTP suites, starts the library, and answers SDP questions from those tables. The
 * constructor reads the remote configuration and copies the library's codec list before Initialise
 * starts audio, so codec and SDP work needs no running audio. GetSupportedCodecs is the base of
 * negotiation; GenerateNewSdpFromLocalSdp and IsMediaPossible both match the peer's media against
 * it. Engines in one process share the receive-port counter and a counted trace callback. Library
 * failures mostly surface as RidiZoziveviz carrying the library's last error, while a few are only
 * logged.
 */
#include "engine/media/voice_engine/voice_engine.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sstream>

#include "brisolutils/engine_assert.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/media/sdp_streams.h"
#include "engine/media/voice_engine/gips_trace.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "platform/mixer_exception.h"
#include "platform/stream_properties.h"
#include "platform/voice_environment.h"
#include "sonvex/amr_codec.h"
#include "sonvex/engine_control.h"
#include "sonvex/g729_codec.h"
#include "sonvex/pulse_device_layer.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_dtmf.h"
#include "sonvex/voe_hardware.h"
#include "sonvex/voe_volume_control.h"

namespace mdl {

namespace {

// The payload types we offer, best first; a codec of any other type is
// never offered.
const int kKnownPayloadTypes[] = {111, 103, 104, 102, 9, 115, 114, 0, 8, 18, 106, 105, 13, 110, 112, 113, 126};

// Where the next receive-port search starts: shared by every engine of the
// process, so a new engine does not hand out the ports of calls still ending.
std::uint16_t s_nextReceivePort = 0;

// One trace callback for the process; registered while an initialised
// engine lives.
GipsTrace s_trace;
std::mutex s_traceMutex;
int s_traceUsers = 0;

const char* const kAmrFmtp = "mode-change-capability=2; max-red=0";
// We send one channel and decode the peer's in-band FEC (RFC 7587).
const char* const kOpusFmtp = "useinbandfec=1";

bool IsNamed(const resip::Data& name, const char* text) { return resip::isEqualNoCase(name.view(), text); }

// These entries travel in the codec list but cannot carry a call's speech, so the callers use this
// to keep them from counting as a voice codec.
bool IsDtmfOrComfortNoise(const resip::Data& name) {
  return IsNamed(name, "telephone-event") || IsNamed(name, "CN");
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

[[noreturn]] void Throw(const char* what, int code) { throw RidiZoziveviz(what, code); }

void RegisterTrace() {
  // The count and the library's callback change under one lock; otherwise one engine's
  // registration could interleave with another's removal and leave a live engine without trace.
  std::lock_guard<std::mutex> lock(s_traceMutex);
  if (s_traceUsers++ == 0) {
    sonvex::Sonvex::SetVoiceEngineTraceFilter(0xFFFF);
    sonvex::Sonvex::SetVoiceEngineTraceCallback(&s_trace);
  }
}

void UnregisterTrace() {
  std::lock_guard<std::mutex> lock(s_traceMutex);
  // Only the last user removes the callback. Each call must pair with one RegisterTrace, which
  // traceRegistered_ keeps track of.
  if (--s_traceUsers == 0) sonvex::Sonvex::SetVoiceEngineTraceCallback(nullptr);
}

}  // namespace

void VoiceEngine::LibraryDeleter::operator()(webrtc::VoiceEngine* instance) const {
  sonvex::Sonvex::DeleteVoiceEngine(instance);
}

VoiceEngine::VoiceEngine(ISettingsManager* settings, const IRemoteSettings* remote, const VoiceEngineOptions& options) {
  voiceEnvironment_ = options.voiceEnvironment ? options.voiceEnvironment() : wave::VoiceEnvironment::Create();
  EngineAssertMsg(voiceEnvironment_ != nullptr, "VoiceEngine: no voice environment");

  // With no remote configuration allowedCodecs_ stays empty, so GetSupportedCodecs returns an
  // empty list, and the port range keeps its default members.
  if (remote) {
    for (const auto& codec : remote->GetCodecs()) allowedCodecs_.insert(codec);
    rtpStartPort_ = remote->GetRtpStartPort(kDefaultRtpStartPort);
    rtpStopPort_ = remote->GetRtpStopPort(kDefaultRtpStopPort);
  }
  if (rtpStartPort_ < 100) rtpStartPort_ = kDefaultRtpStartPort;
  // A range that ends past the last UDP port would make the search hand out
  // ports that do not exist (the counter is 16 bits wide).
  if (rtpStartPort_ > 65534) rtpStartPort_ = kDefaultRtpStartPort;
  // A stop below the start is replaced by the default stop, keeping the configured start: 50000 to
  // 40000 becomes 50000 to 60000.
  if (rtpStopPort_ < rtpStartPort_) rtpStopPort_ = kDefaultRtpStopPort;
  rtpStopPort_ = std::min(rtpStopPort_, 65535);
  // The range can still be empty here, and then both ends go back to the defaults. Configured
  // 62000 to 61000 first becomes 62000 to 60000 and then 49152 to 60000; equal ends such as 50000
  // to 50000 land here too.
  if (rtpStopPort_ <= rtpStartPort_) {
    rtpStartPort_ = kDefaultRtpStartPort;
    rtpStopPort_ = kDefaultRtpStopPort;
  }
  // Zero means that no engine has set the counter yet. Later engines leave it alone even if their
  // range differs; InitRecPort copes with a counter outside its range.
  if (s_nextReceivePort == 0) s_nextReceivePort = static_cast<std::uint16_t>(rtpStartPort_);

  instance_.reset(sonvex::Sonvex::CreateVoiceEngine());
  if (!instance_) Throw("Can't GIPSVoiceEngine::Create", 0);

  // Members are destroyed in reverse order of declaration, so these interface pointers are
  // released before instance_ deletes the library object. Keep instance_ declared ahead of them.
  base_ = sonvex::Sonvex::GetVoEBase(instance_.get());
  volume_ = sonvex::Sonvex::GetVoEVolumeControl(instance_.get());
  encryption_ = sonvex::Sonvex::GetVoEEncryption(instance_.get());
  file_ = sonvex::Sonvex::GetVoEFile(instance_.get());
  rtpRtcp_ = sonvex::Sonvex::GetVoERTP_RTCP(instance_.get());
  network_ = sonvex::Sonvex::GetVoENetwork(instance_.get());
  dtmf_ = sonvex::Sonvex::GetVoEDtmf(instance_.get());
  codec_ = sonvex::Sonvex::GetVoECodec(instance_.get());
  audioProcessing_ = sonvex::Sonvex::GetVoEAudioProcessing(instance_.get());
  hardware_ = sonvex::Sonvex::GetVoEHardware(instance_.get());
  control_ = sonvex::Sonvex::GetEngineControl(instance_.get());

  // The codec list is copied once; GetSupportedCodecs and GetCodecInst read this copy and do not
  // ask the library again.
  const int count = codec_->NumOfCodecs();
  for (int i = 0; i < count; ++i) {
    webrtc::CodecInst inst{};
    if (codec_->GetCodec(i, inst) != 0) Throw("Can't GetCodec", GetLastError());
    engineCodecs_.push_back(inst);
  }

  int rank = 0;
  // Turns the position in the list into a rank, lower being better: type 111 gets 0, type 9 gets 4
  // and type 0 gets 7. The map also serves as the filter for types that may be offered.
  for (int type : kKnownPayloadTypes) codecPriorities_[type] = rank++;

  char version[1024] = {};
  if (base_->GetVersion(version) == 0) {
    BLOG_INFO(brisol::log_channel::voiceengine) << L"VoiceEngine version: " << brisol::Widen(version);
  }

  // The order is our preference as GetCryptoSuites reports it. The last field is a second spelling
  // of the suite name that FindCryptoSuite accepts as well; it is empty where there is none.
  cryptoSuites_ = {
      {"AEAD_AES_128_GCM", SRTPCrypto::kAuthNone, 0, 16, 4, 16, 12, SRTPCrypto::kConfidentialityAndAuthentication, ""},
      {"AES_CM_128_HMAC_SHA1_80", SRTPCrypto::kAuthHmacSha1, 20, 10, 1, 16, 14,
       SRTPCrypto::kConfidentialityAndAuthentication, ""},
      {"AES_CM_192_HMAC_SHA1_80", SRTPCrypto::kAuthHmacSha1, 20, 10, 2, 24, 14,
       SRTPCrypto::kConfidentialityAndAuthentication, "AES_192_CM_HMAC_SHA1_80"},
      {"AEAD_AES_256_GCM", SRTPCrypto::kAuthNone, 0, 16, 5, 32, 12, SRTPCrypto::kConfidentialityAndAuthentication, ""},
      {"AES_CM_256_HMAC_SHA1_80", SRTPCrypto::kAuthHmacSha1, 20, 10, 3, 32, 14,
       SRTPCrypto::kConfidentialityAndAuthentication, "AES_256_CM_HMAC_SHA1_80"},
  };

  // In this mode initialised_ and traceRegistered_ stay false, so the destructor neither
  // terminates nor unregisters, while the codec, SDP and suite methods have all their tables.
  if (settings && settings->GetInt(L"/general/test-mode-no-gips-init", 0) != 0) return;

  try {
    Initialise(settings, options);
  } catch (...) {
    // No destructor runs for an engine that was never made.
    if (initialised_) base_->Terminate();
    if (traceRegistered_) UnregisterTrace();
    // The members built so far, instance_ among them, are still destroyed by the language as the
    // exception leaves the constructor.
    throw;
  }
}

void VoiceEngine::Initialise(ISettingsManager* settings, const VoiceEngineOptions& options) {
  RegisterTrace();
  // Set directly after registering, so that a throw from any later step still gives back this
  // engine's share of the trace count.
  traceRegistered_ = true;

  // The library's devices are the sound server's on Linux.
  if (hardware_->SetAudioDeviceLayer(webrtc::kAudioLinuxPulse) != 0) {
    // Not fatal: the device layer is still installed below, and Init decides whether the engine
    // can run.
    BLOG_ERROR(brisol::log_channel::voiceengine)
        << L"VoiceEngine::Failed to set audio layer in GIPSVE: " << static_cast<int>(webrtc::kAudioLinuxPulse);
  }
  if (options.deviceLayer) {
    control_->SetDeviceLayer(options.deviceLayer);
  } else {
    const auto properties = audio::StreamPropertiesFor(audio::StreamUse::Call);
    control_->SetDeviceLayer(std::make_shared<sonvex::PulseDeviceLayer>(
        nullptr, sonvex::PulseDeviceLayer::Properties(properties.begin(), properties.end())));
  }
  // The device layer and the clock are chosen before Init, which starts the library.
  if (options.virtualClock) control_->UseVirtualClock();

  if (base_->Init(nullptr, nullptr) != 0) Throw("Can't Init", GetLastError());
  // Set only once Init has succeeded, so Terminate is called only for a library that was started.
  // The processing calls below can still throw, and then the constructor's handler terminates it.
  initialised_ = true;

  dtmf_->SetDtmfFeedbackStatus(true, false);

  // Null settings give false here, which turns echo cancellation, noise suppression and gain
  // control off. With settings present, full processing is the default and any non-zero value of
  // the key turns it off.
  const bool fullProcessing = settings && settings->GetInt(L"/general/test-mode-gips-minimum-cpu", 0) == 0;
  // Gain control needs full processing as well as its own setting. The && also keeps a null
  // settings pointer from being read.
  const bool gainControl = fullProcessing && settings->GetInt(L"/general/automatic-mic-gain", 1) == 1;
  if (audioProcessing_->SetEcStatus(fullProcessing, webrtc::kEcAec) != 0) Throw("Can't SetECStatus", GetLastError());
  if (audioProcessing_->SetNsStatus(fullProcessing) != 0) Throw("Can't SetNSStatus", GetLastError());
  if (audioProcessing_->SetAgcStatus(gainControl) != 0) Throw("Can't SetAGCStatus", GetLastError());
}

VoiceEngine::~VoiceEngine() {
  BLOG_TRACE(brisol::log_channel::voiceengine) << L"VoiceEngine::Terminate, Terminating voice engine";
  // Terminate runs while the trace callback is still registered, so its trace output is not lost.
  // The result is kept and a failure only logged, since a destructor must not throw.
  const bool terminated = !initialised_ || base_->Terminate() == 0;
  if (traceRegistered_) UnregisterTrace();
  if (!terminated) {
    BLOG_ERROR(brisol::log_channel::voiceengine) << L"Can't call Terminate: " << GetLastError();
  }
}

// Gives 0 when the base interface was never obtained, so it can be used for error reports at any
// stage of construction.
int VoiceEngine::GetLastError() const { return base_ ? base_->LastError() : 0; }

std::uint16_t VoiceEngine::NextReceivePort() { return s_nextReceivePort; }

// --- codecs -----------------------------------------------------------------

VoiceEngine::SdpCodecs VoiceEngine::GetSupportedCodecs() const {
  SdpCodecs codecs;
  // The allowed set holds lower-case names, so the library's spelling is lowered before the
  // lookup. The rate must match too: a codec allowed at 8000 is not thereby allowed at 16000.
  auto allowed = [this](const char* name, int rate) {
    return allowedCodecs_.count(AllowedCodec(brisol::Widen(Lower(name)), rate)) != 0;
  };
  for (const auto& inst : engineCodecs_) {
    // The check uses the library's own rate, before G.722 is given its announced 8000, so the
    // server's list has to name G.722 at the library's rate.
    if (!allowed(inst.plname, inst.plfreq)) continue;
    const bool g722 = resip::isEqualNoCase(inst.plname, "g722");
    // G.722 is announced at 8000 Hz for the sake of old peers (RFC 3551).
    SdpCodec codec(resip::Data(inst.plname), inst.pltype, static_cast<unsigned long>(g722 ? 8000 : inst.plfreq));
    // The channel count is written only above one, as in "opus/48000/2"; SDP takes a missing count
    // as one channel.
    if (inst.channels > 1) codec.encodingParameters() = resip::Data(std::to_string(inst.channels));
    if (IsNamed(codec.getName(), "opus")) codec.parameters() = kOpusFmtp;
    codecs.push_back(codec);
  }
  // AMR, AMR-WB and G.729 are added here by hand, apart from the library's list. Their payload
  // types must also be in kKnownPayloadTypes or the filter below drops them.
  if (allowed("amr", 8000)) {
    SdpCodec amr("AMR", 114, 8000);
    amr.parameters() = kAmrFmtp;
    codecs.push_back(amr);
  }
  // Only what the library can encode too: its AMR-WB has no encoder.
  if (allowed("amr-wb", 16000) && sonvex::AmrWbCodecFactory::createInstance(115, kAmrFmtp)) {
    SdpCodec amrWb("AMR-WB", 115, 16000);
    amrWb.parameters() = kAmrFmtp;
    codecs.push_back(amrWb);
  }
  if (allowed("g729", 8000)) {
    const auto& inst = sonvex::G729Codec::g729CodecInst;
    SdpCodec g729(resip::Data(inst.plname), inst.pltype, static_cast<unsigned long>(inst.plfreq));
    // The same text that IsCodecFormatSupported demands of the peer, so what we offer and what we
    // accept agree.
    g729.parameters() = "annexb=no";
    codecs.push_back(g729);
  }

  // Has to come before the sort, whose comparison uses at() and would throw for a payload type
  // without a rank.
  codecs.remove_if([this](const SdpCodec& c) { return codecPriorities_.count(c.payloadType()) == 0; });

  // If G.711 at 8000 is the only voice codec left, telephone-event at 8000 stays and
  // telephone-event at 16000 or 48000 goes. G.722 counts as 8000, its announced rate. Without any
  // voice codec the list ends up empty.
  std::set<unsigned long> voiceRates;
  for (const auto& c : codecs) {
    if (!IsDtmfOrComfortNoise(c.getName())) voiceRates.insert(c.getRate());
  }
  codecs.remove_if([&](const SdpCodec& c) { return voiceRates.count(c.getRate()) == 0; });

  // std::list::sort is stable, so entries with the same payload type keep the order in which they
  // were added.
  codecs.sort([this](const SdpCodec& a, const SdpCodec& b) {
    return codecPriorities_.at(a.payloadType()) < codecPriorities_.at(b.payloadType());
  });
  return codecs;
}

VoiceEngine::SdpCodecs VoiceEngine::GetSupportedVoiceCodecs() const {
  SdpCodecs codecs = GetSupportedCodecs();
  codecs.remove_if([](const SdpCodec& c) { return IsDtmfOrComfortNoise(c.getName()); });
  return codecs;
}

bool VoiceEngine::IsCodecFormatSupported(const SdpCodec& remote) {
  const std::string fmtp = remote.parameters().str();
  if (IsNamed(remote.getName(), "amr")) return sonvex::AmrCodec::isFormatSupported(fmtp);
  if (IsNamed(remote.getName(), "amr-wb")) return sonvex::AmrWbCodec::isFormatSupported(fmtp);
  // The parameters must be exactly this text; a G.729 entry with no parameters is refused.
  if (IsNamed(remote.getName(), "g729")) return fmtp == "annexb=no";
  return true;
}

bool VoiceEngine::CodecsMatch(const SdpCodec& local, const SdpCodec& remote) {
  // Opus is matched by name alone, because each side's parameters describe its own wishes and may
  // differ without harm.
  if (local.getName() == "opus" && remote.getName() == "opus") return true;
  // Only the remote side's format is examined, so the argument order matters.
  return local == remote && IsCodecFormatSupported(remote);
}

VoiceEngine::SdpCodec VoiceEngine::FindCommonCodec(const SdpCodecs& remote, const SdpCodecs& local,
                                                   SdpCodec* localOut) {
  // The remote list is the outer loop, so the peer's preference wins: remote 8, 0 against local 0,
  // 8 gives 8.
  for (const auto& r : remote) {
    for (const auto& l : local) {
      // Skipped here so that a caller may pass the full list of GetSupportedCodecs without
      // telephone-event passing for a common codec.
      if (IsDtmfOrComfortNoise(l.getName())) continue;
      if (CodecsMatch(l, r)) {
        if (localOut) *localOut = l;
        return r;
      }
    }
  }
  // Overwrites whatever the caller had in localOut, so an old codec is not mistaken for a match.
  if (localOut) *localOut = SdpCodec();
  return SdpCodec();
}

namespace {

// Every matching pair of an `a` entry and a `b` entry, in `b`'s order: the `a`
// side of each pair, or the `b` side.
VoiceEngine::SdpCodecs MatchingPairs(const VoiceEngine::SdpCodecs& a, const VoiceEngine::SdpCodecs& b, bool takeA) {
  // Duplicates are kept: an entry of `b` that matches two entries of `a` appears twice.
  VoiceEngine::SdpCodecs out;
  for (const auto& entry : b) {
    for (const auto& local : a) {
      if (VoiceEngine::CodecsMatch(local, entry)) out.push_back(takeA ? local : entry);
    }
  }
  return out;
}

}  // namespace

VoiceEngine::SdpCodecs VoiceEngine::GetCommonCodecs(const SdpCodecs& a, const SdpCodecs& b) {
  return MatchingPairs(a, b, true);
}

VoiceEngine::SdpCodecs VoiceEngine::SelectMatchingCodecs(const SdpCodecs& a, const SdpCodecs& b) {
  return MatchingPairs(a, b, false);
}

// On false `out` is left untouched, so callers must check the result before using it.
bool VoiceEngine::GetCodecInst(const SdpCodec& codec, webrtc::CodecInst& out) const {
  const bool g722 = IsNamed(codec.getName(), "g722");
  for (const auto& inst : engineCodecs_) {
    if (!resip::isEqualNoCase(inst.plname, codec.getName().view())) continue;
    // G.722 is announced at 8000, which may differ from the library's rate, so that one value is
    // accepted for it; other codecs need equal rates.
    if (static_cast<unsigned long>(inst.plfreq) != codec.getRate() && !(g722 && codec.getRate() == 8000)) continue;
    out = inst;
    // The number agreed in the SDP replaces the library's default: if the peer calls a codec 96,
    // packets must carry 96.
    out.pltype = codec.payloadType();
    return true;
  }
  return false;
}

// --- SDP --------------------------------------------------------------------

resip::SdpContents VoiceEngine::GenerateNewSdpFromLocalSdp(resip::SdpContents local,
                                                           const resip::SdpContents* remote) const {
  BLOG_DEBUG(brisol::log_channel::voiceengine) << L"VoiceEngine::GenerateNewSdpFromLocalSdp";
  const SdpCodecs supported = GetSupportedCodecs();
  // Our audio answers the remote stream the call plays; without one (every
  // remote audio stream rejected) the last remote audio stream.
  const SdpMedium* answered = PlayedAudioStream(remote);
  if (remote && !answered) {
    for (const auto& theirs : remote->session().media())
      if (theirs.name() == "audio") answered = &theirs;
  }
  for (auto& medium : local.session().media()) {
    // Port 0 marks a medium as refused or unused in SDP; the entry stays so that the media lines
    // keep their number and order.
    if (medium.name() != "audio") {
      medium.setPort(0);
      continue;
    }
    // A stream of the offer that an answer rejects stays as it was.
    if (medium.port() == 0 && remote) continue;
    // Three cases: with a remote audio stream the codecs are the common ones, with no remote SDP
    // they are our whole list, and with a remote SDP that has no audio at all they are left as
    // they came in.
    if (answered) {
      medium.clearCodecs();
      // SelectMatchingCodecs returns the peer's entries, so an answer keeps the payload types and
      // order of the offer. Each codec is a copy, which lets the Opus parameters be replaced.
      for (auto codec : SelectMatchingCodecs(supported, answered->codecs())) {
        // The offer's parameters of Opus say how the offerer wants to
        // receive ("stereo=1") and sends; ours say how we do.
        if (IsNamed(codec.getName(), "opus")) codec.parameters() = kOpusFmtp;
        medium.addCodec(codec);
      }
    } else if (!remote) {
      medium.clearCodecs();
      for (const auto& codec : supported) medium.addCodec(codec);
    }
    // Removing the old value first leaves a single ptime, whatever the local SDP held.
    medium.clearAttribute("ptime");
    medium.addAttribute("ptime", "20");
  }
  return local;
}

bool VoiceEngine::IsMediaPossible(const resip::SdpContents& remote, PreferedRTPEncryptionLevel level) const {
  for (const auto& medium : remote.session().media()) {
    if (medium.name() != "audio") continue;
    // Payload type -1 is the default codec that FindCommonCodec returns when nothing matches. The
    // loop decides on the first audio medium and does not look at later ones.
    if (FindCommonCodec(medium.codecs(), GetSupportedVoiceCodecs()).payloadType() == -1) return false;
    const RtpProfile profile = ProfileOf(medium);
    // DTLS-SRTP or RTP over TCP: nothing an answer of ours could carry.
    if (profile == RtpProfile::Other) return false;
    // An RTP/SAVP stream is SRTP or nothing: it needs our SRTP and a key of
    // the peer's, as every stream does at Mandatory. A suite without a key
    // would have the call run in clear.
    if (level != Mandatory && profile != RtpProfile::Secure) return true;
    // Off gets this far only for an RTP/SAVP stream, which cannot be served without SRTP.
    if (level == Off) return false;
    SRTPCrypto suite;
    resip::Data line;
    // Both are needed: a suite we know and, on the same attribute line, an "inline:" key.
    return FindCryptoSuite(medium, suite, &line) && line.view().find("inline:") != std::string_view::npos;
  }
  return false;
}

bool VoiceEngine::FindCryptoSuite(const SdpMedium& medium, SRTPCrypto& out) const {
  return FindCryptoSuite(medium, out, nullptr);
}

bool VoiceEngine::FindCryptoSuite(const SdpMedium& medium, SRTPCrypto& out, resip::Data* line) const {
  // "a=crypto:<tag> <suite> <key params>": the suite is the second token, compared whole, so that
  // a suite whose name extends one of ours ("AEAD_AES_128_GCM_8", an 8-byte tag) is not taken
  // for it.
  for (const auto& value : medium.getValues("crypto")) {
    std::istringstream tokens(value.str());
    std::string tag, name;
    if (!(tokens >> tag >> name)) continue;
    for (const auto& suite : cryptoSuites_) {
      if (name == suite.name || (!suite.rfcName.empty() && name == suite.rfcName)) {
        out = suite;
        // Keeps the spelling the peer used: a line naming AES_256_CM_HMAC_SHA1_80 finds our
        // AES_CM_256_HMAC_SHA1_80 entry but returns the peer's form.
        out.name = name;
        if (line) *line = value;
        return true;
      }
    }
  }
  return false;
}

// --- ports ------------------------------------------------------------------

std::uint16_t VoiceEngine::InitRecPort(const BindFunction& bind, const ErrorFunction& error) {
  // The shared start may lie outside this engine's range (an engine before
  // had another one): then the search begins at our start. The stop port
  // itself is never tried.
  const int first = s_nextReceivePort >= rtpStartPort_ && s_nextReceivePort < rtpStopPort_ ? s_nextReceivePort
                                                                                           : rtpStartPort_;
  int port = first;
  bool wrapped = false;
  // With a range of 49152 to 49158 and a start at 49154, the search tries 49154 and 49156, wraps
  // to 49152, and throws on reaching 49154 again. A failed search leaves the shared counter as it
  // was.
  for (;;) {
    if (port >= rtpStopPort_) {
      if (wrapped) Throw("VoiceEngine::InitRecPort", error ? error() : 0);
      port = rtpStartPort_;
      wrapped = true;
    }
    // Round once: the second pass ends where the first began.
    if (wrapped && port >= first) Throw("VoiceEngine::InitRecPort", error ? error() : 0);
    if (bind(static_cast<std::uint16_t>(port)) != -1) {
      // The next search starts past this RTP and RTCP pair. After 65534 the sum is 65536, which
      // does not fit 16 bits, so the counter goes back to the start of this engine's range.
      s_nextReceivePort = static_cast<std::uint16_t>(port + 2 > 65535 ? rtpStartPort_ : port + 2);
      BLOG_DEBUG(brisol::log_channel::voiceengine) << L"VoiceEngine::InitRecPort, got port " << port;
      return static_cast<std::uint16_t>(port);
    }
    port += 2;
  }
}

// --- devices ----------------------------------------------------------------

namespace {

// Library names are cut to 31 characters, as the device lists' are.
bool DeviceNameMatches(const std::wstring& library, const std::wstring& wanted) {
  if (library == wanted) return true;
  // A prefix counts only when the library's name is exactly 31 characters long, so "USB" does not
  // match "USB Headset".
  return library.size() == 31 && wanted.compare(0, library.size(), library) == 0;
}

}  // namespace

// The first matching device wins. When no name matches, the method returns without an error and
// the library keeps its present device.
void VoiceEngine::SelectPlayoutDevice(const std::wstring& name) {
  int count = 0;
  if (hardware_->GetNumOfPlayoutDevices(count) != 0) Throw("Can't GetNumOfPlayoutDevices", GetLastError());
  for (int i = 0; i < count; ++i) {
    char deviceName[128] = {};
    char guid[128] = {};
    if (hardware_->GetPlayoutDeviceName(i, deviceName, guid) != 0) Throw("Can't GetPlayoutDeviceName", GetLastError());
    if (!DeviceNameMatches(brisol::Utf8ToWide(deviceName), name)) continue;
    if (hardware_->SetPlayoutDevice(i) != 0) Throw("Can't SetSoundDevices", GetLastError());
    return;
  }
}

void VoiceEngine::SelectRecordingDevice(const std::wstring& name) {
  int count = 0;
  if (hardware_->GetNumOfRecordingDevices(count) != 0) Throw("Can't GetNumOfRecordingDevices", GetLastError());
  for (int i = 0; i < count; ++i) {
    char deviceName[128] = {};
    char guid[128] = {};
    if (hardware_->GetRecordingDeviceName(i, deviceName, guid) != 0) {
      Throw("Can't GetRecordingDeviceName", GetLastError());
    }
    if (!DeviceNameMatches(brisol::Utf8ToWide(deviceName), name)) continue;
    // Asks for both channels of the recording device.
    if (hardware_->SetRecordingDevice(i, webrtc::kStereoBoth) != 0) Throw("Can't SetRecordingDevice", GetLastError());
    return;
  }
}

void VoiceEngine::SetSoundDevices(const SoundDeviceIds& ids, const SoundDeviceNames& names) {
  // The layer is read only for the log; the selection below goes ahead even if reading it fails.
  webrtc::AudioLayers layer = webrtc::kAudioPlatformDefault;
  if (hardware_->GetAudioDeviceLayer(layer) != 0) {
    BLOG_ERROR(brisol::log_channel::voiceengine) << L"VoiceEngine::SetSoundDevices, Failed to read Audio Device Layer";
  } else {
    BLOG_DEBUG(brisol::log_channel::voiceengine)
        << L"VoiceEngine::SetSoundDevices, Using Audio Device Layer " << static_cast<int>(layer);
  }
  // The library's devices come first. A RidiZoziveviz from either selection leaves this method,
  // and then the voice environment is not told of the change.
  SelectPlayoutDevice(names.output);
  SelectRecordingDevice(names.input);
  // A mixer failure is only logged, so the devices already selected in the library stay in use.
  try {
    voiceEnvironment_->SetSoundDevices(ids.input, ids.output);
  } catch (const MixerException& e) {
    BLOG_ERROR(brisol::log_channel::voiceengine)
        << L"VoiceEngine::SetSoundDevices, Exception caught: " << brisol::Widen(e.Message());
  }
}

unsigned VoiceEngine::GetSpeechInputLevel() {
  unsigned level = 0;
  if (volume_->GetSpeechInputLevel(level) != 0) Throw("Can't GetSpeechInputLevel", GetLastError());
  return level;
}

}  // namespace mdl
