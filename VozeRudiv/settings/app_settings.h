#pragma once

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

#include "settings/iapp_settings.h"

// IAppSettings over appsettings.dat, in the same file format as config.dat.
// A missing or unreadable file gives every key its default. An empty name
// counts as none.
class AppSettings : public mdl::IAppSettings {
 public:
  static constexpr wchar_t kDefaultApplicationName[] = L"Halvex Developer Build";
  static constexpr wchar_t kDefaultAsciiApplicationName[] = L"Halvex";

  explicit AppSettings(const boost::filesystem::path& file);
  ~AppSettings() override;

  std::wstring GetString(const std::wstring& key, const std::wstring& defaultValue) const override;
  std::wstring GetApplicationName() const override;
  std::wstring GetAsciiApplicationName() const override;

  // Takes precedence over the file's ASCII name from now on.
  void SetAsciiApplicationName(const std::wstring& name);

 private:
  class Impl;
  const std::unique_ptr<Impl> impl_;
};
