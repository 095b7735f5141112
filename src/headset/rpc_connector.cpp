#include "headset/rpc_connector.h"

#include "brisolutils/thread_switcher.h"
#include "brisolutils/timer_source.h"
#include "client/api/varko_engine.h"
#include "headset/headset_identity.h"
#include "rpc/registry/rpc_service.h"
#include "rpc/server/rpcserver.h"

namespace headset {

RpcConnector::RpcConnector(api::RpcServer& server, Identity identity, ConnectionManager::Texts texts,
                           ConnectionManager::MakeDevices makeDevices, const ConnectorOptions& options)
    : engine_(varko::VarkoEngine::create(options.busAddress)),
      timers_(options.timers ? *options.timers : mdl::GlibTimerSource()),
      gui_(std::make_unique<ThreadSwitcher>()) {
  ThreadSwitcher* gui = gui_.get();
  auto listener = std::make_unique<ConnectionManager>(server, texts, std::move(makeDevices), [this, gui] {
    // From the discovery thread; the timer belongs to the GUI thread.
    gui->Post([this] { ScheduleRetry(); });
  });
  listener_ = listener.get();
  engine_->setEventListener(listener.release());
  // The program's own clients present the server's key of this run, which
  // nothing outside the process knows.
  engine_->start(varko::remoting::ClientTypeHeadset, server.builtInApiKey(), varko::kMakerVendorId, kVendorName,
                 identity.clientId, identity.clientName);
}

RpcConnector::~RpcConnector() {
  // Nothing posted runs from here on; the discovery thread ends with the
  // engine before the switcher goes.
  gui_->Close();
  retry_.reset();
  listener_->Interrupt();
  engine_->stop();
  engine_.reset();
  listener_ = nullptr;
  gui_.reset();
}

void RpcConnector::stop() {
  retry_.reset();
  // A headset's request may be waiting for this thread on the engine's side:
  // it ends first, so that closing the connection does not wait for it.
  listener_->Interrupt();
  engine_->stop();
}

bool RpcConnector::Connected() const { return listener_->Connected(); }

int RpcConnector::ConnectionErrors() const { return listener_->ConnectionErrors(); }

void RpcConnector::ScheduleRetry() {
  retry_ = timers_.StartOneShot(kRetryDelayMs, [this] {
    engine_->askAgain();
  });
}

}  // namespace headset
