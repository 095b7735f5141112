/*
 * Runs a voice engine in ticks of 10 ms. On each tick the audio thread, or the caller of RunFrames
 * under the virtual clock, mixes the channels' playout, writes it to the loudspeaker, reads and
 * processes the microphone, and gives the result to the channels to send. Most public calls look a
 * channel up by id, forward to it and turn its error code into -1, keeping the code in lastError_.
 * threadMutex_ guards starting and stopping, channelsMutex_ the channel map, and deviceMutex_ the
 * devices, the processor and the microphone tap. Channels are shared pointers, so a tick can
 * finish with one already deleted. UseVirtualClock has to come before Init, and Init before
 * CreateChannel.
 */
#include "sonvex/voice_engine_impl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "sonvex/audio_device.h"
#include "sonvex/audio_processor.h"
#include "sonvex/builtin_codecs.h"
#include "sonvex/null_device.h"
#include "sonvex/realtime.h"
#include "sonvex/shared_encoders.h"
#include "sonvex/trace.h"
#include "sonvex/voe_errors.h"

namespace sonvex {
namespace {

constexpr const char* kVersion = "sonvex 1.0 (opus, G.722, G.711, RFC 4733, speexdsp jitter buffer, webrtc-audio-processing 0.3)";

// NTP time now: seconds since 1900 in the high word.
std::uint64_t NtpNow() {
  using namespace std::chrono;
  auto since = system_clock::now().time_since_epoch();
  std::uint64_t us = static_cast<std::uint64_t>(duration_cast<microseconds>(since).count());
  // system_clock counts from 1970 and NTP from 1900; the constant is the seconds between them, 70
  // years with 17 leap days.
  std::uint64_t secs = us / 1000000 + 2208988800ull;
  // The fraction is in units of 2^-32 s: 500000 us gives 0x80000000, half a second. The remainder
  // is below 2^20, so the shift stays within 52 bits.
  std::uint64_t frac = ((us % 1000000) << 32) / 1000000;
  return (secs << 32) | frac;
}

// Gives the index of the highest step that the value reaches: 1000 gives 4 (800 is reached, 1600
// is not), and 25600 or more gives 9.
unsigned LevelOf(unsigned fullRange) {
  // 0..9 on a roughly logarithmic scale, as the old voice engine reported it.
  static const unsigned kSteps[] = {0, 80, 180, 400, 800, 1600, 3200, 6400, 12800, 25600};
  unsigned level = 0;
  // The steps ascend, so the last match is the highest and the loop needs no early exit. The first
  // step is 0, so silence gives level 0.
  for (unsigned i = 0; i < 10; ++i)
    if (fullRange >= kSteps[i]) level = i;
  return level;
}

// Cuts to 127 bytes plus the terminator, then backs up to the start of a character. With a
// two-byte character at bytes 126 and 127, n starts at 127, finds a continuation byte there and
// drops to 126, leaving the whole character out. A text that fits is not backed up, as n then
// equals its size.
void CopyName(char out[128], const std::string& text) {
  std::size_t n = std::min<std::size_t>(text.size(), 127);
  // Never cut a UTF-8 sequence in the middle.
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// Null devices stand in from the start, so the frame code and the device queries need no null
// checks. The setters below keep this up by replacing a null argument with a null device or layer.
VoiceEngineImpl::VoiceEngineImpl()
    : layer_(std::make_shared<NullDeviceLayer>()),
      capture_(std::make_unique<NullCaptureDevice>()),
      playout_(std::make_unique<NullPlayoutDevice>()),
      processor_(std::make_unique<AudioProcessor>()),
      encoders_(std::make_unique<SharedEncoders>()) {}

// The thread works on this object's members, so it must have ended before they are destroyed.
VoiceEngineImpl::~VoiceEngineImpl() { StopAudioThread(); }

// Returns -1 whatever the code, so that a caller can record, trace and return in one statement.
int VoiceEngineImpl::Fail(int code, const char* operation) {
  lastError_ = code;
  TraceApiError(std::string(operation) + " failed with error " + std::to_string(code));
  return -1;
}

// To the caller this is the same as Fail, -1 with the code in lastError_. Only the trace differs:
// it goes out at call and debug level, because having no report yet is a normal state of a call.
int VoiceEngineImpl::NotYet(int code, const char* operation) {
  lastError_ = code;
  if (TraceEnabled(webrtc::kTraceApiCall | webrtc::kTraceDebug)) {
    Trace(webrtc::kTraceApiCall | webrtc::kTraceDebug,
          std::string(operation) + ": nothing from the far end yet (" + std::to_string(code) + ")");
  }
  return -1;
}

// Channel methods return 0 or an error code; the public interface returns 0 or -1. This is the
// step between the two.
int VoiceEngineImpl::Result(int code, const char* operation) {
  if (code == 0) return 0;
  return Fail(code, operation);
}

// The lock covers only the lookup. The caller then works on the channel without it, and the
// returned pointer keeps the channel alive even if DeleteChannel removes it meanwhile. Null means
// there is no such id.
std::shared_ptr<Channel> VoiceEngineImpl::Find(int channel) {
  std::lock_guard<std::mutex> lock(channelsMutex_);
  auto it = channels_.find(channel);
  return it == channels_.end() ? nullptr : it->second;
}

// ---- VoEBase ----

int VoiceEngineImpl::Init(webrtc::AudioDeviceModule* adm, webrtc::AudioProcessing* apm) {
  TraceApi("Init");
  // The engine works with its own devices and processor only, so an external module is refused
  // before anything changes.
  if (adm || apm) return Fail(kVoeFuncNotSupported, "Init");
  std::lock_guard<std::mutex> lock(threadMutex_);
  // A second Init succeeds without restarting the clock or the thread.
  if (initialised_) return 0;
  // The wall clock is read once, here. From then on ProcessFrame moves clock_ on by 10 ms a tick,
  // so engine time follows the frames processed.
  clock_.SetNtpBase(NtpNow());
  clock_.Set(0);
  frames_ = 0;
  initialised_ = true;
  if (!virtualClock_) {
    // A Terminate before this left the flag set; without the reset the new thread would leave its
    // loop at once.
    stopThread_ = false;
    // The thread takes threadMutex_ before its first frame, so it does no audio work until Init
    // has returned.
    thread_ = std::thread([this] { AudioThread(); });
  }
  return 0;
}

int VoiceEngineImpl::Terminate() {
  TraceApi("Terminate");
  // Comes first, so that the audio thread is in no frame when the channels are let go.
  StopAudioThread();
  // Declared ahead of both locks and so destroyed after them: channels whose last reference is
  // here are destroyed with neither mutex held.
  std::map<int, std::shared_ptr<Channel>> gone;
  {
    std::lock_guard<std::mutex> lock(channelsMutex_);
    gone.swap(channels_);
  }
  std::lock_guard<std::mutex> lock(threadMutex_);
  initialised_ = false;
  return 0;
}

void VoiceEngineImpl::StopAudioThread() {
  {
    std::lock_guard<std::mutex> lock(threadMutex_);
    // Set under the mutex, so the thread cannot check the flag, miss the change and then sleep
    // through the notification.
    stopThread_ = true;
  }
  threadWake_.notify_all();
  // Joined without threadMutex_, which the thread takes again after each frame; holding it here
  // would deadlock. The joinable test makes a repeated stop, or one under the virtual clock, do
  // nothing.
  if (thread_.joinable()) thread_.join();
}

int VoiceEngineImpl::GetVersion(char version[1024]) {
  if (!version) return Fail(kVoeInvalidArgument, "GetVersion");
  // The caller's buffer must hold 1024 bytes; the text is cut to fit and terminated.
  std::snprintf(version, 1024, "%s", kVersion);
  return 0;
}

int VoiceEngineImpl::CreateChannel() {
  TraceApi("CreateChannel");
  if (!initialised_) return Fail(kVoeNotInitialised, "CreateChannel");
  std::lock_guard<std::mutex> lock(channelsMutex_);
  // Ids only go up and are not given out again after a deletion or a Terminate, so an old id finds
  // nothing rather than somebody else's channel.
  int id = nextChannel_++;
  channels_[id] = std::make_shared<Channel>(id, clock_, minimumJitterDelayMs_);
  // The feedback setting is for the whole engine. SetDtmfFeedbackStatus changes it under this same
  // lock, so a new channel gets it either here or in that method's loop.
  if (dtmfFeedback_) channels_[id]->SetDtmfFeedback(true);
  return id;
}

int VoiceEngineImpl::DeleteChannel(int channel) {
  TraceApi("DeleteChannel " + std::to_string(channel));
  std::shared_ptr<Channel> gone;
  {
    std::lock_guard<std::mutex> lock(channelsMutex_);
    auto it = channels_.find(channel);
    if (it == channels_.end()) return Fail(kVoeChannelNotValid, "DeleteChannel");
    // Taken out of the map so that the calls into the channel below run without channelsMutex_.
    gone = std::move(it->second);
    channels_.erase(it);
  }
  // The audio thread may still hold it for the frame it is in; it lets go
  // at the end of that frame. Nothing more is sent through its transport.
  gone->SetTransport(nullptr);
  // This lets DeRegisterExternalEncryption succeed for an id that is gone: the channel has already
  // been told to drop the caller's object.
  gone->SetEncryption(nullptr);
  return 0;
}

// Defines the operations that need only a channel id: trace, look up, forward, convert the result.
// The two arguments are separate because the channel's method can have another name, as with
// StopPlayingFileLocally, which calls StopPlayingFile.
#define SONVEX_CHANNEL_OP(name, call)                                    \
  int VoiceEngineImpl::name(int channel) {                              \
    TraceApi(#name " " + std::to_string(channel));                      \
    auto ch = Find(channel);                                             \
    if (!ch) return Fail(kVoeChannelNotValid, #name);                    \
    return Result(ch->call(), #name);                                    \
  }
SONVEX_CHANNEL_OP(StartReceive, StartReceive)
SONVEX_CHANNEL_OP(StopReceive, StopReceive)
SONVEX_CHANNEL_OP(StartPlayout, StartPlayout)
SONVEX_CHANNEL_OP(StopPlayout, StopPlayout)
SONVEX_CHANNEL_OP(StartSend, StartSend)
SONVEX_CHANNEL_OP(StopSend, StopSend)
SONVEX_CHANNEL_OP(StopPlayingFileLocally, StopPlayingFile)
#undef SONVEX_CHANNEL_OP

// ---- VoECodec ----

int VoiceEngineImpl::NumOfCodecs() { return static_cast<int>(BuiltinCodecs().size()); }

int VoiceEngineImpl::GetCodec(int index, webrtc::CodecInst& codec) {
  // Valid indices run from 0 to NumOfCodecs() - 1. On failure codec is left as it was.
  if (index < 0 || index >= NumOfCodecs()) return Fail(kVoeInvalidArgument, "GetCodec");
  codec = BuiltinCodecs()[static_cast<std::size_t>(index)].inst;
  return 0;
}

int VoiceEngineImpl::SetSendCodec(int channel, const webrtc::CodecInst& codec) {
  TraceApi("SetSendCodec " + std::to_string(channel) + " " + codec.plname);
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SetSendCodec");
  return Result(ch->SetSendCodec(codec), "SetSendCodec");
}

int VoiceEngineImpl::GetSendCodec(int channel, webrtc::CodecInst& codec) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "GetSendCodec");
  return Result(ch->GetSendCodec(codec), "GetSendCodec");
}

int VoiceEngineImpl::SetRecPayloadType(int channel, const webrtc::CodecInst& codec) {
  TraceApi("SetRecPayloadType " + std::to_string(channel) + " " + codec.plname + " " + std::to_string(codec.pltype));
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SetRecPayloadType");
  return Result(ch->SetRecPayloadType(codec), "SetRecPayloadType");
}

int VoiceEngineImpl::SetSendCNPayloadType(int channel, int type, webrtc::PayloadFrequencies frequency) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SetSendCNPayloadType");
  return Result(ch->SetSendCNPayloadType(type, frequency), "SetSendCNPayloadType");
}

int VoiceEngineImpl::SetVADStatus(int channel, bool enable) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SetVADStatus");
  return Result(ch->SetVADStatus(enable), "SetVADStatus");
}

int VoiceEngineImpl::SetExternalSendCodec(int channel, int payloadType, webrtc::AudioEncoder* encoder) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SetExternalSendCodec");
  // The encoder pointer is passed on as it is, null included; the channel judges it and its code
  // comes back through Result.
  return Result(ch->SetExternalSendCodec(payloadType, encoder), "SetExternalSendCodec");
}

int VoiceEngineImpl::SetExternalReceiveCodec(int channel, int payloadType, webrtc::AudioDecoder* decoder,
                                             int rtpClockRate) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SetExternalReceiveCodec");
  return Result(ch->SetExternalReceiveCodec(payloadType, decoder, rtpClockRate), "SetExternalReceiveCodec");
}

