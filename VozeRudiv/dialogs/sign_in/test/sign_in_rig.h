#pragma once
// The sign-in dialog against the fake telephony server: the real settings
// store, branding and HTTP manager in a folder of the test's own, the
// program's pictures, and typing and clicking as a user would.

#include <fstream>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/colour.h>
#include <wx/textctrl.h>

#include "brisolutils/text_conversions.h"
#include "dialogs/sign_in/activation_dialog.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "platform/linux/user_key_security.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "support/temp_dir.h"
#include "ui/base/resource_loader.h"
#include "ui/controls/control_look.h"

namespace signintest {

using testsupport::gui::PumpUntil;

// The program's own pictures, the default colours.
class ResourceLook : public gui::IControlLook {
 public:
  ResourceLook() { gui::SetControlLook(this); }
  ~ResourceLook() override { gui::SetControlLook(nullptr); }
  const wxBitmap& GetBitmap(const std::wstring& name) override { return loader_.GetBitmap(name, wxBITMAP_TYPE_PNG); }
  const wxBitmap& GetScaledBitmap(const std::wstring& name, double scale) override {
    return loader_.GetScaledBitmap(name, scale);
  }
  wxColour GetStyleColour(const std::wstring&, const wxColour& defaultColour) override { return defaultColour; }
  bool IsBrandingDark() override { return true; }
  bool IsHeaderBrandingDark() override { return true; }

 private:
  gui::ResourceLoader loader_{gui::ResourceLoader::DefaultFolder()};
};

class SignInRig {
 public:
  // useActivation: whether the branding offers sign-in by code.
  explicit SignInRig(bool useActivation = true, const boost::shared_ptr<mdl::SettingsManager>& settings = nullptr)
      : settings_(settings ? settings : MakeSettings(dir_)) {
    const auto brandingFile = dir_.Path() / "appsettings.dat";
    std::ofstream(brandingFile.string()) << "[general]\napplicationname=VozeRudiv\n"
                                         << (useActivation ? "useActivation=true\n" : "");
    branding_ = std::make_unique<AppSettings>(brandingFile);
    settings_->SetString(L"/debug/allow-http", L"1");
    settings_->SetString(L"/server/instance", L"<urn:uuid:6b1f0c1e-0000-4000-8000-000000000001>");
  }

  static boost::shared_ptr<mdl::SettingsManager> MakeSettings(const testsupport::TempDir& dir) {
    return boost::make_shared<mdl::SettingsManager>(
        mdl::SettingsLocation{dir.Path() / "config" / "config.dat", dir.Path() / "data"},
        boost::make_shared<mdl::UserKeySecurity>(dir.Path() / "config" / "protection.key"));
  }

  gui::ActivationDialog::Services Services() {
    gui::ActivationDialog::Services services;
    services.settings = settings_.get();
    services.branding = branding_.get();
    services.http = http_;
    return services;
  }

  std::wstring ServerUrl() const { return brisol::Utf8ToWide(server_.Url("")); }
  std::wstring Stored(const wchar_t* key) const { return settings_->GetString(key, L"<missing>"); }

  // Clicks into the field and types; returns once the field shows `expected`.
  static bool Type(wxTextCtrl& field, const std::string& text, const wxString& expected) {
    testsupport::gui::ClickOn(field);
    if (!PumpUntil([&] { return field.HasFocus(); })) return false;
    field.SetInsertionPointEnd();
    testsupport::gui::TypeText(text.c_str());
    return PumpUntil([&] { return field.GetValue() == expected; });
  }
  static bool Type(wxTextCtrl& field, const std::string& text) { return Type(field, text, field.GetValue() + text); }

  testsupport::TempDir dir_;
  ResourceLook look_;
  boost::shared_ptr<mdl::SettingsManager> settings_;
  std::unique_ptr<AppSettings> branding_;
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  testsupport::FakeServer server_{dir_.Path()};
};

}  // namespace signintest
