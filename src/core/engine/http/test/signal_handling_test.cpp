// This executable's sigaction stands before the C library's, so libcurl's
// calls come here: the test counts every change of SIGPIPE's handling.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include "http_test_support.h"

namespace {

std::atomic<int> sigpipeChanges{0};

using SigactionFunction = int (*)(int, const struct sigaction*, struct sigaction*);

}  // namespace

extern "C" int sigaction(int signal, const struct sigaction* __restrict action, struct sigaction* __restrict old) noexcept {
  static const auto real = reinterpret_cast<SigactionFunction>(dlsym(RTLD_NEXT, "sigaction"));
  if (signal == SIGPIPE && action != nullptr) ++sigpipeChanges;
  return real(signal, action, old);
}

namespace {

class HttpSignalTest : public ::testing::Test, protected httptest::HttpFixture {};

// A request made and dropped before it starts must leave the process's
// signal handling alone: it happens on the GUI thread, where another thread's
// write to a closed pipe would meanwhile find SIGPIPE ignored, or not.
TEST_F(HttpSignalTest, ARequestReleasedUnsentLeavesSigpipeAlone) {
  const int before = sigpipeChanges.load();
  {
    httptest::Outcome outcome;
    const mdl::HttpRequestPtr request = Request("http://127.0.0.1:9/never", outcome);
    request->AddHeader(L"Accept: text/plain");
  }
  EXPECT_EQ(before, sigpipeChanges.load());
}

}  // namespace