// ---- VoEDtmf ----

int VoiceEngineImpl::SetDtmfFeedbackStatus(bool enable, bool directFeedback) {
  if (directFeedback) return Fail(kVoeFuncNotSupported, "SetDtmfFeedbackStatus");
  // Held over both the flag and the loop, so that a channel being created cannot fall between them
  // and keep the old setting.
  std::lock_guard<std::mutex> lock(channelsMutex_);
  dtmfFeedback_ = enable;
  for (auto& [id, ch] : channels_) ch->SetDtmfFeedback(enable);
  return 0;
}

int VoiceEngineImpl::SetSendTelephoneEventPayloadType(int channel, unsigned char type, int clockRate) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SetSendTelephoneEventPayloadType");
  return Result(ch->SetSendTelephoneEventPayloadType(type, clockRate), "SetSendTelephoneEventPayloadType");
}

int VoiceEngineImpl::SendTelephoneEvent(int channel, int eventCode, bool outOfBand, int lengthMs, int attenuationDb) {
  TraceApi("SendTelephoneEvent " + std::to_string(channel) + " " + std::to_string(eventCode));
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SendTelephoneEvent");
  return Result(ch->SendTelephoneEvent(eventCode, outOfBand, lengthMs, attenuationDb), "SendTelephoneEvent");
}

