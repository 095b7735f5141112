/*
 * Pins down how Signal connects, calls and drops its slots. Connect() returns a shared handle, and
 * the slot stays connected for as long as some copy of that handle lives, which is why the tests
 * keep the handles in locals. Calling the signal runs the slots in connection order on the spot.
 * The later tests cover what can go wrong during or around a call: slots that throw, a signal
 * destroyed while it fires and tracked objects that are gone.
 */
#include "brisolutils/signal.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/optional.hpp>
#include <boost/optional/optional_io.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(SignalTest, SlotsRunInConnectionOrderWithTheEmittedArguments) {
  Signal<void(int, const std::string&)> changed;
  EXPECT_FALSE(changed.HasConnections());
  std::vector<std::string> calls;
  // The handle has to be stored: dropping the returned one would disconnect the slot right away.
  const auto first = changed.Connect([&](int n, const std::string& s) {
    calls.push_back("first " + std::to_string(n) + s);
  });
  const auto second = changed.Connect([&](int n, const std::string& s) {
    calls.push_back("second " + std::to_string(n) + s);
  });
  EXPECT_TRUE(changed.HasConnections());
  EXPECT_EQ(changed.NumSlots(), 2u);

  changed(1, "a");
  changed(2, "b");

  EXPECT_EQ(calls, (std::vector<std::string>{"first 1a", "second 1a", "first 2b", "second 2b"}));
}

TEST(SignalTest, SlotStaysConnectedUntilTheLastConnectionCopyIsDropped) {
  Signal<void()> fired;
  int calls = 0;
  Signal<void()>::Connection connection = fired.Connect([&] { ++calls; });
  Signal<void()>::Connection copy = connection;

  // Gives up one of two owners, so the slot still runs and calls becomes 1.
  connection.reset();
  fired();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(fired.HasConnections());

  copy.reset();
  fired();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(fired.HasConnections());
}

TEST(SignalTest, ConnectionMayOutliveTheSignal) {
  Signal<void()>::Connection connection;
  {
    Signal<void()> fired;
    connection = fired.Connect([] {});
  }
  // The handle itself is still set; the connection inside reports that its signal is gone.
  // Dropping the handle afterwards must cope with having nothing left to disconnect from.
  EXPECT_FALSE((*connection).connected());
  connection.reset();
}

TEST(SignalTest, ThrowingSlotLeavesTheEmissionAndLaterEmissionsReachEverySlot) {
  Signal<void()> fired;
  std::vector<std::string> calls;
  bool fail = true;
  const auto before = fired.Connect([&] { calls.push_back("before"); });
  const auto throwing = fired.Connect([&] {
    calls.push_back("throwing");
    if (fail) {
      throw std::runtime_error("slot failed");
    }
  });
  const auto after = fired.Connect([&] { calls.push_back("after"); });

  EXPECT_THROW(fired(), std::runtime_error);
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "throwing"}));

  // The failed call must not have disconnected anything, so the second one runs the three slots
  // from the start.
  calls.clear();
  fail = false;
  fired();
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "throwing", "after"}));
}

// A listener may tear down the manager that is telling it about its end.
TEST(SignalTest, SlotMayDestroyTheSignalsOwnerWhileItFires) {
  struct Manager {
    std::string state = "ended";
    Signal<void(const std::string&)> state_changed;
  };
  auto manager = std::make_unique<Manager>();
  std::vector<std::string> calls;
  const auto destroying = manager->state_changed.Connect([&](const std::string& state) {
    calls.push_back("destroying saw " + state);
    // Destroys the signal while its call is still on the stack. The running lambda must outlive
    // this line, since it goes on to use its captured calls, and the emission may not touch the
    // signal's members after the slot returns.
    manager.reset();
    calls.push_back("destroying finished");
  });
  // Their argument refers to the destroyed manager, so they must not be called.
  std::vector<Signal<void(const std::string&)>::Connection> later;
  for (int i = 0; i < 3; ++i) {
    later.push_back(manager->state_changed.Connect([&](const std::string& state) {
      calls.push_back("later saw " + state);
    }));
  }

  // The argument is passed by reference into the manager, so it dangles as soon as the first slot
  // has reset it.
  manager->state_changed(manager->state);

  EXPECT_EQ(calls, (std::vector<std::string>{"destroying saw ended", "destroying finished"}));
  EXPECT_FALSE(manager);
}

TEST(SignalTest, TrackedSlotIsSkippedOnceItsObjectIsGone) {
  Signal<void()> fired;
  int calls = 0;
  auto listener = boost::make_shared<int>(0);
  // track() keeps only a weak reference, so resetting listener ends the calls even though
  // connection is still held.
  const auto connection = fired.Connect(Signal<void()>::Slot([&] { ++calls; }).track(listener));

  fired();
  listener.reset();
  fired();

  EXPECT_EQ(calls, 1);
}

TEST(SignalTest, SignalWithAResultGivesTheLastSlotsAnswer) {
  Signal<int(int)> ask;
  // Without slots the result is an empty optional, which differs from a slot that answers 0.
  EXPECT_FALSE(ask(1));
  const auto doubling = ask.Connect([](int n) { return 2 * n; });
  const auto tripling = ask.Connect([](int n) { return 3 * n; });
  // The slots give 10 and then 15; only the last answer is kept.
  EXPECT_EQ(ask(5), boost::optional<int>(15));
}

}  // namespace
