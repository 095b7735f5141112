#include "rpc/server/processorfactory.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/transport/TSocket.h>

#include "engine/account/iuser_account.h"
#include "rpc/server/callservicehandler.h"
#include "rpc/server/callsnapshot.h"
#include "rpc/server/enginehandler.h"
#include "rpc/events/rpc_log.h"
#include "rpc/transport/own_user_admission.h"

namespace api {

ProcessorFactory::ProcessorFactory(RpcServer& server, boost::shared_ptr<mdl::IUserAccount> account)
    : server_(server),
      account_(std::move(account)),
      snapshot_(std::make_shared<CallSnapshot>(account_ ? account_->GetLocalCallManager() : nullptr)) {}

ProcessorFactory::~ProcessorFactory() = default;

std::shared_ptr<apache::thrift::TProcessor> ProcessorFactory::getProcessor(
    const apache::thrift::TConnectionInfo& connection) {
  // The loopback answers every user of the machine: only this user's programs are served.
  if (!varko::priv::IsOwnUsersTcpPeer(connection.transport.get())) {
    BLOG_ERROR(RpcLog()) << L"Refusing an RPC connection of another user";
    return varko::priv::RefuseConnection(connection.transport.get());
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
  // Admitted above, the peer is this user: wrong keys are counted against it.
  auto engine = std::make_shared<EngineHandler>(server_, id, geteuid(), account_, callService, drop);
  processor->registerProcessor("RpcEngine", std::make_shared<varko::remoting::priv::RpcEngineProcessor>(engine));
  return processor;
}

}  // namespace api