int VoiceEngineImpl::RegisterTelephoneEventObserver(int channel, webrtc::TelephoneEventObserver& observer) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "RegisterTelephoneEventObserver");
  // The channel is given the observer's address, so the observer has to stay alive while it is
  // registered.
  ch->SetTelephoneEventObserver(&observer);
  return 0;
}

int VoiceEngineImpl::DeRegisterTelephoneEventObserver(int channel) {
  auto ch = Find(channel);
  // Unlike the encryption and transport deregistrations, this one reports an unknown channel as an
  // error.
  if (!ch) return Fail(kVoeChannelNotValid, "DeRegisterTelephoneEventObserver");
  ch->SetTelephoneEventObserver(nullptr);
  return 0;
}

// ---- VoEHardware ----

int VoiceEngineImpl::SetAudioDeviceLayer(webrtc::AudioLayers layer) {
  // Our devices are the sound server's (or the null devices); the Windows
  // and ALSA layers do not exist here.
  if (layer == webrtc::kAudioPlatformDefault || layer == webrtc::kAudioLinuxPulse) return 0;
  return Fail(kVoeFuncNotSupported, "SetAudioDeviceLayer");
}

int VoiceEngineImpl::GetAudioDeviceLayer(webrtc::AudioLayers& layer) {
  // SetAudioDeviceLayer stores nothing, so the answer is the same after kAudioPlatformDefault was
  // chosen.
  layer = webrtc::kAudioLinuxPulse;
  return 0;
}

