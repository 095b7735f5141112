#pragma once

#include <string>

namespace mdl::diversion {

// The user's mappings of activities to call diversions on the server. GUI
// thread.
class IDiversionMappingManager {
 public:
  virtual ~IDiversionMappingManager() = default;
  // GET "<server>/api/activitydiversionmapping/<domain>/<user>?t=<ticket>"
  virtual void QueryMappings(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                             const std::wstring& ticket) = 0;
};

}  // namespace mdl::diversion
