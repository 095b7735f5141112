#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "brisolutils/log.h"
#include "program/single_instance/instance_channel.h"

namespace gui {

IInstanceChannel::Claim ClaimOnceTheOwnerLetsGo(
    const std::function<std::optional<IInstanceChannel::Claim>(int remainingMs)>& attempt) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(IInstanceChannel::kEndingWaitMs);
  bool told = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (const std::optional<IInstanceChannel::Claim> claim = attempt(static_cast<int>(std::max<long long>(left, 1)))) {
      return *claim;
    }
    // The owner still runs and takes no command line: it is ending, and
    // this start is the one program only once it has let go.
    if (!told) {
      told = true;
      BLOG_INFO(brisol::log_channel::general) << L"The running instance is ending: waiting for it to let go";
      std::fprintf(stderr, "VozeRudiv: the program that runs is ending; this start waits for it\n");
    }
    if (Clock::now() >= deadline) {
      BLOG_WARNING(brisol::log_channel::general) << L"The running instance did not let go within "
                                                 << IInstanceChannel::kEndingWaitMs << L" ms";
      return IInstanceChannel::Claim::ending;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace gui