int VoiceEngineImpl::GetNumOfPlayoutDevices(int& devices) {
  // The pointer is copied under the lock and used outside it, because ProcessFrame needs
  // deviceMutex_ on every tick and a slow device listing would hold up the audio. The copy also
  // keeps the layer alive if SetDeviceLayer replaces it meanwhile. The other device queries do the
  // same.
  std::shared_ptr<IDeviceLayer> layer;
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    layer = layer_;
  }
  devices = static_cast<int>(layer->PlayoutDevices().size());
  return 0;
}

int VoiceEngineImpl::GetNumOfRecordingDevices(int& devices) {
  std::shared_ptr<IDeviceLayer> layer;
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    layer = layer_;
  }
  devices = static_cast<int>(layer->RecordingDevices().size());
  return 0;
}

int VoiceEngineImpl::GetPlayoutDeviceName(int index, char name[128], char guid[128]) {
  std::shared_ptr<IDeviceLayer> layer;
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    layer = layer_;
  }
  // The list is fetched again on each call, so an index is a position in the list as it is now,
  // not as it was when the caller counted.
  auto list = layer->PlayoutDevices();
  if (index < 0 || index >= static_cast<int>(list.size()) || !name) return Fail(kVoeInvalidArgument, "GetPlayoutDeviceName");
  CopyName(name, list[static_cast<std::size_t>(index)].name);
  // The guid buffer is optional, the name buffer is not.
  if (guid) CopyName(guid, list[static_cast<std::size_t>(index)].guid);
  return 0;
}

int VoiceEngineImpl::GetRecordingDeviceName(int index, char name[128], char guid[128]) {
  std::shared_ptr<IDeviceLayer> layer;
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    layer = layer_;
  }
  auto list = layer->RecordingDevices();
  if (index < 0 || index >= static_cast<int>(list.size()) || !name)
    return Fail(kVoeInvalidArgument, "GetRecordingDeviceName");
  CopyName(name, list[static_cast<std::size_t>(index)].name);
  if (guid) CopyName(guid, list[static_cast<std::size_t>(index)].guid);
  return 0;
}

int VoiceEngineImpl::SetPlayoutDevice(int index) {
  std::shared_ptr<IDeviceLayer> layer;
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    layer = layer_;
  }
  auto list = layer->PlayoutDevices();
  if (index < 0 || index >= static_cast<int>(list.size())) return Fail(kVoeInvalidArgument, "SetPlayoutDevice");
  // Opened before the current device is touched and outside deviceMutex_: if it fails, the old
  // device plays on, and a slow opening does not stall the audio thread.
  auto device = layer->OpenPlayout(list[static_cast<std::size_t>(index)]);
  if (!device) return Fail(kVoeAudioDeviceError, "SetPlayoutDevice");
  SetPlayoutDevice(std::move(device));
  return 0;
}

