#pragma once

#include <map>
#include <string>

namespace mdl {

// The engine's version, for the about box and the servers.
class IVersion {
 public:
  virtual ~IVersion() = default;

  // The version, with "." and the revision after it in a snapshot build.
  virtual std::wstring GetFullVersion() = 0;
  virtual std::wstring GetVersion() = 0;
  virtual std::wstring GetRevision() = 0;
  virtual std::wstring GetMajor() = 0;
  virtual std::wstring GetMinor() = 0;
  virtual std::wstring GetPatch() = 0;
  // The versions of the components inside the engine, by name.
  virtual std::map<std::wstring, std::wstring> GetComponentVersions() = 0;
};

}  // namespace mdl
