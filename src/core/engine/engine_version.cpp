/*
 * Answers the engine's version queries from literals compiled in here. The parts are not derived
 * from the full text, so kVersion, kMajor, kMinor and kPatch have to be changed together.
 */
#include "engine/engine_version.h"

namespace mdl {
namespace {

const wchar_t kVersion[] = L"1.19.7";
const wchar_t kMajor[] = L"1";
const wchar_t kMinor[] = L"19";
const wchar_t kPatch[] = L"7";
const wchar_t kRevision[] = L"705ab";

}  // namespace

std::wstring EngineVersion::FullVersion(const std::wstring& version, const std::wstring& revision) {
  // A version "1.20.0-SNAPSHOT" with revision "705ab" gives "1.20.0-SNAPSHOT.705ab"; "1.19.7"
  // comes back unchanged.
  return version.find(L"SNAPSHOT") == std::wstring::npos ? version : version + L"." + revision;
}

std::wstring EngineVersion::GetFullVersion() { return FullVersion(kVersion, kRevision); }
std::wstring EngineVersion::GetVersion() { return kVersion; }
std::wstring EngineVersion::GetRevision() { return kRevision; }
std::wstring EngineVersion::GetMajor() { return kMajor; }
std::wstring EngineVersion::GetMinor() { return kMinor; }
std::wstring EngineVersion::GetPatch() { return kPatch; }
std::map<std::wstring, std::wstring> EngineVersion::GetComponentVersions() { return {}; }

}  // namespace mdl
