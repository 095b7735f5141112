#pragma once
// What the RPC tests share: an account whose sign-in events the test fires,
// and a bare Thrift client of the engine's two services.

#include <memory>
#include <string>

#include <boost/make_shared.hpp>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "brisolutils/signal.h"
#include "engine/account/user_account_event.h"
#include "fake_account.h"
#include "rpc_idl/CallService.h"
#include "rpc_idl/RpcEngine.h"
#include "off_the_loop.h"

namespace rpctest {

// An engine whose sound settings the test may give.
class SoundEngine : public httptest::FakeEngine {
 public:
  using httptest::FakeEngine::FakeEngine;
  mdl::ISoundSettings* GetSoundSettings() override { return sound; }
  mdl::ISoundSettings* sound = nullptr;
};

class EventAccount : public httptest::FakeAccount {
 public:
  EventAccount() : httptest::FakeAccount(engine, settings) {}
  // No HTTP: the RPC server asks the account nothing that needs it.

  EventSignal::Connection ConnectOnEvent(const EventSignal::Slot& slot) override { return events.Connect(slot); }
  bool IsSignedIn() override { return signedIn; }
  void Fire(std::int32_t kind, std::int32_t signOutReason = 0) {
    auto info = boost::make_shared<mdl::UserAccountEventInfo>();
    info->signOutReason = signOutReason;
    events(boost::make_shared<mdl::UserAccountEvent>(kind, info));
  }

  SoundEngine engine{boost::shared_ptr<mdl::HttpManager>()};
  httptest::FakeSettings settings;
  EventSignal events;
  bool signedIn = false;
};

// One connection to the engine's port with both stubs.
struct RawClient {
  explicit RawClient(std::uint16_t port) {
    socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port);
    transport = std::make_shared<apache::thrift::transport::TFramedTransport>(socket);
    auto protocol = std::make_shared<apache::thrift::protocol::TBinaryProtocol>(transport);
    engine = std::make_unique<varko::remoting::priv::RpcEngineClient>(
        std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(protocol, "RpcEngine"));
    calls = std::make_unique<varko::remoting::CallServiceClient>(
        std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(protocol, "CallService"));
    transport->open();
  }
  void Start(const std::string& key) {
    engine->start(1, key, "example.org", "Example", varko::remoting::ClientTypeHeadset, "example-client", "Example");
  }

  std::shared_ptr<apache::thrift::transport::TSocket> socket;
  std::shared_ptr<apache::thrift::transport::TTransport> transport;
  std::unique_ptr<varko::remoting::priv::RpcEngineClient> engine;
  std::unique_ptr<varko::remoting::CallServiceClient> calls;
};

}  // namespace rpctest
