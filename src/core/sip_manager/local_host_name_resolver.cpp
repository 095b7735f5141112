#include "sip_manager/local_host_name_resolver.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "resip/stack/dns_util.h"
#include "resip/stack/log.h"

namespace {

constexpr std::size_t kHostNameBuffer = 256;

class RealHostNameSystem : public HostNameSystem {
 public:
  int HostName(char* buffer, std::size_t size) override { return gethostname(buffer, size) == 0 ? 0 : errno; }

  int CanonicalName(const std::string& host, std::string& canonical) override {
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) return rc;
    if (list->ai_canonname) canonical = list->ai_canonname;
    freeaddrinfo(list);
    return 0;
  }
};

}  // namespace

LocalHostNameResolver::LocalHostNameResolver(std::shared_ptr<HostNameSystem> system, std::string name)
    : system_(std::move(system)), name_(name), result_(std::move(name)) {}

LocalHostNameResolver::~LocalHostNameResolver() {
  shutdown();
  join();
}

void LocalHostNameResolver::Start(const std::shared_ptr<LocalHostNameResolver>& self) {
  self->self_ = self;
  self->run();
}

std::string LocalHostNameResolver::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  condition_.wait_for(lock, timeout, [this] { return done_; });
  const bool done = done_;
  std::string result = result_;
  lock.unlock();
  // A late thread is let go; it releases this object when it ends.
  if (done) {
    join();
  } else {
    detach();
  }
  return result;
}

void LocalHostNameResolver::thread() {
  std::shared_ptr<LocalHostNameResolver> keep = std::move(self_);
  RESIP_LOG(resip::Log::Debug, resip::Log::Subsystem::DNS, "**** Started resolving");
  std::string result = name_;
  std::string canonical;
  const int rc = system_->CanonicalName(name_, canonical);
  if (rc != 0) {
    RESIP_LOG(resip::Log::Debug, resip::Log::Subsystem::DNS, gai_strerror(rc));
  } else if (canonical.find('.') != std::string::npos) {
    result = canonical;
  } else {
    RESIP_LOG(resip::Log::Debug, resip::Log::Subsystem::DNS,
              "local hostname does not contain a domain part " << name_);
  }
  RESIP_LOG(resip::Log::Debug, resip::Log::Subsystem::DNS,
            "**** Finished resolving: name:" << name_ << ", result: " << result);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
    done_ = true;
  }
  condition_.notify_all();
}

LocalHostNameCache::LocalHostNameCache(std::shared_ptr<HostNameSystem> system, std::chrono::milliseconds wait)
    : system_(std::move(system)), wait_(wait) {}

std::string LocalHostNameCache::Get() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (initialised_) return name_;
  resip::DnsUtil::initNetwork();

  char buffer[kHostNameBuffer + 1] = {};
  if (const int error = system_->HostName(buffer, kHostNameBuffer)) {
    RESIP_LOG(resip::Log::Crit, resip::Log::Subsystem::DNS, "could not find local hostname:" << std::strerror(error));
    throw resip::DnsUtil::Exception("could not find local hostname", __FILE__, __LINE__);
  }
  const std::string plain(buffer);

  auto resolver = std::make_shared<LocalHostNameResolver>(system_, plain);
  RESIP_LOG(resip::Log::Debug, resip::Log::Subsystem::DNS, "**** Waiting for resolver to finish: ");
  LocalHostNameResolver::Start(resolver);
  const std::string result = resolver->Wait(wait_);
  RESIP_LOG(resip::Log::Debug, resip::Log::Subsystem::DNS, "**** Done waiting, result is " << result);

  name_ = result;
  initialised_ = true;
  return name_;
}

std::string GetLocalHostName() {
  static LocalHostNameCache cache(std::make_shared<RealHostNameSystem>());
  return cache.Get();
}
