#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "resip/thread_if.h"

namespace resip {
class DialogUsageManager;
class SelectInterruptor;
class SipStack;
class TcpBaseTransport;
}  // namespace resip

// Runs the SIP stack's own loop on a thread of its own and takes work for
// it from any thread. The dialog usage manager is driven elsewhere, except
// while this object is destroyed: then it is shut down on this thread.
class StackThread : public resip::ThreadIf {
 public:
  // The three objects are kept, not owned, and must outlive this one.
  StackThread(resip::SipStack& stack, resip::DialogUsageManager& dum, resip::SelectInterruptor& interruptor);
  ~StackThread() override;

  // Adds TCP and TLS for IPv4 and IPv6 (TCP from `basePort`, TLS from
  // `basePort` + 1), each moving on in steps of 2 while its port cannot be
  // bound. Before `run`; a transport already added is left alone.
  void EnableRequiredTransports(int basePort);

  // Both queue their work for the stack thread, wake it and return at once.
  // CloseConnections closes the connections open when it is called.
  void CloseConnections();
  void InitDnsResolver();

  // The port a transport listens on, 0 while it has none; index in the
  // order TCP IPv4, TLS IPv4, TCP IPv6, TLS IPv6. Read from the transport,
  // since the stack moves it when its port was taken before sofia bound it.
  std::uint16_t Port(int index) const;

  // Queues `task` for the stack thread and wakes it.
  void Post(std::function<void()> task);

  // The dialog usage manager was deleted after its graceful shutdown:
  // teardown then has none to force.
  void ForgetDum() { dum_ = nullptr; }

 protected:
  void thread() override;

 private:
  class ForceDumShutdownHandler;

  void CloseConnectionsImpl(unsigned long madeUpTo);
  void RunTasks();

  resip::SipStack& stack_;
  resip::DialogUsageManager* dum_;
  resip::SelectInterruptor& interruptor_;
  resip::TcpBaseTransport* transports_[4] = {nullptr, nullptr, nullptr, nullptr};

  std::mutex tasksMutex_;
  std::condition_variable tasksCondition_;
  std::deque<std::function<void()>> tasks_;
  bool tasksStopped_ = false;
};
