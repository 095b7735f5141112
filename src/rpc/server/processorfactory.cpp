#include "rpc/server/processorfactory.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/transport/TSocket.h>

#include "engine/account/iuser_account.h"
#include "rpc/server/callservicehandler.h"
#include "rpc/server/callsnapshot.h"
#include "rpc/server/enginehandler.h"
#include "platform/loopback_peer.h"
#include "rpc/events/rpc_log.h"

namespace api {

namespace {

// Ends the connection at its first message.
class Refusal : public apache::thrift::TProcessor {
 public:
  bool process(std::shared_ptr<apache::thrift::protocol::TProtocol>,
               std::shared_ptr<apache::thrift::protocol::TProtocol>, void*) override {
    return false;
  }
};

}  // namespace

ProcessorFactory::ProcessorFactory(RpcServer& server, boost::shared_ptr<mdl::IUserAccount> account)
    : server_(server),
      account_(std::move(account)),
      snapshot_(std::make_shared<CallSnapshot>(account_ ? account_->GetLocalCallManager() : nullptr)) {}

ProcessorFactory::~ProcessorFactory() = default;

std::shared_ptr<apache::thrift::TProcessor> ProcessorFactory::getProcessor(
    const apache::thrift::TConnectionInfo& connection) {
  // The loopback answers every user of the machine: only this user's programs are served.
  auto* socket = dynamic_cast<apache::thrift::transport::TSocket*>(connection.transport.get());
  const std::optional<uid_t> peer = socket ? platform::LoopbackPeerUser(socket->getSocketFD()) : std::nullopt;
  if (!peer || *peer != geteuid()) {
    BLOG_ERROR(RpcLog()) << L"Refusing an RPC connection of another user";
    if (socket) ::shutdown(socket->getSocketFD(), SHUT_RDWR);
    return std::make_shared<Refusal>();
  }
  const std::uint32_t id = ++count_;
  auto processor = std::make_shared<apache::thrift::TMultiplexedProcessor>();
  auto callService = std::make_shared<CallServiceHandler>(id, account_, switcher_, snapshot_);
  callService->connect();
  processor->registerProcessor("CallService", std::make_shared<varko::remoting::CallServiceProcessor>(callService));
  // Dropping a client shuts its socket: its connection thread then ends as for a client that left.
  std::weak_ptr<apache::thrift::transport::TTransport> weak = connection.transport;
  auto drop = [weak] {
    const auto transport = weak.lock();
    auto* socket = dynamic_cast<apache::thrift::transport::TSocket*>(transport.get());
    if (socket && socket->getSocketFD() >= 0) ::shutdown(socket->getSocketFD(), SHUT_RDWR);
  };
  auto engine = std::make_shared<EngineHandler>(server_, id, *peer, account_, callService, drop);
  processor->registerProcessor("RpcEngine", std::make_shared<varko::remoting::priv::RpcEngineProcessor>(engine));
  return processor;
}

}  // namespace api
