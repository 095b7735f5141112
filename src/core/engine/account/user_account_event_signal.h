#pragma once

#include "brisolutils/signal.h"
#include "engine/account/user_account_event.h"

namespace mdl {

// The account's event signal. Each slot runs guarded: an exception leaving
// one is logged and the slots after it still hear the event, so the RPC
// server and the web API never miss a sign-in because another listener
// failed. GUI thread.
class UserAccountEventSignal {
 public:
  typedef Signal<void(const UserAccountEventPtr&)> EventSignal;

  // The slot stays connected while a copy of the connection is held.
  EventSignal::Connection Connect(const EventSignal::Slot& slot);
  void operator()(const UserAccountEventPtr& event) const { signal_(event); }

 private:
  EventSignal signal_;
};

}  // namespace mdl