int VoiceEngineImpl::SetRecordingDevice(int index, webrtc::StereoChannel) {
  std::shared_ptr<IDeviceLayer> layer;
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    layer = layer_;
  }
  auto list = layer->RecordingDevices();
  if (index < 0 || index >= static_cast<int>(list.size())) return Fail(kVoeInvalidArgument, "SetRecordingDevice");
  auto device = layer->OpenRecording(list[static_cast<std::size_t>(index)]);
  if (!device) return Fail(kVoeAudioDeviceError, "SetRecordingDevice");
  SetCaptureDevice(std::move(device));
  return 0;
}

// ---- VoEVolumeControl ----

int VoiceEngineImpl::SetInputMute(int channel, bool enable) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SetInputMute");
  return Result(ch->SetInputMute(enable), "SetInputMute");
}

int VoiceEngineImpl::GetInputMute(int channel, bool& enabled) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "GetInputMute");
  enabled = ch->InputMute();
  return 0;
}

int VoiceEngineImpl::GetSpeechInputLevel(unsigned int& level) {
  // SendMicrophone stores this value once every ten microphone frames; it is read here without a
  // lock.
  level = LevelOf(inputLevel_.load());
  return 0;
}

int VoiceEngineImpl::GetSpeechOutputLevel(int channel, unsigned int& level) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "GetSpeechOutputLevel");
  level = LevelOf(ch->OutputLevelFullRange());
  return 0;
}

int VoiceEngineImpl::GetSpeechInputLevelFullRange(unsigned int& level) {
  level = inputLevel_.load();
  return 0;
}

int VoiceEngineImpl::GetSpeechOutputLevelFullRange(int channel, unsigned int& level) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "GetSpeechOutputLevelFullRange");
  level = ch->OutputLevelFullRange();
  return 0;
}

// ---- VoEAudioProcessing ----

int VoiceEngineImpl::SetEcStatus(bool enable, webrtc::EcModes mode) {
  // ProcessFrame uses the processor under this same lock, so a setting changes between two ticks'
  // device work and not in the middle of it. The other processing calls rely on this too.
  std::lock_guard<std::mutex> lock(deviceMutex_);
  return processor_->SetEc(enable, mode) ? 0 : Fail(kVoeFuncNotSupported, "SetEcStatus");
}
int VoiceEngineImpl::GetEcStatus(bool& enabled, webrtc::EcModes& mode) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  enabled = processor_->Ec();
  mode = processor_->EcMode();
  return 0;
}
int VoiceEngineImpl::SetNsStatus(bool enable, webrtc::NsModes mode) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  return processor_->SetNs(enable, mode) ? 0 : Fail(kVoeFuncNotSupported, "SetNsStatus");
}
int VoiceEngineImpl::GetNsStatus(bool& enabled, webrtc::NsModes& mode) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  enabled = processor_->Ns();
  mode = processor_->NsMode();
  return 0;
}
int VoiceEngineImpl::SetAgcStatus(bool enable, webrtc::AgcModes mode) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  return processor_->SetAgc(enable, mode) ? 0 : Fail(kVoeFuncNotSupported, "SetAgcStatus");
}
int VoiceEngineImpl::GetAgcStatus(bool& enabled, webrtc::AgcModes& mode) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  enabled = processor_->Agc();
  mode = processor_->AgcMode();
  return 0;
}

// ---- VoEFile ----

int VoiceEngineImpl::StartPlayingFileLocally(int channel, const char fileNameUTF8[1024], bool loop,
                                             webrtc::FileFormats format, float volumeScaling, int startPointMs,
                                             int stopPointMs) {
  TraceApi("StartPlayingFileLocally " + std::to_string(channel));
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "StartPlayingFileLocally");
  // Only whole WAV files are played: a start or stop point other than 0 is refused. The volume
  // factor may be 0 to 10, both ends included.
  if (!fileNameUTF8 || format != webrtc::kFileFormatWavFile || startPointMs != 0 || stopPointMs != 0 ||
      volumeScaling < 0.0f || volumeScaling > 10.0f)
    return Fail(kVoeInvalidArgument, "StartPlayingFileLocally");
  // strnlen keeps the read within the 1024 bytes of the array even when the name fills it without
  // a terminator.
  return Result(ch->StartPlayingFile(std::string(fileNameUTF8, strnlen(fileNameUTF8, 1024)), loop, volumeScaling),
                "StartPlayingFileLocally");
}

int VoiceEngineImpl::IsPlayingFileLocally(int channel) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "IsPlayingFileLocally");
  // The result has three values: 1 playing, 0 not playing, -1 no such channel.
  return ch->IsPlayingFile() ? 1 : 0;
}

// ---- VoERTP_RTCP ----

