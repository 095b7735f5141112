#pragma once

#include <functional>
#include <string>

#include <boost/filesystem/path.hpp>

namespace mdl {

// Installs a package file the system's way, without blocking the caller;
// `done` runs exactly once, on the caller's thread, unless the installer is
// destroyed first.
class IPackageInstaller {
 public:
  enum class Result { installed, cancelled, failed };
  typedef std::function<void(Result result, const std::wstring& details)> Done;

  virtual ~IPackageInstaller() = default;
  virtual void Install(const boost::filesystem::path& package, Done done) = 0;
};

}  // namespace mdl
