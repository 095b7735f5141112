#pragma once

#include <memory>

namespace gui {

class IRefresherHost;
struct RefreshRequest;

// Keeps the data of the server's services fresh while the main window is
// active and the user signed in: a full refresh at once on activation or
// sign-in, every 60 s, after each configuration update and after the user's
// own presence changed. Never refreshes in a secondary view. A light handle
// over the state machine, which lives in the source. GUI thread.
class ApplicationDataRefresherFsm {
 public:
  enum class Event { Activated, Deactivated, SignedIn, SignedOut, RemoteSettingsUpdated, Disable };
  enum class StateId { Inactive, Active, Disabled };

  static constexpr unsigned kRefreshPeriodMs = 60000;

  // Started: the machine is in Inactive.
  explicit ApplicationDataRefresherFsm(IRefresherHost& host);
  // The current state exits (its timer and connections go).
  ~ApplicationDataRefresherFsm();
  ApplicationDataRefresherFsm(const ApplicationDataRefresherFsm&) = delete;
  ApplicationDataRefresherFsm& operator=(const ApplicationDataRefresherFsm&) = delete;

  // Also from inside a reaction: then queued after the current one.
  void ProcessEvent(Event event);
  StateId GetState() const;

 private:
  class Machine;
  std::unique_ptr<Machine> machine_;
};

// One full refresh: line status and lines (with the feature
// "outboundCallerId"), diversion rules, presence shortcuts and, with call
// control and without "ctiv5", the user's calls on other devices.
void RunFullRefresh(const RefreshRequest& request);
// The line status alone.
void RunLineStatusRefresh(const RefreshRequest& request);

}  // namespace gui