int VoiceEngineImpl::SetRTCPStatus(int channel, bool enable) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "SetRTCPStatus");
  return Result(ch->SetRtcpStatus(enable), "SetRTCPStatus");
}

int VoiceEngineImpl::GetRTCPStatus(int channel, bool& enabled) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "GetRTCPStatus");
  enabled = ch->RtcpStatus();
  return 0;
}

int VoiceEngineImpl::GetRTCPStatistics(int channel, webrtc::CallStatistics& stats) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "GetRTCPStatistics");
  ch->GetStatistics(stats);
  return 0;
}

int VoiceEngineImpl::GetRemoteRTCPData(int channel, unsigned int& NTPHigh, unsigned int& NTPLow,
                                       unsigned int& timestamp, unsigned int& playoutTimestamp, unsigned int* jitter,
                                       unsigned short* fractionLost) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "GetRemoteRTCPData");
  // Asked once a second for the call's quality; the far end reports every
  // few seconds, and some never do.
  const int result = ch->GetRemoteRtcpData(NTPHigh, NTPLow, timestamp, playoutTimestamp, jitter, fractionLost);
  // The caller still gets -1, with kVoeNoRemoteReport in lastError_; other codes are traced as
  // errors.
  if (result == kVoeNoRemoteReport) return NotYet(result, "GetRemoteRTCPData");
  return Result(result, "GetRemoteRTCPData");
}

int VoiceEngineImpl::GetLocalSSRC(int channel, unsigned int& ssrc) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "GetLocalSSRC");
  ssrc = ch->LocalSsrc();
  return 0;
}

int VoiceEngineImpl::GetRemoteSSRC(int channel, unsigned int& ssrc) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "GetRemoteSSRC");
  std::uint32_t s = 0;
  int r = ch->RemoteSsrc(s);
  // Written on the failing paths as well, so ssrc is 0 there unless the channel filled in s.
  ssrc = s;
  if (r == kVoeNoRemoteReport) return NotYet(r, "GetRemoteSSRC");
  return Result(r, "GetRemoteSSRC");
}

// ---- VoEEncryption ----

int VoiceEngineImpl::RegisterExternalEncryption(int channel, webrtc::Encryption& encryption) {
  TraceApi("RegisterExternalEncryption " + std::to_string(channel));
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "RegisterExternalEncryption");
  // The object stays the caller's and has to live until it is deregistered or the channel is
  // deleted.
  ch->SetEncryption(&encryption);
  return 0;
}

int VoiceEngineImpl::DeRegisterExternalEncryption(int channel) {
  TraceApi("DeRegisterExternalEncryption " + std::to_string(channel));
  auto ch = Find(channel);
  // A channel already deleted calls nobody: the object is free either way.
  if (ch) ch->SetEncryption(nullptr);
  return 0;
}

// ---- VoENetwork ----

int VoiceEngineImpl::RegisterExternalTransport(int channel, webrtc::Transport& transport) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "RegisterExternalTransport");
  ch->SetTransport(&transport);
  return 0;
}

int VoiceEngineImpl::DeRegisterExternalTransport(int channel) {
  auto ch = Find(channel);
  // A VoiceChannelTransport may be destroyed after its channel was deleted. DeleteChannel has
  // cleared the transport by then, so an unknown id counts as success.
  if (ch) ch->SetTransport(nullptr);
  return 0;
}

int VoiceEngineImpl::ReceivedRTPPacket(int channel, const void* data, std::size_t len) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "ReceivedRTPPacket");
  if (!data || len == 0) return Fail(kVoeInvalidArgument, "ReceivedRTPPacket");
  // Comes in on the thread that delivers the datagram. The pointer from Find keeps the channel
  // alive for this call even if it is deleted at the same time.
  ch->ReceivedRtp(static_cast<const std::uint8_t*>(data), len);
  return 0;
}

int VoiceEngineImpl::ReceivedRTCPPacket(int channel, const void* data, std::size_t len) {
  auto ch = Find(channel);
  if (!ch) return Fail(kVoeChannelNotValid, "ReceivedRTCPPacket");
  if (!data || len == 0) return Fail(kVoeInvalidArgument, "ReceivedRTCPPacket");
  ch->ReceivedRtcp(static_cast<const std::uint8_t*>(data), len);
  return 0;
}

// ---- EngineControl ----

void VoiceEngineImpl::SetCaptureDevice(std::unique_ptr<ICaptureDevice> device) {
  if (!device) device = std::make_unique<NullCaptureDevice>();
  // Declared before the lock and so destroyed after it is released: closing the old device does
  // not keep the audio thread waiting.
  std::unique_ptr<ICaptureDevice> old;
  std::lock_guard<std::mutex> lock(deviceMutex_);
  old = std::move(capture_);
  capture_ = std::move(device);
  // A new microphone owes nothing of the old one's.
  owed_ = 0;
}

