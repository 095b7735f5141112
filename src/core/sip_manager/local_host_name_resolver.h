#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "resip/thread_if.h"

struct addrinfo;

// What the query asks of the system; tests put slow or failing ones in.
class HostNameSystem {
 public:
  virtual ~HostNameSystem() = default;
  // gethostname: 0 on success, else the error code.
  virtual int HostName(char* buffer, std::size_t size) = 0;
  // The canonical name of `host` (AI_CANONNAME lookup); 0 on success, else
  // getaddrinfo's error code.
  virtual int CanonicalName(const std::string& host, std::string& canonical) = 0;
};

// Qualifies the plain host name with a name-service lookup on a thread of
// its own, so a slow resolver cannot hold the caller for long. Shared by the
// caller and its thread: whichever finishes last releases it.
class LocalHostNameResolver : public resip::ThreadIf {
 public:
  LocalHostNameResolver(std::shared_ptr<HostNameSystem> system, std::string name);
  ~LocalHostNameResolver() override;

  // Starts the lookup; the thread keeps `self` alive until it has finished.
  static void Start(const std::shared_ptr<LocalHostNameResolver>& self);
  // Waits until the lookup is done or `timeout` has passed and returns the
  // best name known by then (the plain name unless the lookup finished).
  std::string Wait(std::chrono::milliseconds timeout);

 protected:
  void thread() override;

 private:
  std::shared_ptr<HostNameSystem> system_;
  std::mutex mutex_;
  std::condition_variable condition_;
  const std::string name_;
  std::string result_;
  bool done_ = false;
  std::shared_ptr<LocalHostNameResolver> self_;
};

// The process's answer to "what is this host called": read once, qualified
// by a lookup that is waited for at most `wait`, then cached for good. A
// failed read throws resip::DnsUtil::Exception and is tried again next time.
class LocalHostNameCache {
 public:
  explicit LocalHostNameCache(std::shared_ptr<HostNameSystem> system,
                              std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
  std::string Get();

 private:
  std::shared_ptr<HostNameSystem> system_;
  std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::string name_;
  bool initialised_ = false;
};

// The query the SIP stack uses: the process-wide cache over the real system.
std::string GetLocalHostName();
