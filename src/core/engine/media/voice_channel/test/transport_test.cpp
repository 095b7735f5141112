// The voice channel's transport and keep-alive on real sockets.

#include "engine/media/voice_channel/voice_channel_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "brisolutils/test/log_capture.h"
#include "engine/media/voice_channel/stun_packet_sender.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "sonvex/voe_base.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "voice_test_fixture.h"

namespace {

using namespace std::chrono_literals;

// The two length checks let a test ask for 0 or 1 bytes without writing past the end. From two
// bytes on, the data starts like an RTP packet whose second byte the caller chooses.
std::vector<std::uint8_t> Datagram(std::size_t length, std::uint8_t second) {
  std::vector<std::uint8_t> d(length, 0xd5);
  if (length > 0) d[0] = 0x80;
  if (length > 1) d[1] = second;
  return d;
}

// A transport on a channel of a real engine, receiving on loopback.
class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = vctest::MakeEngine({"pcmu/8000"});
    channel = engine->GetBaseInterface()->CreateChannel();
    ASSERT_GE(channel, 0);
    transport = webrtc::VoiceChannelTransport::Create(engine->GetNetworkInterface().get(), channel, false, 4711);
    // Another test may take the port between the look-up and the bind.
    for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
      const std::uint16_t candidate = testsupport::FreeUdpPorts(2);
      if (transport->SetLocalReceiver(candidate, "127.0.0.1") == 0) port = candidate;
    }
    ASSERT_NE(0, port);
  }
  void TearDown() override {
    // The transport goes first, while the channel it was created for still exists.
    transport.reset();
    engine->GetBaseInterface()->DeleteChannel(channel);
  }
  // Sends and waits until the transport has handled everything sent so far.
  void Send(const std::vector<std::uint8_t>& datagram) {
    // Read before sending, so that growth of the count means this datagram was handled. Sending
    // one at a time keeps the packet counts in the tests exact.
    const auto before = transport->DatagramsHandled();
    peer.SendTo(port, datagram);
    // An ASSERT in a helper returns from the helper alone; the calling test records the failure
    // and carries on.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return transport->DatagramsHandled() > before; }));
  }

  std::shared_ptr<mdl::VoiceEngine> engine;
  int channel = -1;
  std::shared_ptr<webrtc::VoiceChannelTransport> transport;
  std::uint16_t port = 0;
  vctest::UdpPeer peer;
};

// The signal fires for the first packet, again for the second (the first
// packet's log restarts the count) and then for every tenth.
TEST_F(TransportTest, RtpPacketSignalForTheFirstTwoPacketsThenEveryTenth) {
  int signals = 0;
  const auto connection = transport->ConnectOnRTPPacket([&signals] { ++signals; });
  testsupport::LogCapture log;
  // The signals fall on packets 1, 2, 12 and 22, which makes four.
  for (int i = 0; i < 22; ++i) Send(Datagram(172, 0x00));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return signals >= 4; }));
  // Gives a fifth signal that should not come the time to show itself.
  testsupport::RunLoopFor(50ms);
  EXPECT_EQ(4, signals);
  EXPECT_TRUE(vctest::AnyLineHas(log.Lines(), "Incoming RTP packet. Size: 172 / From: 127.0.0.1:" + std::to_string(peer.Port()) +
                              "   (1st packet)"));
  transport->Destroy();
  transport->Destroy();
  const auto lines = log.Lines();
  // Destroy ran twice but the line may appear once. It reports 21 packets because the count
  // restarted at the log for the first of the 22.
  EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
              return l.find("Delete VoiceChannelTransport. Channel: ") != std::string::npos &&
                     l.find("(21 RTP packets since last log)") != std::string::npos;
            }));
}

TEST(ShortG711Drop, Rule) {
  struct Row {
    std::size_t length;
    std::uint8_t second;
    bool dropped;
  };
  // The length limit includes 140 and ends before 141. In the second byte 0x18 is dropped like
  // 0x08, while 0x88, 0x09 and 0x00 pass, so the rule is not a plain comparison with 0x08.
  const Row rows[] = {
      {12, 0x08, true},  {140, 0x08, true},  {141, 0x08, false}, {12, 0x88, false}, {100, 0x18, true},
      {100, 0x00, false}, {2, 0x08, true},   {1, 0x00, false},   {100, 0x09, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.length) + " bytes, " + std::to_string(row.second));
    const auto d = Datagram(row.length, row.second);
    EXPECT_EQ(row.dropped, webrtc::VoiceChannelTransport::IsDroppedShortG711(
                               reinterpret_cast<const std::int8_t*>(d.data()), d.size()));
  }
}

// Off by default (it silences PCMA in 10 ms packets); on when asked for.
TEST_F(TransportTest, ShortG711DropOnlyWhenTurnedOn) {
  testsupport::LogCapture log;
  Send(Datagram(12, 0x08));
  Send(Datagram(12, 0x08));
  EXPECT_FALSE(vctest::AnyLineHas(log.Lines(), "Dropping this G711 packet"));
  transport->SetShortG711Drop(true);
  // Send waits for DatagramsHandled to grow, so the transport has to count a packet it drops as
  // handled too.
  Send(Datagram(12, 0x08));
  // The bracketed hex is the whole datagram: 80 08 from the header bytes, then the d5 filler.
  EXPECT_TRUE(vctest::AnyLineHas(log.Lines(), "Dropping this G711 packet: length=12 [8008d5d5d5d5d5d5d5d5d5d5] / From: 127.0.0.1:"));
}

TEST_F(TransportTest, KeepAliveStopsOnItsOwnOnceTheTransportIsGone) {
  vctest::UdpPeer remote;
  ASSERT_EQ(0, transport->SetSendDestination("127.0.0.1", remote.Port()));
  testsupport::ManualTimerSource timers;
  // The sender holds a weak pointer, so it does not keep the transport alive past the reset below.
  mdl::STUNPacketSender sender(transport, mdl::STUNPacketSender::kDefaultIntervalMs, timers);
  sender.Start();
  sender.Start();
  ASSERT_TRUE(remote.Receive());
  EXPECT_FALSE(remote.Receive(0)) << "a second Start sends nothing more";
  EXPECT_EQ(1u, timers.Pending());

  transport->Destroy();
  transport.reset();
  // The pending timer still fires once. It finds the transport gone, sends nothing and does not
  // arm itself again, which is why no timer is left.
  timers.Advance(mdl::STUNPacketSender::kDefaultIntervalMs);
  EXPECT_FALSE(sender.IsRunning());
  EXPECT_EQ(0u, timers.Pending());
  EXPECT_FALSE(remote.Receive(0));
}

}  // namespace
