// Which sound device the audio page says a connected headset controls.
#include "dialogs/preferences/headset_call_control.h"

#include <gtest/gtest.h>

namespace {

using gui::HeadsetControlsDevice;
using gui::RpcClientNames;

// One case: the connected clients, the device asked about and the expected answer. The text in
// what is printed when the case fails, since the generated test names carry just a number.
struct Row {
  const char* what;
  std::vector<RpcClientNames> clients;
  std::string device;
  bool controls;
};

class HeadsetCallControl : public testing::TestWithParam<Row> {};

TEST_P(HeadsetCallControl, NamesTheDevicesAConnectedHeadsetConnectorControls) {
  EXPECT_EQ(HeadsetControlsDevice(GetParam().clients, GetParam().device), GetParam().controls) << GetParam().what;
}

// The client most rows share. The rows give its parts in this order: a number that is 1 for a
// headset connector, the product's name and the client's name.
const RpcClientNames kJabra{1, "Jabra Evolve 65", "Jabra connector"};

// A match means that one name contains the other, in either direction and with the same letter
// case. The empty string is contained in every string, so the rows with an empty device or empty
// client names make sure that it does not count as a match. In the last row the first client fails
// and the second matches, so the search must not stop at the first.
INSTANTIATE_TEST_SUITE_P(
    Rows, HeadsetCallControl,
    testing::Values(
        Row{"the device's name holds the product's", {kJabra}, "Jabra Evolve 65 Analog Stereo", true},
        Row{"the product's name holds the device's", {kJabra}, "Evolve 65", true},
        Row{"the client's name when the product's does not match", {{1, "Evolve", "Plantronics Blackwire"}},
            "Plantronics Blackwire 3220", true},
        Row{"the client's name while no product name is set", {{1, "", "Jabra Link 380"}}, "Jabra Link 380", true},
        Row{"another headset", {kJabra}, "Plantronics Blackwire 3220", false},
        Row{"case matters", {kJabra}, "jabra evolve 65", false},
        Row{"a client that is no headset connector", {{2, "Jabra Evolve 65", ""}}, "Jabra Evolve 65", false},
        Row{"no client connected", {}, "Jabra Evolve 65", false},
        Row{"an empty device name matches nothing", {kJabra}, "", false},
        Row{"empty names match nothing", {{1, "", ""}}, "Jabra Evolve 65", false},
        Row{"any of several clients", {{2, "Jabra Evolve 65", ""}, kJabra}, "Jabra Evolve 65", true}),
    [](const testing::TestParamInfo<Row>& info) { return "row" + std::to_string(info.index); });

}  // namespace
