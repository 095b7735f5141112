#include "resip/stack/stream_reads.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const std::string kOptions =
    "OPTIONS sip:a@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:5062;branch=z9hG4bK1\r\n"
    "Content-Length: 4\r\n\r\nbody";

struct FramedCase {
  const char* name;
  std::string head;
  std::size_t available;  // 0: the head's own size
  std::size_t length;
};

class FramedLengthTest : public ::testing::TestWithParam<FramedCase> {};

TEST_P(FramedLengthTest, FindsTheFirstMessageOrNothing) {
  const FramedCase& row = GetParam();
  EXPECT_EQ(resip::sofia::FramedLength(row.head, row.available ? row.available : row.head.size()), row.length);
}

const std::string kResponse = "SIP/2.0 200 OK\r\nCSeq: 1 OPTIONS\r\nl:0\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Heads, FramedLengthTest,
    ::testing::Values(
        FramedCase{"AloneInTheRead", kOptions, 0, kOptions.size()},
        FramedCase{"BeforeTheNext", kOptions + kOptions, 0, kOptions.size()},
        FramedCase{"WithTheKeepAlivesAfterIt", kOptions + "\r\n\r\n" + kOptions, 0, kOptions.size() + 4},
        FramedCase{"CompactNameNoBlanks", kResponse + kResponse, 0, kResponse.size()},
        FramedCase{"NameInAnyCase", "SIP/2.0 180 Ringing\r\ncontent-LENGTH :  2 \r\n\r\nab", 0, 47},
        FramedCase{"BareLineEnds", "SIP/2.0 200 OK\nContent-Length: 1\n\nxSIP", 0, 35},
        FramedCase{"BodyPastTheHead", kOptions.substr(0, kOptions.size() - 2), kOptions.size() + 100, kOptions.size()},
        FramedCase{"FoldedHeaderBeforeIt", "SIP/2.0 200 OK\r\nSubject: a\r\n b\r\nContent-Length: 0\r\n\r\n", 0, 53},
        FramedCase{"BodyNotAllThere", kOptions.substr(0, kOptions.size() - 2), 0, 0},
        FramedCase{"HeadersNotAllThere", kOptions.substr(0, 40), 1000, 0},
        FramedCase{"NoContentLength", "SIP/2.0 200 OK\r\nCSeq: 1 OPTIONS\r\n\r\n", 0, 0},
        FramedCase{"TwoContentLengths", "SIP/2.0 200 OK\r\nl: 0\r\nContent-Length: 3\r\n\r\nabc", 0, 0},
        FramedCase{"LengthNotANumber", "SIP/2.0 200 OK\r\nContent-Length: 1x\r\n\r\nab", 0, 0},
        FramedCase{"HugeLength", "SIP/2.0 200 OK\r\nContent-Length: 99999999999999999\r\n\r\n", 0, 0},
        FramedCase{"NoStartLine", "\r\n\r\n" + kOptions, 0, 0},
        FramedCase{"NotSip", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0, 0},
        FramedCase{"LengthNameOnlyAsAPrefix", "SIP/2.0 200 OK\r\nContent-Length-X: 0\r\nl: 1\r\n\r\nab", 0, 46}),
    [](const ::testing::TestParamInfo<FramedCase>& info) { return std::string(info.param.name); });

// A connection as sofia reads it: told how much to read, it reads that.
class Stream {
 public:
  Stream() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_); }
  ~Stream() {
    resip::sofia::ForgetStream(ends_[0]);
    close(ends_[0]);
    close(ends_[1]);
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // What one read takes, as sofia would be told.
  std::string Read() {
    int waiting = 0;
    if (ioctl(ends_[0], FIONREAD, &waiting) != 0 || waiting <= 0) return {};
    std::string bytes(resip::sofia::StreamReadSize(ends_[0], static_cast<std::size_t>(waiting)), '\0');
    EXPECT_EQ(read(ends_[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return bytes;
  }

 private:
  int ends_[2] = {-1, -1};
};

TEST(StreamReadSizeTest, MessagesThatCameTogetherAreReadOneAtATime) {
  Stream stream;
  stream.Send(kOptions + kResponse + kOptions);
  EXPECT_EQ(stream.Read(), kOptions);
  EXPECT_EQ(stream.Read(), kResponse);
  EXPECT_EQ(stream.Read(), kOptions);
  EXPECT_EQ(stream.Read(), "");
}

// The rest of a message that came in pieces is read without what follows
// it, though that came in the same piece.
TEST(StreamReadSizeTest, TheRestOfAMessageIsReadWithoutTheNext) {
  Stream stream;
  const std::size_t cut = kOptions.size() - 3;
  stream.Send(kOptions.substr(0, cut));
  EXPECT_EQ(stream.Read(), kOptions.substr(0, cut));
  stream.Send(kOptions.substr(cut) + kResponse);
  EXPECT_EQ(stream.Read(), kOptions.substr(cut));
  EXPECT_EQ(stream.Read(), kResponse);
}

// A header section that came in pieces is read up to where the message
// ends, not into the next.
TEST(StreamReadSizeTest, AHeadThatCameInPiecesIsReadUpToItsEnd) {
  Stream stream;
  stream.Send(kOptions.substr(0, 20));
  EXPECT_EQ(stream.Read(), kOptions.substr(0, 20));
  stream.Send(kOptions.substr(20, 40));
  EXPECT_EQ(stream.Read(), kOptions.substr(20, 40));
  stream.Send(kOptions.substr(60) + kResponse);
  EXPECT_EQ(stream.Read(), kOptions.substr(60));
  EXPECT_EQ(stream.Read(), kResponse);
}

// What cannot be framed is read as it stands.
TEST(StreamReadSizeTest, UnframedBytesAreReadWhole) {
  Stream stream;
  const std::string bytes = "\r\n" + kOptions + kOptions;
  stream.Send(bytes);
  EXPECT_EQ(stream.Read(), bytes);
}

}  // namespace
