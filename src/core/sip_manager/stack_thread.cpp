#include "sip_manager/stack_thread.h"

#include <algorithm>
#include <climits>

#include "brisolutils/log.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_shutdown_handler.h"
#include "resip/stack/select_interruptor.h"
#include "resip/stack/sip_stack.h"

namespace {

constexpr unsigned kMaxWaitMs = 10000;

struct TransportKind {
  resip::TransportType type;
  resip::IpVersion version;
  int portOffset;
  const wchar_t* name;
};

// In the order of StackThread's port and transport arrays.
constexpr TransportKind kTransports[4] = {
    {resip::TCP, resip::V4, 0, L"TCP transport (IPv4)"},
    {resip::TLS, resip::V4, 1, L"TLS transport (IPv4)"},
    {resip::TCP, resip::V6, 0, L"TCP transport (IPv6)"},
    {resip::TLS, resip::V6, 1, L"TLS transport (IPv6)"},
};

// Tells the thread when the interruptor was poked; the wake-up itself is
// what ends the wait.
class InterruptorItem : public resip::FdPollItemIf {
 public:
  explicit InterruptorItem(resip::SelectInterruptor& interruptor) : interruptor_(interruptor) {}
  void processPollEvent(int /*events*/) override { interruptor_.processCleanup(); }

 private:
  resip::SelectInterruptor& interruptor_;
};

}  // namespace

// Drives the dialog usage manager's forced shutdown on the stack thread:
// one process step per turn until the manager may be deleted, then the
// thread is told to end.
class StackThread::ForceDumShutdownHandler : public resip::DumShutdownHandler {
 public:
  ForceDumShutdownHandler(StackThread& thread, resip::DialogUsageManager& dum) : thread_(thread), dum_(dum) {
    dum_.forceShutdown(this);
    thread_.Post([this] { Step(); });
  }
  void onDumCanBeDeleted() override { mayBeDeleted_ = true; }

  void Step() {
    dum_.process();
    if (mayBeDeleted_) {
      thread_.shutdown();
      return;
    }
    thread_.Post([this] { Step(); });
  }

 private:
  StackThread& thread_;
  resip::DialogUsageManager& dum_;
  bool mayBeDeleted_ = false;
};

StackThread::StackThread(resip::SipStack& stack, resip::DialogUsageManager& dum,
                         resip::SelectInterruptor& interruptor)
    : stack_(stack), dum_(&dum), interruptor_(interruptor) {}

StackThread::~StackThread() {
  if (dum_) {
    ForceDumShutdownHandler handler(*this, *dum_);
    join();
  } else {
    shutdown();
    interruptor_.interrupt();
    join();
  }
  {
    std::lock_guard<std::mutex> lock(tasksMutex_);
    tasksStopped_ = true;
  }
}

void StackThread::EnableRequiredTransports(int basePort) {
  for (int i = 0; i < 4; ++i) {
    if (transports_[i]) continue;
    const TransportKind& kind = kTransports[i];
    int port = basePort + kind.portOffset;
    for (; port < 65535; port += 2) {
      try {
        resip::Transport* transport = stack_.addTransport(
            kind.type, port, kind.version, resip::StunDisabled, "", "", "", resip::SecurityTypes::SSLv23,
            resip::RESIP_TRANSPORT_FLAG_NOBIND, "", "", resip::SecurityTypes::None, false, nullptr, nullptr, "");
        transports_[i] = static_cast<resip::TcpBaseTransport*>(transport);
        break;
      } catch (...) {
        // The port is taken (or the family missing): try the next one.
      }
    }
    if (port < 65535) {
      BLOG_INFO(brisol::log_channel::sipmanager)
          << L"StackThread::EnableRequiredTransportsImpl. Added " << kind.name << L", port=" << port;
    } else {
      BLOG_ERROR(brisol::log_channel::sipmanager)
          << L"StackThread::EnableRequiredTransportsImpl. Failed to add " << kind.name << L"!";
    }
  }
}

std::uint16_t StackThread::Port(int index) const {
  return transports_[index] ? static_cast<std::uint16_t>(transports_[index]->port()) : 0;
}

void StackThread::CloseConnections() {
  // The connections open now: the sign-in closes them before it
  // registers, and the stack thread may come to this task only once the
  // REGISTER is on its new connection, which must stay.
  const unsigned long madeUpTo = resip::ConnectionManager::NewestConnection();
  Post([this, madeUpTo] { CloseConnectionsImpl(madeUpTo); });
}

void StackThread::CloseConnectionsImpl(unsigned long madeUpTo) {
  for (resip::TcpBaseTransport* transport : transports_) {
    if (transport) transport->getConnectionManager().gc(1, 0, madeUpTo);
  }
}

void StackThread::InitDnsResolver() {
  Post([this] { stack_.getDnsStub().reloadDnsServers(); });
}

void StackThread::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(tasksMutex_);
    tasks_.push_back(std::move(task));
  }
  tasksCondition_.notify_one();
  interruptor_.interrupt();
}

void StackThread::RunTasks() {
  std::unique_lock<std::mutex> lock(tasksMutex_);
  while (!tasks_.empty() && !tasksStopped_) {
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A failed task must not end the stack's loop.
    }
    lock.lock();
  }
}

void StackThread::thread() {
  BLOG_INFO(brisol::log_channel::sipmanager) << L"Starting stack thread";
  InterruptorItem item(interruptor_);
  resip::FdPollGrp* poll = stack_.getPollGrp();
  const resip::FdPollItemHandle handle = poll->addPollItem(interruptor_.getReadSocket(), resip::FPEM_Read, &item);
  while (!isShutdown()) {
    // With nothing due (sofia's own thread runs the transaction and
    // transport timers) the thread sleeps until a task or its stop, each of
    // which pokes the interruptor.
    const unsigned due = stack_.getTimeTillNextProcessMS();
    poll->waitAndProcess(due == UINT_MAX ? -1 : static_cast<int>(std::min(due, kMaxWaitMs)));
    stack_.processTimers();
    RunTasks();
  }
  poll->delPollItem(handle);
  BLOG_INFO(brisol::log_channel::sipmanager) << L"Shutting down stack thread";
  stack_.shutdown();
}
