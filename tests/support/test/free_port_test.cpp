#include "support/free_port.h"

#include <gtest/gtest.h>

namespace {

TEST(FreePortTest, GivesUsablePortsAbovePrivilegedRange) {
  const auto port = testsupport::FreeTcpPort();
  EXPECT_GT(port, 1024);
  const auto first = testsupport::FreeTcpPorts(4);
  EXPECT_GT(first, 1024);
  EXPECT_LE(first + 4, 65535);
}

}  // namespace
