#pragma once

#include <cstdint>
#include <memory>

#include <boost/shared_ptr.hpp>
#include <thrift/TProcessor.h>

#include "brisolutils/thread_switcher.h"

namespace mdl {
class IUserAccount;
}

namespace api {

class CallSnapshot;
class RpcServer;

// Makes the handlers of every new connection and numbers the connections
// from 1. Made on the GUI thread: the call services reach it through the
// switcher made here, and the call snapshot they share follows the calls
// from there.
class ProcessorFactory : public apache::thrift::TProcessorFactory {
 public:
  ProcessorFactory(RpcServer& server, boost::shared_ptr<mdl::IUserAccount> account);
  ~ProcessorFactory() override;

  std::shared_ptr<apache::thrift::TProcessor> getProcessor(const apache::thrift::TConnectionInfo& connection) override;
  ThreadSwitcher& switcher() { return switcher_; }

 private:
  RpcServer& server_;
  std::uint32_t count_ = 0;
  ThreadSwitcher switcher_;
  boost::shared_ptr<mdl::IUserAccount> account_;
  std::shared_ptr<const CallSnapshot> snapshot_;
};

}  // namespace api
