/*
 * Sits between the media library's receive thread and the base transport: a received packet is
 * counted, logged at intervals, announced to listeners and then either dropped or handed on to the
 * base class. The signal does not fire on the receive thread but is posted through the thread
 * switcher made in the constructor. The call ID is written from outside while the receive thread
 * logs it, so both sides go through one mutex. Shutdown closes the sockets in the base class
 * before the members here go away.
 */
#include "engine/media/voice_channel/voice_channel_transport.h"

#include <string>

#include "brisolutils/crypto.h"
#include "brisolutils/log.h"
#include "brisolutils/thread_switcher.h"

namespace webrtc {

// The constructor is private, so std::make_shared cannot reach it. The shared pointer also sets up
// weak_from_this, without which IncomingRTPPacket would discard every packet.
std::shared_ptr<VoiceChannelTransport> VoiceChannelTransport::Create(webrtc::VoENetwork* network, int channel,
                                                                     bool ipv6, int sessionId) {
  return std::shared_ptr<VoiceChannelTransport>(new VoiceChannelTransport(network, channel, ipv6, sessionId));
}

VoiceChannelTransport::VoiceChannelTransport(webrtc::VoENetwork* network, int channel, bool ipv6, int sessionId)
    : sonvex::VoiceChannelTransport(network, channel, ipv6),
      channel_(channel),
      sessionId_(sessionId),
      switcher_(std::make_shared<ThreadSwitcher>()) {
  BLOG_DEBUG_UC(brisol::log_channel::voiceengine, UseCase())
      << L"New VoiceChannelTransport. Channel: " << channel_ << L" SessionID: " << sessionId_;
}

VoiceChannelTransport::~VoiceChannelTransport() {
  // The receive thread may still be inside IncomingRTPPacket of this very
  // object; closing the sockets first waits for it, before anything of the
  // derived object goes.
  sonvex::VoiceChannelTransport::Destroy();
  // IncomingRTPPacket posts through the switcher, so it may go only after the sockets are closed.
  switcher_.reset();
}

std::wstring VoiceChannelTransport::CallId() const {
  // The copy to return is made before the lock is released, so a SetCallId running at the same
  // time cannot change it halfway.
  std::lock_guard<std::mutex> lock(callIdMutex_);
  return callId_;
}

std::wstring VoiceChannelTransport::UseCase() const { return std::to_wstring(sessionId_) + L" - " + CallId(); }

void VoiceChannelTransport::SetCallId(const std::wstring& callId) {
  std::lock_guard<std::mutex> lock(callIdMutex_);
  callId_ = callId;
}

VoiceChannelTransport::RtpPacketSignal::Connection VoiceChannelTransport::ConnectOnRTPPacket(
    const RtpPacketSignal::Slot& slot) {
  return rtpPacket_.Connect(slot);
}

void VoiceChannelTransport::Destroy() {
  // A second call returns here and does not repeat the log. The destructor bypasses this method
  // and calls the base version itself, with or without an earlier Destroy.
  if (destroyed_) return;
  destroyed_ = true;
  BLOG_DEBUG_UC(brisol::log_channel::voiceengine, UseCase())
      << L"Delete VoiceChannelTransport. Channel: " << channel_ << L" CallID: " << CallId() << L" SessionID: "
      << sessionId_ << L"   (" << packetCount_.load() << L" RTP packets since last log)";
  sonvex::VoiceChannelTransport::Destroy();
}

bool VoiceChannelTransport::IsDroppedShortG711(const std::int8_t* data, std::size_t len) {
  // The length is tested first so that data[1] exists. PCMA at 10 ms is 12 header bytes plus 80
  // samples, 92 bytes, and matches; at 20 ms it is 172 bytes and passes. With the marker bit set
  // the byte is 0x88, which does not match.
  return len >= 2 && len <= 140 && (static_cast<std::uint8_t>(data[1]) & ~0x10u) == 0x08;
}

void VoiceChannelTransport::IncomingRTPPacket(const std::int8_t* data, std::size_t len, const char* fromIp,
                                              std::uint16_t fromPort) {
  // The lock fails once the last shared pointer is gone, so a packet that arrives while the
  // destructor waits is ignored.
  const std::shared_ptr<VoiceChannelTransport> self = weak_from_this().lock();
  if (!self) return;

  // Tested before the increment, so a count of 0 posts at once, as do 10 and 20. Each log below
  // sets the count back to 0 and so restarts this rhythm.
  if (packetCount_.load() % 10 == 0) {
    switcher_->Post([self] { self->rtpPacket_(); });
  }
  const std::time_t now = std::time(nullptr);
  ++packetCount_;
  if (firstPacketTime_ == 0) {
    firstPacketTime_ = lastLogTime_ = now;
    BLOG_DEBUG_UC(brisol::log_channel::voiceengine, UseCase())
        << L"Incoming RTP packet. Size: " << len << L" / From: " << fromIp << L":" << fromPort
        << L"   (1st packet) " << L" CallID: " << CallId() << L" SessionID: " << sessionId_;
    packetCount_ = 0;
  } else {
    // Checked only when a packet comes in, so silence writes no log and the next packet reports
    // the whole gap.
    const double passed = std::difftime(now, lastLogTime_);
    if (passed >= 5.0) {
      BLOG_DEBUG_UC(brisol::log_channel::voiceengine, UseCase())
          << L"Incoming RTP packet. Size: " << len << L" / From: " << fromIp << L":" << fromPort << L"   ("
          << packetCount_.load() << L" packets since last log " << passed << L"secs ago)" << L" CallID: "
          << CallId() << L" SessionID: " << sessionId_;
      lastLogTime_ = now;
      packetCount_ = 0;
    }
  }

  // The drop comes after counting and signalling, so a dropped packet still tells listeners that
  // media arrive.
  if (dropShortG711_ && IsDroppedShortG711(data, len)) {
    BLOG_DEBUG_UC(brisol::log_channel::voiceengine, UseCase())
        << L"Dropping this G711 packet: length=" << len << L" ["
        << brisol::ToHexString(std::string(reinterpret_cast<const char*>(data), len)) << L"]" << L" / From: "
        << fromIp << L":" << fromPort << L" CallID: " << CallId() << L" SessionID: " << sessionId_;
    return;
  }
  sonvex::VoiceChannelTransport::IncomingRTPPacket(data, len, fromIp, fromPort);
}

}  // namespace webrtc
