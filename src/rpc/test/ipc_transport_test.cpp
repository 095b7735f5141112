// The shared-memory transport between two ends of this process, and against
// another process that dies: chunks, handshake, heartbeat and the rules that
// keep a channel to its user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <thrift/transport/TTransportException.h>

#include "rpc/transport/ipc_server_transport.h"
#include "rpc/transport/ipc_transport.h"
#include "rpc/transport/shared_block.h"
#include "forked_peer.h"

namespace {

using apache::thrift::transport::TTransportException;
using varko::priv::IpcServerTransport;
using varko::priv::IpcTransport;

// A channel name of the test's own, so that parallel runs never meet.
std::string ChannelName(const char* what) {
  return std::string("rpc-test-") + what + "-" + std::to_string(getpid());
}

// A listening side and one connection to it, both ends in this process.
struct Pair {
  explicit Pair(const std::string& name) : server(name, 7) {
    server.listen();
    auto accepted = std::async(std::launch::async, [this] { return server.accept(); });
    client = std::make_shared<IpcTransport>(name, 7, &connectionId);
    client->open();
    accepting = accepted.get();
  }

  IpcServerTransport server;
  std::int32_t connectionId = 0;
  std::shared_ptr<IpcTransport> client;
  std::shared_ptr<apache::thrift::transport::TTransport> accepting;
};

TEST(IpcTransportTest, ChunksArriveWholeAndInOrderAndReadsNeverCrossThem) {
  Pair pair(ChannelName("chunks"));
  EXPECT_GT(pair.connectionId, 0);
  std::vector<uint8_t> sent(100000);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7);
  // The writer blocks after the first chunk until the reader drained it.
  auto writer = std::async(std::launch::async, [&] {
    pair.accepting->write(sent.data(), static_cast<uint32_t>(sent.size()));
    pair.accepting->flush();
  });
  std::vector<uint8_t> got(sent.size());
  std::vector<uint32_t> reads;
  for (std::size_t at = 0; at < got.size();) {
    const uint32_t n = pair.client->read(got.data() + at, static_cast<uint32_t>(got.size() - at));
    reads.push_back(n);
    at += n;
  }
  writer.get();
  EXPECT_EQ(reads, (std::vector<uint32_t>{65536, 34464}));
  EXPECT_EQ(got, sent);

  // Small reads of one chunk: 4, 4, 2.
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  pair.client->write(ten, 10);
  uint8_t part[4];
  std::vector<uint32_t> small;
  for (int i = 0; i < 3; ++i) small.push_back(pair.accepting->read(part, 4));
  EXPECT_EQ(small, (std::vector<uint32_t>{4, 4, 2}));
  EXPECT_EQ(part[0], 9);
  EXPECT_EQ(part[1], 10);
}

// A write that must not wait takes one chunk while the peer has taken the
// last, nothing while it has not or once the connection is closed.
TEST(IpcTransportTest, AWriteThatMustNotWaitTakesOnlyWhatFitsNow) {
  Pair pair(ChannelName("try"));
  std::vector<uint8_t> big(IpcTransport::kChunk + 10, 5);
  EXPECT_EQ(pair.client->tryWrite(big.data(), static_cast<uint32_t>(big.size())), IpcTransport::kChunk);
  EXPECT_EQ(pair.client->tryWrite(big.data(), 10), 0u) << "the peer has not taken the chunk";
  std::vector<uint8_t> got(IpcTransport::kChunk);
  EXPECT_EQ(pair.accepting->read(got.data(), static_cast<uint32_t>(got.size())), IpcTransport::kChunk);
  const uint8_t three[3] = {1, 2, 3};
  EXPECT_EQ(pair.client->tryWrite(three, 3), 3u);
  uint8_t back[3] = {};
  EXPECT_EQ(pair.accepting->read(back, 3), 3u);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(three, three + 3));

  pair.accepting->close();
  EXPECT_EQ(pair.client->tryWrite(three, 3), 0u);
  // The waiting write still reports why.
  try {
    pair.client->write(three, 3);
    ADD_FAILURE() << "a write on a closed connection went through";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::END_OF_FILE);
  }
}

