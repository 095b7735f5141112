// The focus request on a call's first connection, over real call channels
// whose state the test sets and a call manager double that announces them.

#include "window/frame/input_field_focus_helper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/call/test/call_rig.h"
#include "support/doubles/local_call_manager_double.h"

namespace {

using CallsDouble = doubles::LocalCallManagerDouble;

using S = mdl::ILocalCallChannel::State;

// Steps: "new N" announces call N, "N:<state>" sets its state, "end N"
// announces its end, "old N" is a call that was there before the helper.
struct FocusRow {
  const char* name;
  std::vector<std::string> steps;
  // In the order they came; an empty list means that the row expects no request at all.
  std::vector<std::string> requests;  // the call whose state change raised each request
};

// The table reads as a small script. Each row gets a fresh rig, manager and helper, so call 0 of
// one row has nothing to do with call 0 of the next. Two calls give {"1", "0"}: call 1 connects
// first and raises its own request, call 0 rings without one and raises the second when it
// connects.
TEST(InputFieldFocusHelper, AsksForTheFocusOnceWhenACallFirstConnects) {
  const FocusRow rows[] = {
      {"outgoing: ringing, then connected", {"new 0", "0:ringing", "0:connected"}, {"0"}},
      {"incoming answered", {"new 0", "0:incoming", "0:connected"}, {"0"}},
      {"ended without connecting", {"new 0", "0:ringing", "end 0", "0:connected"}, {}},
      {"held and resumed", {"new 0", "0:connected", "0:held", "0:connected"}, {"0"}},
      {"two calls, the second connects first",
       {"new 0", "new 1", "1:connected", "0:ringing", "0:connected"},
       {"1", "0"}},
      {"an end of a call never watched", {"old 0", "end 0", "0:connected", "new 1", "1:connected"}, {"1"}},
  };
  for (const FocusRow& row : rows) {
    SCOPED_TRACE(row.name);
    calltest::CallRig rig;
    CallsDouble calls;
    std::vector<mdl::ILocalCallChannel::Ptr> channels;
    auto call = [&](const std::string& n) -> mdl::ILocalCallChannel::Ptr& {
      // Channels are made on demand up to the index, so "1" alone makes 0 and 1. The reference
      // points into the vector and goes stale when that grows, so it is used within its step.
      const size_t i = std::stoul(n);
      while (channels.size() <= i) channels.push_back(rig.Outgoing());
      return channels[i];
    };
    std::vector<std::string> requests;
    std::string changing;
    std::unique_ptr<gui::InputFieldFocusHelper> helper;
    gui::InputFieldFocusHelper::FocusSignal::Connection listening;
    // Made at the first step other than "old", so that old calls exist before the helper does;
    // later steps find it made.
    auto focus = [&] {
      if (!helper) {
        helper = std::make_unique<gui::InputFieldFocusHelper>(calls);
        listening = helper->ConnectFocusRequest([&] { requests.push_back(changing); });
      }
    };
    for (const std::string& step : row.steps) {
      if (step.rfind("old ", 0) == 0) {
        call(step.substr(4));
        continue;
      }
      focus();
      if (step.rfind("new ", 0) == 0) {
        calls.AddChannel(call(step.substr(4)));
      } else if (step.rfind("end ", 0) == 0) {
        calls.removed(call(step.substr(4)));
      } else {
        const auto colon = step.find(':');
        // Set before the state changes, as the listener copies it when the request arrives.
        changing = step.substr(0, colon);
        const std::string state = step.substr(colon + 1);
        // Both ringing words give the same state; a word not listed here counts as connected.
        const S s = state == "ringing"    ? S::StateRinging
                    : state == "incoming" ? S::StateRinging
                    : state == "held"     ? S::StateHolding
                                          : S::StateConnected;
        calltest::ChannelOf(*call(changing)).SetStatus(s);
      }
    }
    EXPECT_EQ(requests, row.requests);
  }
}

TEST(InputFieldFocusHelper, ARequestWithoutListenersGoesNowhere) {
  calltest::CallRig rig;
  CallsDouble calls;
  gui::InputFieldFocusHelper helper(calls);
  auto channel = rig.Outgoing();
  calls.AddChannel(channel);
  calltest::ChannelOf(*channel).SetStatus(S::StateConnected);
  int heard = 0;
  // Joined after the call connected, so the first request had no listener. Setting the state again
  // must not raise a late one.
  auto connection = helper.ConnectFocusRequest([&] { ++heard; });
  calltest::ChannelOf(*channel).SetStatus(S::StateConnected);
  EXPECT_EQ(heard, 0) << "the call was forgotten at its first connection";
}

TEST(InputFieldFocusHelper, ForgetsTheManagerAndTheCallsWhenItGoes) {
  calltest::CallRig rig;
  CallsDouble calls;
  auto channel = rig.Outgoing();
  {
    // The inner block ends the helper while the manager and the channel live on, which makes the
    // dropped connections visible below.
    gui::InputFieldFocusHelper helper(calls);
    calls.AddChannel(channel);
    EXPECT_TRUE(calls.added.HasConnections());
  }
  EXPECT_FALSE(calls.added.HasConnections());
  EXPECT_FALSE(calls.removed.HasConnections());
  calltest::ChannelOf(*channel).SetStatus(S::StateConnected);  // reaches nothing that is gone
}

}  // namespace
