/*
 * Checks how the local host name is found, cached and passed to the stack. A fake system gives the
 * plain name and the canonical name, and can fail either query or hold the second one back. With
 * it the tests show which name wins, how long a caller waits and how many lookups are made.
 */
#include "sip_manager/local_host_name_resolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "resip/stack/dns_util.h"

namespace {

using namespace std::chrono_literals;

class FakeSystem : public HostNameSystem {
 public:
  int HostName(char* buffer, std::size_t size) override {
    if (hostNameError) return hostNameError;
    std::strncpy(buffer, name.c_str(), size);
    return 0;
  }
  int CanonicalName(const std::string& host, std::string& out) override {
    // Counted before the wait, so that a test can see a lookup has begun while it is still held
    // back.
    ++lookups;
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [this] { return !blocking; });
    EXPECT_EQ(host, name);
    // On an error the output stays untouched, so the canonical name set by a test never reaches
    // the cache.
    if (lookupError) return lookupError;
    out = canonical;
    return 0;
  }
  void Release() {
    {
      // The flag changes under the mutex the waiting lookup uses; otherwise the change could fall
      // between its check and its sleep, and the wake-up would be lost.
      std::lock_guard<std::mutex> lock(mutex);
      blocking = false;
    }
    released.notify_all();
  }

  std::string name = "desk7";
  std::string canonical = "desk7.example.org";
  int hostNameError = 0;
  int lookupError = 0;
  std::atomic<int> lookups{0};
  std::mutex mutex;
  std::condition_variable released;
  bool blocking = false;
};

TEST(LocalHostNameCacheTest, AQualifiedCanonicalNameWinsOtherwiseThePlainNameIsKept) {
  struct Case {
    std::string canonical;
    int lookupError;
    std::string expected;
  };
  // In turn: a name with a domain is taken; one without a dot, an empty one and a failed lookup
  // all leave desk7. The last case has a qualified name as well, so only the error code can rule
  // it out.
  for (const Case& c : {Case{"desk7.example.org", 0, "desk7.example.org"}, Case{"desk7", 0, "desk7"},
                        Case{"", 0, "desk7"}, Case{"ignored.example", 2 /* EAI_AGAIN-like */, "desk7"}}) {
    auto system = std::make_shared<FakeSystem>();
    system->canonical = c.canonical;
    system->lookupError = c.lookupError;
    LocalHostNameCache cache(system);
    EXPECT_EQ(cache.Get(), c.expected) << c.canonical;
  }
}

TEST(LocalHostNameCacheTest, ASlowLookupIsGivenUpAndThePlainNameCachedForGood) {
  auto system = std::make_shared<FakeSystem>();
  system->blocking = true;
  LocalHostNameCache cache(system, 100ms);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cache.Get(), "desk7");
  // The caller must have waited out the whole limit, not given up at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);

  system->Release();  // the late thread finishes and its answer is dropped
  const auto again = std::chrono::steady_clock::now();
  // A fresh lookup would now succeed with desk7.example.org, so getting the plain name again shows
  // that the first result was kept.
  EXPECT_EQ(cache.Get(), "desk7");
  EXPECT_LT(std::chrono::steady_clock::now() - again, 50ms);
  EXPECT_EQ(system->lookups, 1);
}

TEST(LocalHostNameCacheTest, AFailedHostNameReadThrowsAndIsTriedAgain) {
  auto system = std::make_shared<FakeSystem>();
  // Failing to read the plain name leaves nothing to fall back on, unlike a failed canonical
  // lookup, so the caller gets an exception.
  system->hostNameError = EFAULT;
  LocalHostNameCache cache(system);
  try {
    cache.Get();
    FAIL() << "no exception";
  } catch (const resip::DnsUtil::Exception& e) {
    EXPECT_STREQ(e.what(), "could not find local hostname");
  }
  system->hostNameError = 0;
  // The failure was not cached: the same object asks again and gets the full name.
  EXPECT_EQ(cache.Get(), "desk7.example.org");
}

TEST(LocalHostNameCacheTest, ConcurrentQueriesShareOneLookup) {
  auto system = std::make_shared<FakeSystem>();
  system->blocking = true;
  LocalHostNameCache cache(system);
  std::string first, second;
  std::thread a([&] { first = cache.Get(); });
  std::thread b([&] { second = cache.Get(); });
  while (system->lookups == 0) std::this_thread::yield();
  // At least one thread is inside the lookup by now. The other may be waiting for it or may come
  // later; the count must be one either way.
  system->Release();
  a.join();
  b.join();
  EXPECT_EQ(first, "desk7.example.org");
  EXPECT_EQ(second, first);
  EXPECT_EQ(system->lookups, 1);
}

TEST(LocalHostNameCacheTest, TheStackAsksTheInstalledQuery) {
  resip::DnsUtil::setLocalHostNameQuery([] { return std::string("from-the-program"); });
  EXPECT_EQ(resip::DnsUtil::getLocalHostName(), "from-the-program");
  resip::DnsUtil::setLocalHostNameQuery(&GetLocalHostName);
  EXPECT_FALSE(resip::DnsUtil::getLocalHostName().empty());
  // The query is set through a static function and would outlast this test, so it is taken out
  // again.
  resip::DnsUtil::setLocalHostNameQuery(nullptr);
}

}  // namespace
