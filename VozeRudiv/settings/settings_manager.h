#pragma once

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/settings/isettings_manager.h"

namespace mdl {

class ISecurity;

// Where the local settings live.
struct SettingsLocation {
  boost::filesystem::path configFile;  // config.dat
  boost::filesystem::path dataFolder;  // what GetDataDirectory reports
};

// The user's folders of this installation: config.dat in the configuration
// folder, the data folder beside it.
SettingsLocation DefaultSettingsLocation();

// ISettingsManager over one config.dat in the file configuration format of
// the toolkit ("[server]" groups, "address=..." lines, UTF-8). The whole file
// is held in memory; every persisted commit that changes something replaces
// the file atomically (SettingsFile). Credentials are protected with the
// security service and stored as Base64.
class SettingsManager : public ISettingsManager {
 public:
  // Reads the file (a missing file is an empty store) and removes what
  // interrupted writes left. A file that exists but cannot be read is never
  // replaced: the store then starts empty and keeps changes in memory only.
  SettingsManager(const SettingsLocation& location, boost::shared_ptr<ISecurity> security);
  ~SettingsManager() override;

  std::wstring GetString(const std::wstring& key) const override;
  std::wstring GetString(const std::wstring& key, const std::wstring& defaultValue) const override;
  int GetInt(const std::wstring& key, int defaultValue) const override;
  bool GetBool(const std::wstring& key, bool defaultValue) const override;

  void SetString(const std::wstring& key, const std::wstring& value, bool persist = true) override;
  void Commit(SettingsBatch& batch) override;

  ChangeSignal::Connection ConnectOnChanged(const std::wstring& key, const ChangeSignal::Slot& slot) override;

  bool HasActivationTicket() const override;
  std::wstring GetActivationInfo() const override;
  void DeleteLegacyProtectedValues() override;

  std::string GetClientVersion() const override;
  std::wstring GetDataDirectory(bool roaming) const override;
  std::string GetConfigCacheKey() const override;

 private:
  class Impl;
  const std::unique_ptr<Impl> impl_;
};

}  // namespace mdl
