#pragma once
// An outside application's listener for the RPC client library
// (varko::VarkoEngine): connects to the first service it is told of and
// keeps the connection, or why it failed. For tests that link the library.

#include <memory>
#include <mutex>
#include <string>

#include "client/api/varko_client.h"
#include "client/api/varko_engine.h"

namespace testsupport {

class RpcApplication : public varko::IVarkoEngineEvents {
 public:
  struct State {
    std::mutex mutex;
    std::shared_ptr<varko::VarkoClient> client;
    std::string error;
    // The connection, or nothing yet; `error` gets why it failed.
    std::shared_ptr<varko::VarkoClient> Client(std::string* error = nullptr) {
      std::lock_guard<std::mutex> lock(mutex);
      if (error) *error = this->error;
      return client;
    }
  };
  explicit RpcApplication(std::shared_ptr<State> state) : state_(std::move(state)) {}
  bool shouldConnect(std::uint32_t, const std::string&) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (asked_) return false;
    asked_ = true;
    return true;
  }
  void onConnected(std::uint32_t, std::shared_ptr<varko::VarkoClient> client) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->client = std::move(client);
  }
  void onConnectionError(std::uint32_t, const std::string& message) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->error = message;
  }
  void onDisconnecting(std::uint32_t) override {}

 private:
  std::shared_ptr<State> state_;
  bool asked_ = false;
};

}  // namespace testsupport
