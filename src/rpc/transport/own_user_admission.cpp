/*
 * Decides whether an accepted Thrift connection comes from this process's own user, and supplies
 * the way to turn it down. The check rests on the socket descriptor, so a null transport, one that
 * is no TSocket or one already closed is not admitted.
 */
#include "rpc/transport/own_user_admission.h"

#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include <thrift/TProcessor.h>
#include <thrift/transport/TSocket.h>

#include "platform/loopback_peer.h"

namespace varko {
namespace priv {

namespace {

class Refusal : public apache::thrift::TProcessor {
 public:
  bool process(std::shared_ptr<apache::thrift::protocol::TProtocol>,
               std::shared_ptr<apache::thrift::protocol::TProtocol>, void*) override {
    return false;
  }
};

}  // namespace

bool IsOwnUsersTcpPeer(apache::thrift::transport::TTransport* accepted) {
  auto* socket = dynamic_cast<apache::thrift::transport::TSocket*>(accepted);
  if (!socket || socket->getSocketFD() < 0) return false;
  const std::optional<uid_t> peer = platform::LoopbackPeerUser(socket->getSocketFD());
  return peer && *peer == geteuid();
}

std::shared_ptr<apache::thrift::TProcessor> RefuseConnection(apache::thrift::transport::TTransport* accepted) {
  auto* socket = dynamic_cast<apache::thrift::transport::TSocket*>(accepted);
  // Shut down rather than closed, because the TSocket still owns the descriptor.
  if (socket && socket->getSocketFD() >= 0) ::shutdown(socket->getSocketFD(), SHUT_RDWR);
  return std::make_shared<Refusal>();
}

}  // namespace priv
}  // namespace varko