TEST(IpcTransportTest, ConnectionIdsKeepRisingAcrossServerTransports) {
  Pair first(ChannelName("ids-a"));
  Pair second(ChannelName("ids-b"));
  EXPECT_GT(second.connectionId, first.connectionId);
}

TEST(IpcTransportTest, ClosingOneEndEndsThePeersWaitWithEndOfFile) {
  Pair pair(ChannelName("close"));
  auto reader = std::async(std::launch::async, [&] {
    uint8_t byte;
    pair.client->read(&byte, 1);
  });
  pair.accepting->close();
  try {
    reader.get();
    FAIL() << "the read did not end with the close";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::END_OF_FILE);
  }
  EXPECT_FALSE(pair.client->isOpen());
}

TEST(IpcTransportTest, InterruptingTheChildrenEndsABlockedReadAndThePeersNextWrite) {
  Pair pair(ChannelName("interrupt"));
  auto reader = std::async(std::launch::async, [&] {
    uint8_t byte;
    pair.accepting->read(&byte, 1);
  });
  pair.server.interruptChildren();
  try {
    reader.get();
    FAIL() << "the read was not interrupted";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::INTERRUPTED);
  }
  // The peer's next wait on that half, a write, ends the same way.
  const uint8_t byte = 1;
  try {
    pair.client->write(&byte, 1);
    FAIL() << "the peer's write was not interrupted";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::INTERRUPTED);
  }
}

TEST(IpcTransportTest, APeerThatDiesIsNoticedByTheHeartbeat) {
  const std::string name = ChannelName("killed");
  IpcServerTransport server(name, 3);
  server.listen();
  // The other process connects and waits to be killed.
  std::shared_ptr<apache::thrift::transport::TTransport> accepted;
  std::thread accepting([&] { accepted = server.accept(); });
  const pid_t child = rpctest::ForkConnectedPeer([&] {
    static IpcTransport peer(name, 3);
    peer.open();
  });
  accepting.join();
  ASSERT_GT(child, 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  uint8_t byte;
  try {
    accepted->read(&byte, 1);
    FAIL() << "the read outlived the peer";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::END_OF_FILE);
  }
}

TEST(IpcTransportTest, ChannelObjectsAreTheUsersAloneAndOthersAreRefused) {
  const std::string name = ChannelName("mode");
  IpcServerTransport server(name, 5);
  server.listen();
  const std::string listen = "/dev/shm/" + varko::priv::IpcListenName(server.base());
  struct stat info {};
  ASSERT_EQ(stat(listen.c_str(), &info), 0) << listen;
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, geteuid());

  // An object someone else left open to all under an expected name is not used.
  const std::string foreign = ChannelName("foreign");
  const std::string posix = "/" + varko::priv::IpcAcceptName(varko::priv::IpcBaseName(foreign, 5));
  const int fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0666), 0);
  ASSERT_EQ(ftruncate(fd, 12), 0);
  close(fd);
  IpcTransport client(foreign, 5);
  try {
    client.open();
    FAIL() << "a channel open to others was used";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::NOT_OPEN);
    EXPECT_NE(std::string(e.what()).find("not this user's alone"), std::string::npos) << e.what();
  }
  shm_unlink(posix.c_str());
}

TEST(IpcTransportTest, AConnectionLeavesNothingBehindOnceBothEndsMapIt) {
  const std::string name = ChannelName("leftovers");
  {
    Pair pair(name);
    const std::string block =
        "/dev/shm/" + varko::priv::IpcConnectionName(pair.server.base(), static_cast<std::uint32_t>(pair.connectionId));
    EXPECT_NE(access(block.c_str(), F_OK), 0) << block << " is still there";
    EXPECT_NE(access(("/dev/shm/" + varko::priv::IpcHandOffName(pair.server.base())).c_str(), F_OK), 0);
  }
  IpcServerTransport closed(name, 7);
  EXPECT_NE(access(("/dev/shm/" + varko::priv::IpcListenName(closed.base())).c_str(), F_OK), 0);
}

}  // namespace
