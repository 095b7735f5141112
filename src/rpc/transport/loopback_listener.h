#pragma once
// The listening end of the loopback TCP links of the interface (the engine's
// RPC server, the client library's event servers).
//
// The port is taken by binding it: the socket that won the bind is the one
// that listens, so no other program can take the port between a check and
// the use, and nothing waits for another program while a port is chosen (a
// connect() to a neighbour's listener whose queue is full waits minutes for
// its SYN retries). The listener accepts on a thread of its own whatever the
// server does meanwhile: a peer of another user is closed at once, a peer of
// this user waits in a short queue of its own until the server takes it, and
// one past that queue is closed at once. The kernel's queue of the port so
// never fills, however long the server serves one peer.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <thrift/transport/TServerTransport.h>

namespace varko {
namespace priv {

class LoopbackListener : public apache::thrift::transport::TServerTransport {
 public:
  struct Options {
    // Peers of this user accepted but not yet taken by the server.
    std::size_t pendingBound = 16;
    // Told (on the accepting thread) why a peer was closed unserved; the
    // first of a kind and then every 1000th, so a flood does not flood it.
    std::function<void(const std::string&)> log;
  };

  // Binds 127.0.0.1 on the first port of first..last that takes the bind
  // and the listen; when none of them does, on a port the kernel chooses
  // (the clients find it where the owner announces it). Throws
  // std::runtime_error when no port at all can be bound.
  static std::shared_ptr<LoopbackListener> InRange(std::uint16_t first, std::uint16_t last, Options options);
  // Binds exactly `port`; throws std::runtime_error when it is taken.
  static std::shared_ptr<LoopbackListener> OnPort(std::uint16_t port, Options options);

  ~LoopbackListener() override;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t port() const { return port_; }
  // Peers closed unserved so far: another user's, and this user's past the bound.
  std::size_t refusedOtherUsers() const;
  std::size_t refusedOverBound() const;

  // TServerTransport. The socket listens and is accepted on from the bind
  // on, so `listen` has nothing left to do; `interrupt` ends a waiting
  // accept and the accepting thread, `interruptChildren` every connection
  // handed out.
  bool isOpen() const override;
  void listen() override;
  void interrupt() override;
  void interruptChildren() override;
  void close() override;
  THRIFT_SOCKET getSocketFD() override { return listening_; }

 protected:
  std::shared_ptr<apache::thrift::transport::TTransport> acceptImpl() override;

 private:
  LoopbackListener(int listening, std::uint16_t port, Options options);
  void acceptLoop();
  void refuse(int fd, std::size_t& count, const char* why);
  void stopAccepting();

  int listening_;
  const std::uint16_t port_;
  const Options options_;
  // Written once to end a poll of the accepting thread.
  int wakeReader_ = -1;
  int wakeWriter_ = -1;
  // Readable once the connections handed out are to end (Thrift's TSocket
  // polls it beside its own socket).
  std::shared_ptr<int> childInterruptReader_;
  int childInterruptWriter_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<int> pending_;
  bool interrupted_ = false;
  bool closed_ = false;
  std::size_t refusedOtherUsers_ = 0;
  std::size_t refusedOverBound_ = 0;
  std::mutex joinMutex_;
  std::thread acceptor_;
};

}  // namespace priv
}  // namespace varko
