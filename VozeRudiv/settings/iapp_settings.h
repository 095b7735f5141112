#pragma once

#include <string>

#include <boost/noncopyable.hpp>

namespace mdl {

// The branding of this build (appsettings.dat, installed with the program):
// names, addresses, colours. Read-only; safe from any thread.
class IAppSettings : private boost::noncopyable {
 public:
  virtual ~IAppSettings() = default;

  // The text of a key made of group and name ("general/helpurl"; a leading
  // "/" is allowed), or the default when the file has none.
  virtual std::wstring GetString(const std::wstring& key, const std::wstring& defaultValue) const = 0;
  // "general/applicationname", by default the product name.
  virtual std::wstring GetApplicationName() const = 0;
  // The name for files and folders: one set with SetAsciiApplicationName,
  // else "general/asciiappname", else "Halvex".
  virtual std::wstring GetAsciiApplicationName() const = 0;
};

}  // namespace mdl
