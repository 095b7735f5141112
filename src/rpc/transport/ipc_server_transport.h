#pragma once
// The listening side of the shared-memory transport (see ipc_transport.h for
// the objects and their layout). The RPC client library's event router serves
// its events on one; the engine connects with an IpcTransport.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <thrift/transport/TServerTransport.h>

#include "rpc/transport/shared_block.h"

namespace varko {
namespace priv {

class IpcTransport;

// What the accepted transports share with their server transport; it may
// outlive the server transport while a child still refers to it.
class IpcServerCore {
 public:
  std::mutex mutex;
  std::condition_variable wake;
  bool interrupted = false;
  std::set<IpcTransport*> children;
  std::optional<NamedSemaphore> listen;
  std::optional<NamedSemaphore> accept;

  void addChild(IpcTransport* child) { children.insert(child); }
  void removeChild(IpcTransport* child);
  // A child whose wait timed out or was interrupted: its pending accept post is taken back.
  void removeFailedChild(IpcTransport* child);
};

class IpcServerTransport : public apache::thrift::transport::TServerTransport {
 public:
  IpcServerTransport(const std::string& channelName, std::int32_t serviceId);
  ~IpcServerTransport() override;

  bool isOpen() const override;
  void listen() override;
  void interrupt() override;
  void interruptChildren() override;
  void close() override;

  // The names every object of this channel starts with.
  const std::string& base() const { return base_; }
  // How long an accept waits for the connecting side's acknowledgement.
  static constexpr int kAcknowledgeTimeoutMs = 10000;

 protected:
  std::shared_ptr<apache::thrift::transport::TTransport> acceptImpl() override;

 private:
  const std::string channelName_;
  const std::int32_t serviceId_;
  const std::string base_;
  std::shared_ptr<IpcServerCore> core_;
};

// The object names of a channel.
std::string IpcBaseName(const std::string& channelName, std::int32_t serviceId);
std::string IpcListenName(const std::string& base);
std::string IpcAcceptName(const std::string& base);
std::string IpcHandOffName(const std::string& base);
std::string IpcConnectionName(const std::string& base, std::uint32_t connectionId);

}  // namespace priv
}  // namespace varko