void VoiceEngineImpl::SetPlayoutDevice(std::unique_ptr<IPlayoutDevice> device) {
  if (!device) device = std::make_unique<NullPlayoutDevice>();
  // Outlives the lock, for the same reason as in SetCaptureDevice.
  std::unique_ptr<IPlayoutDevice> old;
  std::lock_guard<std::mutex> lock(deviceMutex_);
  old = std::move(playout_);
  playout_ = std::move(device);
}

void VoiceEngineImpl::SetDeviceLayer(std::shared_ptr<IDeviceLayer> layer) {
  if (!layer) layer = std::make_shared<NullDeviceLayer>();
  std::lock_guard<std::mutex> lock(deviceMutex_);
  // Affects only later listings and openings; the devices now in use stay.
  layer_ = std::move(layer);
}

void VoiceEngineImpl::UseVirtualClock() {
  std::lock_guard<std::mutex> lock(threadMutex_);
  // Init decides whether to start the audio thread, so a call after it is ignored.
  if (!initialised_) virtualClock_ = true;
}

void VoiceEngineImpl::RunFrames(int frames) {
  // Frames run here only when there is no audio thread, because the frame counters are meant for
  // one thread at a time. RunFrames(100) advances the engine by one second.
  if (!virtualClock_ || !initialised_) return;
  for (int i = 0; i < frames; ++i) ProcessFrame();
}

// Clamped to 0..500, so -20 becomes 0 and 800 becomes 500. CreateChannel passes the value to the
// channels it makes.
void VoiceEngineImpl::SetMinimumJitterDelayMs(int ms) { minimumJitterDelayMs_ = std::clamp(ms, 0, 500); }

int VoiceEngineImpl::JitterDelayMs(int channel) {
  auto ch = Find(channel);
  return ch ? ch->JitterDelayMs() : -1;
}

void VoiceEngineImpl::SetReceivedAudioTap(int channel, std::function<void(const std::int16_t*, std::size_t)> tap) {
  if (auto ch = Find(channel)) ch->SetReceivedAudioTap(std::move(tap));
}

void VoiceEngineImpl::SetProcessedMicrophoneTap(std::function<void(const std::int16_t*, std::size_t)> tap) {
  // TakeMicrophone calls the tap with deviceMutex_ held, so a tap must not call anything here that
  // locks it, such as SetEcStatus or SetPlayoutDevice; the mutex is not recursive and the thread
  // would block on itself.
  std::lock_guard<std::mutex> lock(deviceMutex_);
  microphoneTap_ = std::move(tap);
}

// ---- the audio thread ----

void VoiceEngineImpl::ProcessFrame() {
  // A copy of the channel list for this tick. API calls are then not held up by the audio work, a
  // channel deleted meanwhile lives to the end of the tick, and a new one joins at the next.
  std::vector<std::shared_ptr<Channel>> channels;
  {
    std::lock_guard<std::mutex> lock(channelsMutex_);
    channels.reserve(channels_.size());
    for (auto& [id, ch] : channels_) channels.push_back(ch);
  }
  // The loudspeaker first, so that the echo canceller has what was just
  // played when the microphone frame comes.
  std::int32_t mix[kFrameSamples] = {};
  std::int16_t speaker[kFrameSamples];
  for (auto& ch : channels) ch->ProcessPlayout(mix);
  // The channels are summed in 32 bits and limited only at the end: 30000 + 10000 becomes 32767
  // instead of wrapping, and a third channel at -20000 would bring the sum to an exact 20000.
  for (std::size_t i = 0; i < kFrameSamples; ++i)
    speaker[i] = static_cast<std::int16_t>(std::clamp(mix[i], -32768, 32767));
  // This tick's microphone frame, or none while its late audio is waited
  // for, and then what it owed: a sound server slow under load delivers
  // late, and what it delivers is all sent, late (a receiver's jitter
  // buffer takes it as late packets). Before, a read that found nothing
  // sent a frame of silence, and the audio that came after it was
  // dropped as delay: on a busy machine a voice message had holes.
  std::int16_t frames[(1 + kRepaidPerFrame) * kFrameSamples];
  // Number of frames ready to send: 0 while late audio is waited for, otherwise 1 plus those
  // repaid.
  std::size_t taken = 0;
  {
    // Covers the device and processor work only. Encoding and sending follow after it is released.
    std::lock_guard<std::mutex> lock(deviceMutex_);
    // Read before Write, so the processor is told the latency as it stood ahead of this frame;
    // KeptLastFrame is asked after the write.
    const int held = playout_->LatencyMs();
    playout_->Write(speaker);
    processor_->Played(speaker, held, playout_->KeptLastFrame());
    const bool captured = capture_->Read(frames);
    // A late device is given credit up to kMostOwedFrames. Two late ticks send nothing and leave
    // owed_ at 2; two extra frames read later bring it back to 0. At the limit, or when the device
    // is not late, a failed read gives a frame of silence and owed_ stays as it is.
    if (!captured && capture_->IsLate() && owed_ < kMostOwedFrames) {
      ++owed_;
    } else {
      TakeMicrophone(frames, captured);
      taken = 1;
      // Read has to be the last condition, since it takes a frame from the device: tested earlier,
      // it could take one that is then not sent. The limit on i keeps the writes within the 1 +
      // kRepaidPerFrame frames of the buffer.
      for (int i = 0; captured && owed_ > 0 && i < kRepaidPerFrame && capture_->Read(frames + taken * kFrameSamples);
           ++i) {
        --owed_;
        TakeMicrophone(frames + taken * kFrameSamples, true);
        ++taken;
      }
    }
  }
  // Sent in the order read, each as a 10 ms frame of its own.
  for (std::size_t i = 0; i < taken; ++i) SendMicrophone(channels, frames + i * kFrameSamples);
  for (auto& ch : channels) ch->ProcessRtcp();
  ++frames_;
  // Moves once a tick, however many microphone frames were sent. The first tick after Init runs at
  // time 0, the second at 10.
  clock_.Set(frames_ * 10);
}

