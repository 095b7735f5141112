// vozerudiv-test-rpc-client: an outside application of the program's RPC
// interface, for tests that need one running as another user.
//
//   vozerudiv-test-rpc-client discover BUS KEY NAME   finds the program on the session bus BUS, connects,
//                                                     starts as client NAME with KEY; 0 when admitted and
//                                                     answered (it prints whether the program is signed in)
//   vozerudiv-test-rpc-client direct PORT KEY NAME    connects to 127.0.0.1:PORT itself and starts; 0 when
//                                                     answered, 3 when the program closed the connection
// Any other outcome: 1, and why on stderr.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "client/api/varko_client.h"
#include "client/api/varko_engine.h"
#include "rpc/registry/rpc_service.h"
#include "rpc_idl/RpcEngine.h"
#include "support/rpc_application.h"

namespace {

int Discover(const std::string& bus, const std::string& key, const std::string& name) {
  auto state = std::make_shared<testsupport::RpcApplication::State>();
  auto engine = varko::VarkoEngine::create(bus);
  engine->setEventListener(new testsupport::RpcApplication(state));
  engine->start(varko::remoting::ClientTypeHeadset, key, "example.org", "Example", name, name);
  std::shared_ptr<varko::VarkoClient> client;
  std::string error;
  for (int i = 0; i < 1000 && !client && error.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    client = state->Client(&error);
  }
  int status = 1;
  if (!client) {
    std::fprintf(stderr, "no connection: %s\n", error.empty() ? "no program found in 20 s" : error.c_str());
  } else {
    try {
      std::vector<std::string> calls;
      client->getCallService()->getCalls(calls);
      std::printf("signed in: %s\n", client->getRpcEngine()->isSignedIn() ? "yes" : "no");
      status = 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
  }
  engine->stop();
  return status;
}

int Direct(int port, const std::string& key, const std::string& name) {
  using namespace apache::thrift;
  auto socket = std::make_shared<transport::TSocket>("127.0.0.1", port);
  socket->setConnTimeout(5000);
  socket->setRecvTimeout(5000);
  auto transport = std::make_shared<transport::TFramedTransport>(socket);
  varko::remoting::priv::RpcEngineClient engine(std::make_shared<protocol::TMultiplexedProtocol>(
      std::make_shared<protocol::TBinaryProtocol>(transport), "RpcEngine"));
  try {
    transport->open();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "no connection: %s\n", e.what());
    return 1;
  }
  try {
    engine.start(varko::kApiVersion, key, "example.org", "Example", 1, name, name);
    return 0;
  } catch (const transport::TTransportException& e) {
    std::fprintf(stderr, "closed: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s discover BUS KEY NAME | direct PORT KEY NAME\n", argv[0]);
    return 2;
  }
  const std::string how = argv[1];
  if (how == "discover") return Discover(argv[2], argv[3], argv[4]);
  if (how == "direct") return Direct(std::atoi(argv[2]), argv[3], argv[4]);
  return 2;
}
