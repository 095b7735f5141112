#include "settings/app_settings.h"

#include <map>
#include <mutex>

#include <boost/exception/diagnostic_information.hpp>
#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/settings/setting_key.h"
#include "settings/settings_file.h"

class AppSettings::Impl {
 public:
  explicit Impl(const boost::filesystem::path& file) {
    std::string contents;
    try {
      if (!mdl::SettingsFile(file).Read(contents)) {
        BLOG_INFO(brisol::log_channel::general)
            << L"No application settings at " << brisol::Utf8ToWide(file.string()) << L": defaults used";
      }
    } catch (const std::exception& e) {
      contents.clear();
      BLOG_ERROR(brisol::log_channel::general)
          << L"Application settings unreadable, defaults used: "
          << brisol::Utf8ToWide(boost::diagnostic_information(e));
    }
    const wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    wxMemoryInputStream in(contents.data(), contents.size());
    config_ = std::make_unique<wxFileConfig>(in, conversion);
    config_->SetExpandEnvVars(false);
  }

  bool Read(const std::wstring& key, std::wstring& value) const {
    if (!mdl::IsValidSettingKey(key)) {
      return false;
    }
    wxString text;
    {
      // Reading moves the configuration's current path for a moment.
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!config_->Read(key[0] == L'/' ? wxString(key) : wxString(L"/" + key), &text)) {
        return false;
      }
    }
    value = text.ToStdWstring();
    return true;
  }

  std::wstring AsciiNameOverride() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return asciiName_;
  }

  void SetAsciiNameOverride(const std::wstring& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    asciiName_ = name;
  }

  // An override of the command line's, by option name; empty: none.
  std::wstring Override(const std::wstring& option) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = overrides_.find(option);
    return found == overrides_.end() ? std::wstring() : found->second;
  }

  void SetOverride(const std::wstring& option, const std::wstring& value) {
    const std::lock_guard<std::mutex> lock(mutex_);
    overrides_[option] = value;
  }

  AppSettings::ChangedSignal changed;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<wxFileConfig> config_;
  std::wstring asciiName_;
  std::map<std::wstring, std::wstring> overrides_;
};

AppSettings::AppSettings(const boost::filesystem::path& file) : impl_(std::make_unique<Impl>(file)) {}

AppSettings::~AppSettings() = default;

std::wstring AppSettings::GetString(const std::wstring& key, const std::wstring& defaultValue) const {
  std::wstring value;
  return impl_->Read(key, value) ? value : defaultValue;
}

std::wstring AppSettings::GetApplicationName() const {
  const std::wstring name = GetString(L"general/applicationname", std::wstring());
  return name.empty() ? kDefaultApplicationName : name;
}

std::wstring AppSettings::GetAsciiApplicationName() const {
  std::wstring name = impl_->AsciiNameOverride();
  if (name.empty()) {
    name = GetString(L"general/asciiappname", std::wstring());
  }
  return name.empty() ? kDefaultAsciiApplicationName : name;
}

void AppSettings::SetAsciiApplicationName(const std::wstring& name) { impl_->SetAsciiNameOverride(name); }

namespace {

bool ReadsExactly(const AppSettings& settings, const wchar_t* key, const wchar_t* text) {
  // The sentinel cannot be a stored value: keys are read as text lines.
  return settings.GetString(key, L"\n") == text;
}

}  // namespace

bool AppSettings::IsBrandingDark() const { return !ReadsExactly(*this, L"general/is-branding-dark", L"false"); }

bool AppSettings::IsHeaderBrandingDark() const {
  return ReadsExactly(*this, L"general/is-header-branding-dark", L"true");
}

bool AppSettings::IsCopyrightHiddenInAboutBox() const {
  return ReadsExactly(*this, L"general/hideCopyrightInAboutBox", L"true");
}

std::wstring AppSettings::GetHelpUrl() const { return GetString(L"general/helpurl", std::wstring()); }
std::wstring AppSettings::GetHomeUrl() const { return GetString(L"general/homeurl", std::wstring()); }
std::wstring AppSettings::GetUserProfileUrl() const { return GetString(L"general/userprofileurl", std::wstring()); }

void AppSettings::SetActivationHostOverride(const std::wstring& host) {
  impl_->SetOverride(L"activationhost", host);
  impl_->changed(L"general/activationHost");
}

void AppSettings::SetUseActivationOverride(const std::wstring& value) {
  impl_->SetOverride(L"useactivation", value);
  impl_->changed(L"general/useActivation");
}

void AppSettings::SetPaUrlOverride(const std::wstring& url) { impl_->SetOverride(L"paurl", url); }

std::wstring AppSettings::GetActivationHost() const {
  const std::wstring host = impl_->Override(L"activationhost");
  return host.empty() ? GetString(L"general/activationHost", std::wstring()) : host;
}

bool AppSettings::IsActivationHostFromCommandLine() const {
  return GetString(L"general/activationHost", std::wstring()).empty() && !impl_->Override(L"activationhost").empty();
}

bool AppSettings::UseActivation() const {
  const std::wstring given = impl_->Override(L"useactivation");
  if (given == L"true" || given == L"false") {
    return given == L"true";
  }
  return ReadsExactly(*this, L"general/useActivation", L"true");
}

bool AppSettings::IsPaUrlOverridden() const { return !impl_->Override(L"paurl").empty(); }

std::wstring AppSettings::GetPaUrl() const {
  const std::wstring url = impl_->Override(L"paurl");
  return url.empty() ? GetString(L"general/paurl", std::wstring()) : url;
}

AppSettings::ChangedSignal::Connection AppSettings::ConnectChanged(const ChangedSignal::Slot& slot) {
  return impl_->changed.Connect(slot);
}
