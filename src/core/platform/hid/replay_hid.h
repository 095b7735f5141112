#pragma once
// A bus of recorded headsets for tests and demonstrations. Each node is one
// end of a datagram socket pair (one report per datagram, as a hidraw node
// reads), so the service's real read and write path runs over it; the bus
// holds the other end, sends the recorded input reports and collects what
// the program writes. Unplugging closes the bus's end: a read in progress
// sees the hang-up a hidraw node gives when its device goes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/hid/hid_node.h"

namespace hid {

class ReplayHidBus {
 public:
  ReplayHidBus();
  ~ReplayHidBus();
  ReplayHidBus(const ReplayHidBus&) = delete;
  ReplayHidBus& operator=(const ReplayHidBus&) = delete;

  // Listed by Enumerate until unplugged, and announced to the monitor. A
  // node plugged with `openError` refuses to open with that text, as a
  // hidraw node the user has no access to.
  void Plug(const HidNodeInfo& info, std::vector<std::uint8_t> descriptor, std::string openError = std::string());
  void Unplug(const std::string& path);
  // false when the node is not open.
  bool SendInput(const std::string& path, const std::vector<std::uint8_t>& report);
  // The next output report written to the node, waiting at most
  // `timeoutMs` for it; nothing when none came.
  std::optional<std::vector<std::uint8_t>> NextOutput(const std::string& path, int timeoutMs);
  bool IsOpen(const std::string& path) const;

  // Any number of enumerators may be made; each sees the same devices and
  // gets its own hot-plug events.
  std::unique_ptr<IHidEnumerator> CreateEnumerator();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Bytes written as hexadecimal pairs, blanks between; "#" starts a comment
// that runs to the end of the line. Throws HidError for other text or an
// unreadable file.
std::vector<std::uint8_t> ReadHexBytes(const std::string& text);
std::vector<std::uint8_t> ReadHexFile(const std::string& path);
// Recorded input reports, one a line: a label, then the report's bytes as
// above. In the file's order. Throws HidError.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> ReadReportsFile(const std::string& path);

}  // namespace hid
