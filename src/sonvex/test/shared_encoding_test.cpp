// Calls from one engine send the same microphone: those with the same codec
// settings share one encoding of it, and each still sends its own stream
// (muted, another codec, started at another moment).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <webrtc/common_types.h>

#include "media_harness.h"
#include "sonvex/engine_control.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_volume_control.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

namespace {

using mediatest::Peer;
using mediatest::TestTransport;

// Runs one sending engine with several channels, each towards its own receiver on loopback, and
// counts how many packets the engine encodes. A row names the calls' codecs, a muted call,
// staggered starts and the expected count. All engines are stepped by hand, the receivers only
// after the sender's datagrams have arrived. Each receiver records a wave file, which shows at the
// end whether its call carried the tone or silence.
struct SharingRow {
  const char* name;
  std::vector<const char*> codecs;  // one call each
  int muted;                        // the call muted, -1: none
  bool startApart;                  // each call starts a frame after the one before
  int encodedPer20Ms;               // packets the engine encodes
};

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const SharingRow& row, std::ostream* os) { *os << row.name; }

class SharedEncoding : public ::testing::TestWithParam<SharingRow> {};

TEST_P(SharedEncoding, encodesOncePerCodecAndEveryCallSendsItsOwnStream) {
  const SharingRow& row = GetParam();
  testsupport::TempDir temp;
  const std::size_t calls = row.codecs.size();
  // The sender's own channel is the first call; the others are added.
  Peer sender(std::make_unique<mediatest::ToneCapture>(1000, 0.3), "");
  // channels[i] is call i, while transports holds only the added calls: the transport of call i is
  // transports[i - 1].
  std::vector<int> channels{sender.channel};
  std::vector<std::unique_ptr<TestTransport>> transports;
  std::vector<std::unique_ptr<Peer>> receivers;
  for (std::size_t i = 0; i < calls; ++i) {
    receivers.push_back(std::make_unique<Peer>(nullptr, (temp.Path() / (std::to_string(i) + ".wav")).string()));
    TestTransport* transport = sender.transport.get();
    if (i > 0) {
      channels.push_back(sender.base->CreateChannel());
      transports.push_back(std::make_unique<TestTransport>(sender.network.get(), channels[i], false));
      transport = transports.back().get();
      bool bound = false;
      // A port that was free when looked up can be taken before it is bound, so each attempt asks
      // for new ones.
      for (int attempt = 0; attempt < 50 && !bound; ++attempt)
        bound = transport->SetLocalReceiver(testsupport::FreeUdpPorts(2), "127.0.0.1") == 0;
      ASSERT_TRUE(bound);
    }
    ASSERT_EQ(0, transport->SetSendDestination("127.0.0.1", receivers[i]->port));
    const char* codec = row.codecs[i];
    // Every codec but opus is looked up at 8000 Hz, so a row with a codec of another rate needs a
    // change here.
    const int plfreq = std::string(codec) == "opus" ? 48000 : 8000;
    ASSERT_EQ(0, sender.codec->SetSendCodec(channels[i], mediatest::CodecByName(sender, codec, plfreq)));
    ASSERT_EQ(0, receivers[i]->base->StartReceive(receivers[i]->channel));
    ASSERT_EQ(0, receivers[i]->base->StartPlayout(receivers[i]->channel));
  }
  if (row.muted >= 0) {
    ASSERT_EQ(0, sender.volume->SetInputMute(channels[static_cast<std::size_t>(row.muted)], true));
  }

  auto sent = [&](std::size_t i) { return i == 0 ? sender.transport.get() : transports[i - 1].get(); };
  // One 10 ms step of all engines. Waiting until each receiver has handled what was sent to it
  // keeps socket timing out of the recordings. The 5 s limit is shared by all receivers, and
  // running into it does not itself fail the test.
  auto frame = [&] {
    sender.control->RunFrames(1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (std::size_t i = 0; i < calls; ++i)
      while (receivers[i]->transport->DatagramsHandled() < sent(i)->DatagramsSent() &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    for (auto& r : receivers) r->control->RunFrames(1);
  };
  for (std::size_t i = 0; i < calls; ++i) {
    ASSERT_EQ(0, sender.base->StartSend(channels[i]));
    // With calls starting 10 ms apart and packets of 20 ms, the second and fourth calls start in
    // the middle of a packet.
    if (row.startApart) frame();
  }
  // The first second is left out of the count, so the starts do not affect it.
  for (int i = 0; i < 100; ++i) frame();
  const std::uint64_t before = sender.control->PacketsEncoded();
  for (int i = 0; i < 200; ++i) frame();
  const std::uint64_t encoded = sender.control->PacketsEncoded() - before;

  // 200 frames of 10 ms are 100 packet times: twoCodecs expects 2 * 100 = 200 encoded packets,
  // although its four calls send about 400.
  EXPECT_EQ(static_cast<std::uint64_t>(row.encodedPer20Ms) * 100, encoded);
  for (std::size_t i = 0; i < calls; ++i) {
    receivers[i].reset();  // writes its wave file out
    auto wave = mediatest::ReadWave((temp.Path() / (std::to_string(i) + ".wav")).string());
    mediatest::ToneReport tone = mediatest::AnalyseTone(wave, 1000, 1000, 3000);
    if (static_cast<int>(i) == row.muted) {
      // 3 s at 48 kHz are 144000 samples; the check below reads samples 48000 to 143999 and needs
      // them all.
      ASSERT_GE(wave.size(), 144000u);
      EXPECT_LT(mediatest::RmsOf(wave.data() + 48000, 96000), 100) << "call " << i << " is muted";
    } else {
      EXPECT_GE(tone.present, 0.95) << "call " << i << " (" << row.codecs[i] << ")";
    }
  }
  // Each added transport was built for its channel, so it goes before the channel is deleted.
  for (std::size_t i = 1; i < calls; ++i) {
    transports[i - 1].reset();
    sender.base->DeleteChannel(channels[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SharedEncoding,
    ::testing::Values(SharingRow{"oneCall", {"opus"}, -1, false, 1},
                      SharingRow{"fourOpusCalls", {"opus", "opus", "opus", "opus"}, -1, false, 1},
                      // A call that starts between another's packets takes
                      // the encoding's audio towards its next packet.
                      SharingRow{"startedAFrameApart", {"opus", "opus", "opus", "opus"}, -1, true, 1},
                      // The muted call encodes its silence alone.
                      SharingRow{"oneMuted", {"opus", "opus", "opus", "opus"}, 0, false, 2},
                      SharingRow{"twoCodecs", {"opus", "PCMU", "opus", "PCMU"}, -1, false, 2}),
    [](const ::testing::TestParamInfo<SharingRow>& info) { return std::string(info.param.name); });

}  // namespace
