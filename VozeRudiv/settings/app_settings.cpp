#include "settings/app_settings.h"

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

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<wxFileConfig> config_;
  std::wstring asciiName_;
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