// Called with deviceMutex_ held. The frame is worked on in place, and what is left in the buffer
// is what SendMicrophone sends.
void VoiceEngineImpl::TakeMicrophone(std::int16_t* microphone, bool captured) {
  if (!captured) std::fill(microphone, microphone + kFrameSamples, std::int16_t{0});
  // Silent frames pass through as well, with captured telling the processor that they are not real
  // input.
  processor_->NearEnd(microphone, captured, capture_->LatencyMs(), capture_->Position());
  if (microphoneTap_) microphoneTap_(microphone, kFrameSamples);
}

void VoiceEngineImpl::SendMicrophone(const std::vector<std::shared_ptr<Channel>>& channels,
                                     const std::int16_t* microphone) {
  unsigned peak = 0;
  for (std::size_t i = 0; i < kFrameSamples; ++i) {
    // Widened to int before abs, so -32768 gives 32768. That is one above the range of the level,
    // hence the cap at 32767 below.
    peak = std::max(peak, static_cast<unsigned>(std::abs(static_cast<int>(microphone[i]))));
  }
  inputPeak_ = std::max(inputPeak_, peak);
  // Counts microphone frames, not ticks: while late audio is waited for, the last level stands.
  if (++inputFrames_ >= 10) {
    inputLevel_ = std::min(inputPeak_, 32767u);
    inputPeak_ = 0;
    inputFrames_ = 0;
  }
  // The channels are handed the shared encoders between BeginFrame and EndFrame, so this has to
  // come before the first ProcessSend.
  encoders_->BeginFrame(microphone);
  std::uint64_t encoded = 0;
  for (auto& ch : channels) encoded += static_cast<std::uint64_t>(ch->ProcessSend(microphone, encoders_.get()));
  encoders_->EndFrame();
  // Adds what the channels report and what the shared encoders counted.
  encoded_ += encoded + encoders_->TakeEncoded();
}

void VoiceEngineImpl::AudioThread() {
  using clock = std::chrono::steady_clock;
  const ThreadPriority priority = RaiseThreadPriority(kMediaThreadPriority);
  if (TraceEnabled(webrtc::kTraceInfo))
    Trace(webrtc::kTraceInfo, std::string("audio thread scheduling: ") + Describe(priority));
  // Deadlines are absolute, each 10 ms after the one before, so a frame that takes 3 ms is
  // followed by a wait of 7 and small errors do not add up.
  auto next = clock::now();
  std::unique_lock<std::mutex> lock(threadMutex_);
  while (!stopThread_) {
    // Released while the frame runs, so StopAudioThread can set the flag; the loop sees it once
    // the frame is done.
    lock.unlock();
    ProcessFrame();
    lock.lock();
    next += std::chrono::milliseconds(10);
    // Shorter delays are made up: 50 ms behind, the wait returns at once and frames run back to
    // back until the deadline is ahead again.
    auto now = clock::now();
    // After a stall (a suspended machine) the clock starts again from now
    // rather than running a burst of frames to catch up.
    if (now - next > std::chrono::milliseconds(200)) next = now;
    // The predicate ends the wait early on a stop and ignores spurious wakeups, which would
    // otherwise start a frame too soon.
    threadWake_.wait_until(lock, next, [this] { return stopThread_; });
  }
}

}  // namespace sonvex
