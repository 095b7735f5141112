#pragma once

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

#include "brisolutils/signal.h"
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

  // Branding switches. "general/is-branding-dark" is true unless it reads
  // exactly "false" (absent included); the header's and the about box's
  // switches are true only when they read exactly "true".
  bool IsBrandingDark() const;
  bool IsHeaderBrandingDark() const;
  bool IsCopyrightHiddenInAboutBox() const;
  // "general/helpurl", "general/homeurl", "general/userprofileurl"; empty
  // when the branding has none.
  std::wstring GetHelpUrl() const;
  std::wstring GetHomeUrl() const;
  std::wstring GetUserProfileUrl() const;

  // What the command line overrides ("activationhost", "useactivation",
  // "paurl"). The first two raise the change signal with the branding key
  // they stand for ("general/activationHost", "general/useActivation").
  void SetActivationHostOverride(const std::wstring& host);
  void SetUseActivationOverride(const std::wstring& value);
  void SetPaUrlOverride(const std::wstring& url);

  // The command line's host when it gave one, else "general/activationHost".
  std::wstring GetActivationHost() const;
  // True when only the command line names the activation host.
  bool IsActivationHostFromCommandLine() const;
  // The command line's "true"/"false" when it gave exactly one of them, else
  // whether "general/useActivation" reads exactly "true".
  bool UseActivation() const;
  bool IsPaUrlOverridden() const;
  // The command line's address when it gave one, else "general/paurl".
  std::wstring GetPaUrl() const;

  typedef Signal<void(const std::wstring& key)> ChangedSignal;
  // Raised on the thread that applied an override, with the key it stands for.
  ChangedSignal::Connection ConnectChanged(const ChangedSignal::Slot& slot);

 private:
  class Impl;
  const std::unique_ptr<Impl> impl_;
};
