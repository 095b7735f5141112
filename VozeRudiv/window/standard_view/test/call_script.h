#pragma once
// What the views' tab rule tests share: a local call manager that counts the
// calls a test puts into it, and a script of calls coming and going with the
// tab each step must leave selected.

#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"

namespace viewtest {

struct CountingCalls : doubles::LocalCallManagerDouble {
  std::vector<mdl::ILocalCallChannel::Ptr> GetChannels() const override { return channels; }
  std::size_t GetChannelCount() const override { return channels.size(); }
  bool CanCreateOutgoingCall() const override { return lineFree; }

  // A ringing call from Anna Berg, announced as the manager does;
  // `before` adds to it what the call comes with.
  boost::shared_ptr<doubles::LocalCallChannelDouble> CallIn(
      const std::wstring& id, const std::function<void(doubles::LocalCallChannelDouble&)>& before = nullptr) {
    auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
    call->id = id;
    call->incoming = true;
    call->SetState(mdl::ILocalCallChannel::StateRinging, L"Incoming...");
    call->SetRemote(L"Anna Berg", L"2001");
    if (before) before(*call);
    channels.push_back(call);
    added(call);
    return call;
  }
  // Let go first, then reported, as the manager does.
  void End(const boost::shared_ptr<doubles::LocalCallChannelDouble>& call) {
    std::erase(channels, call);
    removed(call);
  }

  std::vector<mdl::ILocalCallChannel::Ptr> channels;
  // No call being set up: the manager would place another.
  bool lineFree = false;
};

enum Act { In1, In2, End1, End2, UserSelects };
struct Step {
  Act act;
  int tab;  // for UserSelects
  int expected;
};
struct CallScript {
  const char* name;
  int start;
  std::vector<Step> steps;
};

// Plays each script from its start tab; `select` is the user's choice of a
// tab, `selected` what the view shows.
inline void Play(const std::vector<CallScript>& scripts, CountingCalls& calls, const std::function<void(int)>& select,
                 const std::function<int()>& selected) {
  for (const CallScript& script : scripts) {
    select(script.start);
    boost::shared_ptr<doubles::LocalCallChannelDouble> one;
    boost::shared_ptr<doubles::LocalCallChannelDouble> two;
    int n = 0;
    for (const Step& step : script.steps) {
      switch (step.act) {
        case In1: one = calls.CallIn(L"one"); break;
        case In2: two = calls.CallIn(L"two"); break;
        case End1: calls.End(one); break;
        case End2: calls.End(two); break;
        case UserSelects: select(step.tab); break;
      }
      EXPECT_EQ(selected(), step.expected) << script.name << ", step " << n++;
    }
  }
}

}  // namespace viewtest
