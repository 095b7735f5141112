// The menus' commands the application answers: Sign out, Options, Help, About and the
// configuration's pages.
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "dialogs/preferences/preference_dialog.h"
#include "dialogs/sign_in/sign_in_flow.h"
#include "engine/engine_version.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/root/engine.h"
#include "engine/useraccount/user_account.h"
#include "platform/platform_utils.h"
#include "program/app/vozerudiv_app.h"
#include "program/help/help_manager.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "ui/base/command_ids.h"
#include "ui/base/resource_loader.h"
#include "window/frame/about_dialog.h"
#include "window/standard_view/standard_view2.h"

namespace gui {

void VozeRudivApp::OnOpenServerPage(wxCommandEvent& event) {
  const bool legal = event.GetId() == cmd::kLegalInformation;
  const auto remote = account_ ? account_->GetRemoteSettings() : nullptr;
  const std::wstring url = remote ? (legal ? remote->GetLegalUrl() : remote->GetPrivacyUrl()) : std::wstring();
  BLOG_INFO(brisol::log_channel::userinteraction) << (legal ? L"Open legal information " : L"Open privacy policy ")
                                                  << url;
  // The entry is there only while the configuration names the page.
  if (url.empty()) return;
  if (!wxLaunchDefaultBrowser(url)) ShowStatus(L"The page cannot be opened: " + url);
}

void VozeRudivApp::OnLogout(wxCommandEvent&) {
  if (signIn_ && !signIn_->IsLogoutPending()) {
    signIn_->Logout();
  }
}

void VozeRudivApp::CreateHelp() {
  HelpManager::Services services;
  services.resources = ResourceLoader::DefaultFolder();
  services.language = [this] {
    const auto remote = account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
    return remote ? remote->GetLanguage() : std::wstring();
  };
  services.open = [](const std::wstring& uri, std::string* error) { return LaunchWithDefaultHandler(uri, error); };
  help_ = std::make_unique<HelpManager>(std::move(services));
}

void VozeRudivApp::OnCommandHelp(wxCommandEvent&) { ShowHelp(); }

void VozeRudivApp::OnCommandAbout(wxCommandEvent&) {
  if (frame_ == nullptr) return;
  AboutInfo info;
  info.applicationName = applicationName_;
  info.clientVersion = brisol::Utf8ToWide(settings_->GetClientVersion());
  if (engine_) {
    if (const auto version = engine_->GetVersion()) info.engineVersion = version->GetFullVersion();
  }
  info.hideCopyright = branding_->IsCopyrightHiddenInAboutBox();
  try {
    ShowAboutDialog(frame_, info);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << L"The about box cannot be shown: " << brisol::Utf8ToWide(e.what());
  }
}

void VozeRudivApp::OnCommandOptions(wxCommandEvent&) {
  if (frame_) ShowPreferenceDialog(frame_);
}

void VozeRudivApp::ShowHelp() {
  const std::wstring url = branding_->GetHelpUrl();
  if (url.empty()) {
    std::wstring problem;
    if (!help_ || help_->ShowHelp(&problem)) return;
    // Where the user asked: the main window's status line, else (the
    // sign-in dialog's link) a message over the dialog.
    if (frame_ != nullptr) {
      frame_->ShowStatus(problem);
    } else {
      wxMessageBox(problem, applicationName_, wxOK | wxICON_WARNING, wxGetActiveWindow());
    }
    return;
  }
  if (!wxLaunchDefaultBrowser(url)) {
    BLOG_WARNING(brisol::log_channel::general) << L"Cannot open the help address " << url;
  }
}

}  // namespace gui
