#pragma once
// The shared-memory Thrift transport of one connection, on both sides.
//
// Objects, for a channel name N, service id S and user suffix X ("_" + uid):
//   "N_S_listen" X, "N_S_accept" X   named semaphores of the listening side
//   "N_S_ipc_mem" X                  8-byte hand-off block of one handshake
//   "N_S_<connection id>_ipc_mem" X  the connection: two halves of 65564 bytes,
//                                    half 0 from the accepting side, half 1 back
// Each half: space count, data count, heartbeat count, spin lock, state byte
// (0 open, 1 closed, 2 interrupted, 3 timed out), chunk length, read position,
// 65536 bytes of data. One chunk per direction is in flight; a heartbeat goes
// every 500 ms, and 1500 ms without the peer's closes the connection.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <thrift/transport/TVirtualTransport.h>

#include "rpc/transport/shared_block.h"

namespace varko {
namespace priv {

class IpcServerCore;

class IpcTransport : public apache::thrift::transport::TVirtualTransport<IpcTransport> {
 public:
  static constexpr std::uint32_t kChunk = 65536;
  static constexpr std::size_t kHalfSize = 65564;
  static constexpr std::size_t kBlockSize = 2 * kHalfSize;

  // Accepting side: made by the server transport for the connection id it gave.
  IpcTransport(const std::string& channelName, std::int32_t serviceId, std::uint32_t connectionId,
               std::weak_ptr<IpcServerCore> server);
  // Connecting side: `connectionId`, when given, receives the id the listening side assigned.
  IpcTransport(const std::string& channelName, std::int32_t serviceId, std::int32_t* connectionId = nullptr);
  ~IpcTransport() override;

  bool isOpen() const override;
  bool peek() override;
  void open() override;
  void close() override;
  uint32_t read(uint8_t* buf, uint32_t len);
  void write(const uint8_t* buf, uint32_t len);
  // Writes one chunk of at most kChunk bytes when the peer has taken the last
  // one, without waiting; returns the bytes written (0: no room now, or the
  // connection is no longer open).
  std::uint32_t tryWrite(const uint8_t* buf, uint32_t len) noexcept;
  void flush() override;
  const std::string getOrigin() const override { return base_; }

  // Ends every wait of this transport with INTERRUPTED (the peer's too).
  void interrupt() { interrupted_ = true; }
  // The server transport lets go of its children before it goes.
  void detachFromServer();

  // How long the connecting side waits for the listening side to accept.
  static constexpr int kConnectTimeoutMs = 10000;
  static constexpr int kHeartbeatCycleMs = 10;
  static constexpr int kHeartbeatEveryCycles = 50;
  static constexpr int kSilenceLimitMs = 1500;

 private:
  struct Half;
  Half* half(int index) const;
  Half* writeHalf() const { return half(accepting_ ? 0 : 1); }
  Half* readHalf() const { return half(accepting_ ? 1 : 0); }
  void waitOn(Half* h, std::uint32_t* count);
  void closeHalf(Half* h);
  void startHeartbeat();
  void stopHeartbeat();
  void heartbeat();
  void openAccepting();
  void openConnecting();
  void notifyFailure(const apache::thrift::transport::TTransportException& e);
  void leaveServer(bool failed);

  const std::string base_;
  const bool accepting_;
  const std::uint32_t connectionId_;
  std::int32_t* connectionIdOut_;
  std::weak_ptr<IpcServerCore> server_;
  std::mutex serverMutex_;

  SharedBlock block_;
  std::atomic<bool> interrupted_{false};

  std::mutex heartbeatMutex_;
  std::condition_variable heartbeatWake_;
  bool stopping_ = false;
  std::thread heartbeat_;
};

}  // namespace priv
}  // namespace varko
