#pragma once

#include <string>

namespace mdl {

// What the program tells about itself.
class IAppInformation {
 public:
  virtual ~IAppInformation() = default;
  // "general/applicationname" of the branding, read once at start.
  virtual std::wstring GetApplicationName() const = 0;
};

}  // namespace mdl
