#pragma once

#include <string>
#include <utility>
#include <vector>

#include "brisolutils/signal.h"

namespace mdl::presence {

// The user's own presence. GUI thread.
class IPersonalPresenceManager {
 public:
  typedef Signal<void(const std::wstring&)> RoleSignal;
  typedef Signal<void()> NoticeSignal;
  // Role id and label, in the configuration's order.
  typedef std::vector<std::pair<std::wstring, std::wstring>> Roles;

  virtual ~IPersonalPresenceManager() = default;
  virtual RoleSignal::Connection ConnectOnRoleChanged(const RoleSignal::Slot& slot) = 0;
  // One of the manager's presence requests to the server succeeded or failed.
  virtual NoticeSignal::Connection ConnectOnRequestCompleted(const NoticeSignal::Slot& slot) = 0;
  // The user's own presence changed (an update, or a timed presence ran out).
  virtual NoticeSignal::Connection ConnectOnPresenceChanged(const NoticeSignal::Slot& slot) = 0;
  // Sets the role and publishes the presence.
  virtual void SetRole(const std::wstring& roleId) = 0;
  virtual std::wstring GetRole() const = 0;
  virtual Roles GetRoles() const = 0;
};

}  // namespace mdl::presence
