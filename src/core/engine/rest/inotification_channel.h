#pragma once

#include <string>

namespace sdk::rest {

// Where events for the embedded web pages go: the web API's notification
// channel pushes each to the pages that listen for its name.
class INotificationChannel {
 public:
  virtual ~INotificationChannel() = default;
  // `json` is UTF-8. Called on the thread the event happened on.
  virtual void Notify(const std::string& eventName, const std::string& json) = 0;
};

}  // namespace sdk::rest
