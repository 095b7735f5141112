#include "platform/local_machine.h"

#include <net/if.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/network_adapters.h"

namespace {

using localmachine::NetworkAdapter;

constexpr unsigned int kUp = IFF_UP | IFF_BROADCAST;

NetworkAdapter MacAdapter(const char* name, std::vector<unsigned char> address, unsigned int flags = kUp) {
  return NetworkAdapter{name, flags, std::move(address)};
}

TEST(MacAddressTest, TakesTheFirstAdapterThatIdentifiesTheMachine) {
  struct Case {
    const char* what;
    std::vector<NetworkAdapter> adapters;
    std::optional<std::wstring> expected;  // nullopt: no adapter
  };
  const NetworkAdapter loopback = MacAdapter("lo", {0, 0, 0, 0, 0, 0}, IFF_UP | IFF_LOOPBACK);
  const NetworkAdapter ethernet = MacAdapter("eth0", {0xAA, 0x0B, 0xCC, 0x0D, 0xEE, 0x0F});
  const std::vector<Case> cases = {
      {"loopback first", {loopback, ethernet}, L"aa-0b-cc-0d-ee-0f"},
      {"first of two", {ethernet, MacAdapter("wlan0", {2, 3, 4, 5, 6, 7})}, L"aa-0b-cc-0d-ee-0f"},
      {"a virtual machine host's network first",
       {MacAdapter("vmnet8", {0x00, 0x50, 0x56, 0xC0, 0x00, 0x08}), ethernet},
       L"aa-0b-cc-0d-ee-0f"},
      {"a virtual machine guest's own adapter counts",
       {MacAdapter("ens33", {0x00, 0x50, 0x56, 0xA1, 0x02, 0x03})},
       L"00-50-56-a1-02-03"},
      {"an adapter that is down still names the machine",
       {MacAdapter("eth1", {1, 2, 3, 4, 5, 6}, IFF_BROADCAST)},
       L"01-02-03-04-05-06"},
      {"a loopback with an address", {MacAdapter("lo", {1, 2, 3, 4, 5, 6}, IFF_LOOPBACK)}, std::nullopt},
      {"only addresses that name nothing",
       {loopback, MacAdapter("tun0", {}), MacAdapter("ip6tnl0", {0, 0, 0, 0, 0, 0}),
        MacAdapter("ib0", std::vector<unsigned char>(20, 0x80)),
        MacAdapter("vmnet1", {0x00, 0x50, 0x56, 0xc0, 0x00, 0x01})},
       std::nullopt},
      {"no adapters", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.expected) {
      EXPECT_EQ(localmachine::MacAddressOf(c.adapters), *c.expected);
    } else {
      try {
        localmachine::MacAddressOf(c.adapters);
        ADD_FAILURE() << "no exception";
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "GetMacAddress, Can't find an adapter");
      }
    }
  }
}

// The kernel's own account of the addresses, to check the one found here.
std::set<std::wstring> EthernetAddressesOfThisMachine() {
  std::set<std::wstring> addresses;
  boost::system::error_code error;
  for (boost::filesystem::directory_iterator it("/sys/class/net", error), end; !error && it != end;
       it.increment(error)) {
    std::ifstream typeFile((it->path() / "type").string());
    std::ifstream addressFile((it->path() / "address").string());
    int type = 0;
    std::string address;
    if (!(typeFile >> type) || !std::getline(addressFile, address) || type != 1) {
      continue;
    }
    boost::algorithm::trim(address);
    boost::algorithm::replace_all(address, ":", "-");
    if (address != "00-00-00-00-00-00" && address.rfind("00-50-56-c0", 0) != 0) {
      addresses.insert(brisol::Widen(address));
    }
  }
  return addresses;
}

TEST(MacAddressTest, ThisMachinesAddressIsOneOfItsEthernetAdapters) {
  const std::set<std::wstring> candidates = EthernetAddressesOfThisMachine();
  if (candidates.empty()) {
    EXPECT_THROW(localmachine::GetMacAddress(), std::runtime_error);
    return;
  }
  const std::wstring address = localmachine::GetMacAddress();
  EXPECT_EQ(candidates.count(address), 1u) << brisol::WideToUtf8(address);
}

TEST(PlatformCapabilityTest, LinuxHasWhatTheNewerCodePathsNeed) {
  testsupport::LogCapture capture;
  EXPECT_TRUE(localmachine::IsWindows7OrNewer());
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("|engine|") != std::string::npos && line.find("System is Windows 7 or newer") != std::string::npos;
  }));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("System is Linux ") != std::string::npos; }));
}

}  // namespace
