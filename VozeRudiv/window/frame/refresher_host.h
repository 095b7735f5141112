#pragma once

#include <string>

namespace mdl {
class ITimerSource;
namespace callcontrol {
class ICallControlManager;
}
namespace callrouting {
class ICallRoutingManager;
}
namespace diversion {
class IDiversionManager;
}
namespace presence {
class IPersonalPresenceManager;
class IShortcutManager;
}  // namespace presence
}  // namespace mdl

namespace gui {

// What one refresh asks of the server, read at the moment it runs. A service
// that does not exist is null and its request is left out.
struct RefreshRequest {
  std::wstring server;
  std::wstring domain;
  std::wstring userId;
  std::wstring ticket;
  bool outboundCallerId = false;
  bool ctiv5 = false;
  bool callControlEnabled = false;
  mdl::callrouting::ICallRoutingManager* callRouting = nullptr;
  mdl::diversion::IDiversionManager* diversion = nullptr;
  mdl::presence::IShortcutManager* shortcuts = nullptr;
  mdl::callcontrol::ICallControlManager* callControl = nullptr;
};

// What the application-data refresher needs of its frame.
class IRefresherHost {
 public:
  virtual ~IRefresherHost() = default;
  virtual bool IsAccountSignedIn() = 0;
  virtual RefreshRequest CollectRefreshRequest() = 0;
  // Null when they do not exist: their signals are then not followed.
  virtual mdl::callrouting::ICallRoutingManager* GetCallRoutingManager() = 0;
  virtual mdl::presence::IPersonalPresenceManager* GetPersonalPresenceManager() = 0;
  virtual mdl::ITimerSource& GetTimerSource() = 0;
};

}  // namespace gui
