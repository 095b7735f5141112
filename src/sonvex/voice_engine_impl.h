/*
 * Declares the one object behind the library's voice interfaces and sorts its state by who may
 * touch it. Calls that name a channel pass a number, and the map under channelsMutex_ holds the
 * shared object for that number. Devices, microphone processing and the count of owed frames
 * belong to deviceMutex_, while the stop flag of the audio thread belongs to threadMutex_ and its
 * condition variable. The last error and the packet count are atomics, so their getters take no
 * lock and can be called while a frame is being processed.
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "sonvex/channel.h"
#include "sonvex/engine_control.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_dtmf.h"
#include "sonvex/voe_encryption.h"
#include "sonvex/voe_file.h"
#include "sonvex/voe_hardware.h"
#include "sonvex/voe_network.h"
#include "sonvex/voe_rtp_rtcp.h"
#include "sonvex/voe_volume_control.h"

namespace sonvex {

// Forward declarations are enough here because the members below hold these types only through
// smart pointers. A unique_ptr needs the full type where it is destroyed, which is why the
// constructor and destructor are defined out of line.
class AudioProcessor;
class SharedEncoders;
class ICaptureDevice;
class IPlayoutDevice;
class IDeviceLayer;

// One voice engine: its channels, its audio thread (or virtual clock), its
// devices and microphone processing. Every interface of the library is a
// face of this object.
class VoiceEngineImpl : public webrtc::VoEBase,
                        public webrtc::VoECodec,
                        public webrtc::VoEDtmf,
                        public webrtc::VoEHardware,
                        public webrtc::VoEVolumeControl,
                        public webrtc::VoEAudioProcessing,
                        public webrtc::VoEFile,
                        public webrtc::VoERTP_RTCP,
                        public webrtc::VoEEncryption,
                        public webrtc::VoENetwork,
                        public EngineControl {
 public:
  VoiceEngineImpl();
  // Must be defined where the types held by unique_ptr are complete. The audio thread has to be
  // joined before the members go, since destroying a std::thread that is still joinable ends the
  // process.
  ~VoiceEngineImpl() override;

  // VoEBase
  int Init(webrtc::AudioDeviceModule* adm, webrtc::AudioProcessing* apm) override;
  int Terminate() override;
  // The 1024 in the parameter is not enforced by the language: the method receives a plain
  // pointer, so the caller must really provide that much room. The same goes for the 128-byte
  // device names further down.
  int GetVersion(char version[1024]) override;
  // One value for the whole engine, not one per thread or per channel, so read it straight after
  // the call that returned -1, before another call can replace it.
  int LastError() override { return lastError_.load(); }
  int CreateChannel() override;
  int DeleteChannel(int channel) override;
  int StartReceive(int channel) override;
  int StopReceive(int channel) override;
  int StartPlayout(int channel) override;
  int StopPlayout(int channel) override;
  int StartSend(int channel) override;
  int StopSend(int channel) override;

  // VoECodec
  int NumOfCodecs() override;
  int GetCodec(int index, webrtc::CodecInst& codec) override;
  int SetSendCodec(int channel, const webrtc::CodecInst& codec) override;
  int GetSendCodec(int channel, webrtc::CodecInst& codec) override;
  int SetRecPayloadType(int channel, const webrtc::CodecInst& codec) override;
  int SetSendCNPayloadType(int channel, int type, webrtc::PayloadFrequencies frequency) override;
  int SetVADStatus(int channel, bool enable) override;
  int SetExternalSendCodec(int channel, int payloadType, webrtc::AudioEncoder* encoder) override;
  int SetExternalReceiveCodec(int channel, int payloadType, webrtc::AudioDecoder* decoder, int rtpClockRate) override;

  // VoEDtmf
  int SetDtmfFeedbackStatus(bool enable, bool directFeedback) override;
  int SetSendTelephoneEventPayloadType(int channel, unsigned char type, int clockRate) override;
  int SendTelephoneEvent(int channel, int eventCode, bool outOfBand, int lengthMs, int attenuationDb) override;
  // The observer comes by reference and stays the caller's property. It has to live until it is
  // deregistered, and the same holds for the encryption and transport objects registered below.
  int RegisterTelephoneEventObserver(int channel, webrtc::TelephoneEventObserver& observer) override;
  int DeRegisterTelephoneEventObserver(int channel) override;

  // VoEHardware
  int SetAudioDeviceLayer(webrtc::AudioLayers layer) override;
  int GetAudioDeviceLayer(webrtc::AudioLayers& layer) override;
  int GetNumOfPlayoutDevices(int& devices) override;
  int GetNumOfRecordingDevices(int& devices) override;
  int GetPlayoutDeviceName(int index, char name[128], char guid[128]) override;
  int GetRecordingDeviceName(int index, char name[128], char guid[128]) override;
  // Shares its name with the overload that takes a device object. A literal 0 selects this one, as
  // device index 0, while nullptr selects the other.
  int SetPlayoutDevice(int index) override;
  int SetRecordingDevice(int index, webrtc::StereoChannel recordingChannel) override;

  // VoEVolumeControl
  int SetInputMute(int channel, bool enable) override;
  int GetInputMute(int channel, bool& enabled) override;
  int GetSpeechInputLevel(unsigned int& level) override;
  int GetSpeechOutputLevel(int channel, unsigned int& level) override;
  int GetSpeechInputLevelFullRange(unsigned int& level) override;
  int GetSpeechOutputLevelFullRange(int channel, unsigned int& level) override;

  // VoEAudioProcessing
  int SetEcStatus(bool enable, webrtc::EcModes mode) override;
  int GetEcStatus(bool& enabled, webrtc::EcModes& mode) override;
  int SetNsStatus(bool enable, webrtc::NsModes mode) override;
  int GetNsStatus(bool& enabled, webrtc::NsModes& mode) override;
  int SetAgcStatus(bool enable, webrtc::AgcModes mode) override;
  int GetAgcStatus(bool& enabled, webrtc::AgcModes& mode) override;

  // VoEFile
  int StartPlayingFileLocally(int channel, const char fileNameUTF8[1024], bool loop, webrtc::FileFormats format,
                              float volumeScaling, int startPointMs, int stopPointMs) override;
  int StopPlayingFileLocally(int channel) override;
  int IsPlayingFileLocally(int channel) override;

  // VoERTP_RTCP
  int SetRTCPStatus(int channel, bool enable) override;
  int GetRTCPStatus(int channel, bool& enabled) override;
  int GetRTCPStatistics(int channel, webrtc::CallStatistics& stats) override;
  int GetRemoteRTCPData(int channel, unsigned int& NTPHigh, unsigned int& NTPLow, unsigned int& timestamp,
                        unsigned int& playoutTimestamp, unsigned int* jitter, unsigned short* fractionLost) override;
  int GetLocalSSRC(int channel, unsigned int& ssrc) override;
  int GetRemoteSSRC(int channel, unsigned int& ssrc) override;

  // VoEEncryption
  int RegisterExternalEncryption(int channel, webrtc::Encryption& encryption) override;
  int DeRegisterExternalEncryption(int channel) override;

  // VoENetwork
  int RegisterExternalTransport(int channel, webrtc::Transport& transport) override;
  int DeRegisterExternalTransport(int channel) override;
  int ReceivedRTPPacket(int channel, const void* data, std::size_t len) override;
  int ReceivedRTCPPacket(int channel, const void* data, std::size_t len) override;

  // EngineControl
  void SetCaptureDevice(std::unique_ptr<ICaptureDevice> device) override;
  void SetPlayoutDevice(std::unique_ptr<IPlayoutDevice> device) override;
  // Shared rather than handed over: whoever passes the layer may keep using it, and it lives until
  // the last holder lets go.
  void SetDeviceLayer(std::shared_ptr<IDeviceLayer> layer) override;
  void UseVirtualClock() override;
  void RunFrames(int frames) override;
  std::int64_t NowMs() const override { return clock_.NowMs(); }
  void SetMinimumJitterDelayMs(int ms) override;
  int JitterDelayMs(int channel) override;
  void SetReceivedAudioTap(int channel, std::function<void(const std::int16_t*, std::size_t)> tap) override;
  void SetProcessedMicrophoneTap(std::function<void(const std::int16_t*, std::size_t)> tap) override;
  // Converting the atomic to its value is a load, so a count taken while the audio thread runs is
  // whole, though it may be out of date at once.
  std::uint64_t PacketsEncoded() const override { return encoded_; }

 private:
  // Returns a shared_ptr by value, so a channel taken out of the map by another thread stays alive
  // until the caller drops its copy.
  std::shared_ptr<Channel> Find(int channel);
  int Fail(int code, const char* operation);
  // An answer that is not there yet (no report from the far end so far):
  // -1 with the code for the caller, but no failure in the trace.
  int NotYet(int code, const char* operation);
  int Result(int code, const char* operation);
  void ProcessFrame();
  // The microphone's frame through the processing (device lock held).
  void TakeMicrophone(std::int16_t* microphone, bool captured);
  // Takes the channels as a list of shared pointers instead of reading the map, so a channel
  // deleted during the call is not destroyed under it. The frame is const here, whereas
  // TakeMicrophone works on it in place and so has to come first.
  void SendMicrophone(const std::vector<std::shared_ptr<Channel>>& channels, const std::int16_t* microphone);
  void AudioThread();
  void StopAudioThread();

  std::atomic<int> lastError_{0};
  EngineClock clock_;
  bool initialised_ = false;
  bool virtualClock_ = false;
  std::int64_t frames_ = 0;
  // In milliseconds; the default is the length of one frame, as 50 owed frames make 500 ms.
  int minimumJitterDelayMs_ = 10;
  bool dtmfFeedback_ = false;

  // Guards the map and the next number, not what goes on inside a channel. Being separate from
  // deviceMutex_, it lets a lookup go ahead while a device is in use.
  std::mutex channelsMutex_;
  // Ordered by number, so a walk over the map meets the channels in ascending order.
  std::map<int, std::shared_ptr<Channel>> channels_;
  int nextChannel_ = 0;

  // Devices and processing: used on the audio thread, changed under the lock.
  std::mutex deviceMutex_;
  // The mutex above is not recursive: code that runs with it held, such as TakeMicrophone, must
  // not lock it again or it will deadlock.
  std::shared_ptr<IDeviceLayer> layer_;
  std::unique_ptr<ICaptureDevice> capture_;
  std::unique_ptr<IPlayoutDevice> playout_;
  std::unique_ptr<AudioProcessor> processor_;
  std::unique_ptr<SharedEncoders> encoders_;  // audio thread
  std::atomic<std::uint64_t> encoded_{0};
  std::function<void(const std::int16_t*, std::size_t)> microphoneTap_;
  // Atomic so that a level can be read without waiting for the device lock; the peak beside it is
  // a plain value and needs the rule of this group.
  std::atomic<unsigned> inputLevel_{0};
  unsigned inputPeak_ = 0;
  // Frames the microphone owes: ticks that waited for its late audio
  // (device lock). At most kMostOwedFrames, the most the sound server's
  // queue keeps (500 ms); beyond that silence goes out. Repaid up to
  // kRepaidPerFrame frames a tick once the audio comes, so the delay does
  // not stay.
  static constexpr int kMostOwedFrames = 50;
  // Has to be above zero or a debt would never shrink. A full debt of 50 frames takes at least 13
  // ticks to repay, twelve of 4 frames and one of 2, which is about 130 ms.
  static constexpr int kRepaidPerFrame = 4;
  int owed_ = 0;
  int inputFrames_ = 0;

  // Guards stopThread_, which is a plain bool. Setting the flag under this lock before notifying
  // keeps a thread that is just about to wait from missing the wake-up.
  std::mutex threadMutex_;
  std::condition_variable threadWake_;
  bool stopThread_ = false;
  // Declared last and so destroyed first, but that does not join it; the thread uses the members
  // above and must have ended before any of them is destroyed.
  std::thread thread_;
};

}  // namespace sonvex
