#include "resip/dum/dialog_usage_manager.h"

#include <sofia-sip/nua_tag.h>

#include "resip/dum/dum_shutdown_handler.h"
#include "resip/stack/log.h"
#include "resip/stack/sip_stack.h"
#include "resip/stack/sofia_agent.h"

namespace resip {

namespace {
constexpr int kForcedShutdownMs = 5000;
}

class DialogUsageManager::Impl : public sofia::EventSink {
 public:
  explicit Impl(SipStack& stack) : stack_(stack), agent_(stack.agent()), owner_(std::this_thread::get_id()) {}

  void EnsureStarted() {
    if (agent_.started() || state_ != Running) return;
    agent_.start(this, nullptr);
  }

  void onSofiaEvent(const sofia::Event& /*event*/) override {}

  enum State { Running, ShuttingDown, Done };

  SipStack& stack_;
  sofia::Agent& agent_;
  std::thread::id owner_;
  State state_ = Running;
  DumShutdownHandler* shutdownHandler_ = nullptr;
};

DialogUsageManager::DialogUsageManager(SipStack& stack) : stack_(stack), impl_(new Impl(stack)) {}

DialogUsageManager::~DialogUsageManager() = default;

bool DialogUsageManager::process() {
  Impl& d = *impl_;
  if (std::this_thread::get_id() != d.owner_ || d.state_ == Impl::Done) return false;
  d.EnsureStarted();
  const bool handled = d.agent_.started() && d.agent_.step() > 0;
  if (d.state_ == Impl::ShuttingDown && (!d.agent_.started() || d.agent_.shutdownDone())) {
    d.agent_.destroy();
    d.state_ = Impl::Done;
    // The handler may delete this manager: nothing is touched afterwards.
    if (DumShutdownHandler* handler = d.shutdownHandler_) handler->onDumCanBeDeleted();
    return false;
  }
  return handled;
}

void DialogUsageManager::shutdown(DumShutdownHandler* handler) {
  Impl& d = *impl_;
  if (d.state_ != Impl::Running) return;
  d.shutdownHandler_ = handler;
  d.state_ = Impl::ShuttingDown;
  d.agent_.beginShutdown();
}

void DialogUsageManager::forceShutdown(DumShutdownHandler* handler) {
  Impl& d = *impl_;
  if (d.state_ == Impl::Done) {
    if (handler) handler->onDumCanBeDeleted();
    return;
  }
  d.agent_.finishShutdownNow(kForcedShutdownMs);
  d.state_ = Impl::Done;
  if (handler) handler->onDumCanBeDeleted();
}

}  // namespace resip
