#pragma once
// Another program of the machine on the loopback ports the program would
// take (vozerudiv-test-neighbour, started and ended with the object). A test
// target that uses it defines VOZERUDIV_TEST_NEIGHBOUR as the tool's path and
// runs under own_network.sh: the neighbours then meet only the program under
// test.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "support/spawned_process.h"

namespace testsupport {

class Neighbour {
 public:
  enum class Kind { FullQueue, Listens, Silent, Closes, Bound, Floods };

  static const char* Name(Kind kind) {
    switch (kind) {
      case Kind::FullQueue: return "full-queue";
      case Kind::Listens: return "listens";
      case Kind::Silent: return "silent";
      case Kind::Closes: return "closes";
      case Kind::Bound: return "bound";
      case Kind::Floods: return "floods";
    }
    return "";
  }

  // Why a test of neighbours cannot run here; empty when it can. `otherUser`:
  // it needs a neighbour of another user (root, on the machine's users).
  static std::string WhyNot(bool otherUser = false) {
    const char* own = std::getenv("VOZERUDIV_OWN_NETWORK");
    if (own == nullptr || std::string(own) != "1") {
      return "not in a network namespace of its own (run it through tests/support/own_network.sh): its neighbours "
             "would take the machine's ports";
    }
    if (otherUser && !OtherUserPossible()) return "a neighbour of another user needs root on the machine's users";
    return std::string();
  }

  // On every port from `first` to `last`; as `user` when one is named.
  Neighbour(Kind kind, std::uint16_t first, std::uint16_t last, const std::string& user = std::string()) {
    std::vector<std::string> argv{VOZERUDIV_TEST_NEIGHBOUR, Name(kind), std::to_string(first), std::to_string(last)};
    if (!user.empty()) {
      argv.push_back("--user");
      argv.push_back(user);
    }
    process_ = std::make_unique<SpawnedProcess>(argv);
    using namespace std::chrono_literals;
    ready_ = process_->ReadLine(60s) == std::optional<std::string>("ready");
  }

  // Whether it holds its ports as asked.
  bool Ready() const { return ready_; }
  pid_t Pid() const { return process_->Pid(); }

 private:
  // In a namespace made with a user namespace around it, only root's own
  // uid is mapped: no one else's socket can be made.
  static bool OtherUserPossible() {
    if (geteuid() != 0) return false;
    FILE* map = std::fopen("/proc/self/uid_map", "r");
    if (map == nullptr) return false;
    unsigned long inside = 0, outside = 0, count = 0;
    const bool read = std::fscanf(map, "%lu %lu %lu", &inside, &outside, &count) == 3;
    std::fclose(map);
    return read && count > 65534;
  }

  std::unique_ptr<SpawnedProcess> process_;
  bool ready_ = false;
};

}  // namespace testsupport
