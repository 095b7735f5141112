#pragma once
// Builds configuration documents from the elements a test cares about.

#include <string>

namespace rstest {

inline std::string UserInfo(const std::string& body) { return "<user-info>" + body + "</user-info>"; }

inline std::string UserSettings(const std::string& body) {
  return UserInfo("<user-settings>" + body + "</user-settings>");
}

inline std::string Configuration(const std::string& body) {
  return UserInfo("<configuration-settings>" + body + "</configuration-settings>");
}

}  // namespace rstest
