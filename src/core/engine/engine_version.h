#pragma once

#include "engine/iversion.h"

namespace mdl {

// The version the engine was built as.
class EngineVersion : public IVersion {
 public:
  std::wstring GetFullVersion() override;
  std::wstring GetVersion() override;
  std::wstring GetRevision() override;
  std::wstring GetMajor() override;
  std::wstring GetMinor() override;
  std::wstring GetPatch() override;
  // Always empty.
  std::map<std::wstring, std::wstring> GetComponentVersions() override;

  // A version text and the revision as GetFullVersion shows them.
  static std::wstring FullVersion(const std::wstring& version, const std::wstring& revision);
};

}  // namespace mdl
