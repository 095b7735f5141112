#include "dialogs/preferences/preference_dialog.h"

#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "dialogs/preferences/advanced_settings.h"
#include "dialogs/preferences/audio_settings.h"
#include "dialogs/preferences/general_settings.h"
#include "dialogs/preferences/server_settings.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "settings/desktop/auto_start_manager.h"
#include "settings/desktop/call_to_manager.h"
#include "settings/settings_operations.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"

namespace gui {

namespace {

PreferenceDialog* s_openDialog = nullptr;

wxBitmap PageIcon(const std::wstring& name) {
  try {
    return ControlLook().GetBitmap(name);
  } catch (const std::invalid_argument& e) {
    BLOG_WARNING(brisol::log_channel::unknown) << L"PreferenceDialog: " << e.what();
    return wxBitmap();
  }
}

void AddToBatch(mdl::SettingsBatch& batch, const SettingsList& list) {
  for (const auto& [key, value] : list) batch.SetString(key, value);
}

}  // namespace

PreferenceDialog::PreferenceDialog(wxWindow* mainWindow, const PreferenceServices& services)
    : wxOutbarDialog(mainWindow, wxID_ANY, _("Options"), wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT),
      mainWindow_(mainWindow),
      services_(services) {
  SetSize(460, 240);
  account_ = new ServerSettings(this, services_);
  AddPage(PageIcon(L"settings-profile.png"), _("Account"), account_, _("Account"));
  audio_ = new AudioSettings(this, services_);
  AddPage(PageIcon(L"sound.png"), _("Audio"), audio_, _("Audio Profile Settings"));
  general_ = new GeneralSettings(this, services_);
  AddPage(PageIcon(L"general.png"), _("General"), general_, _("General Settings"));
  advanced_ = new AdvancedSettings(this, services_);
  AddPage(PageIcon(L"advanced.png"), _("Advanced"), advanced_, _("Advanced Settings"));
  FitToDisplay();
  SelectPageByLabel(_("Account"));

  Bind(wxEVT_BUTTON, &PreferenceDialog::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &PreferenceDialog::OnApply, this, wxID_APPLY);
  Bind(wxEVT_BUTTON, &PreferenceDialog::OnCancel, this, wxID_CANCEL);
}

PreferenceDialog::~PreferenceDialog() {
  if (s_openDialog == this) s_openDialog = nullptr;
}

PreferenceDialog* PreferenceDialog::GetOpenDialog() { return s_openDialog; }

wxPoint PreferenceDialog::GetOpenDialogPosition() {
  return s_openDialog ? s_openDialog->GetScreenPosition() : wxPoint(0, 0);
}

void PreferenceDialog::MoveOpenDialog(const wxPoint& position) {
  if (s_openDialog) s_openDialog->Move(position);
}

void PreferenceDialog::ShowNotice(const wxString& text, const wxString& name) {
  wxString message = text;
  message.Replace("%1%", name);
  auto* notice = new MessageDialog(mainWindow_, _("About your settings"), message, wxOK, "wxART_INFORMATION");
  notice->Show();
}

void PreferenceDialog::OnOK(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button OK";
  if (s_openDialog == this) s_openDialog = nullptr;
  mdl::ISettingsManager& settings = *services_.settings;
  const bool callControl = settings::IsCallControlEnabled(settings);
  const bool previewMode = settings::IsPreviewModeEnabled(settings, 1);
  bool restart = false;
  {
    mdl::SettingsBatch batch(settings, true);
    AddToBatch(batch, account_->GetSettings());
    AddToBatch(batch, audio_->GetSettings());
    const SettingsList advanced = advanced_->GetSettings();
    AddToBatch(batch, advanced);
    const mdl::IRemoteSettings* remote = services_.remoteSettings;
    if (remote && (remote->IsFeatureEnabled(L"cti") || remote->IsFeatureEnabled(L"ctiv5"))) {
      for (const auto& [key, value] : advanced) {
        if (key == L"/general/enable-call-control_upon_restart" && (value == L"1") != callControl) restart = true;
        if (key == L"/general/enable-pa-preview-mode-upon-restart" && (value == L"1") != previewMode) restart = true;
      }
    }
    // Only a change from what the page read: an entry that could not be
    // read is not switched off because its box opened unticked.
    if (general_->AutoStartChanged() && services_.createAutoStart) {
      try {
        services_.createAutoStart()->SetEnabled(general_->GetAutoStartCheckBox()->GetValue());
      } catch (const AutoStartException& e) {
        BLOG_MESSAGE(brisol::log_channel::unknown) << L"PreferenceDialog::OnOK: Can't SetAutoStart: " << e.what();
      }
    }
    // Only a change of the box: an OK about something else leaves alone a
    // handler the user chose for one of the schemes in the desktop.
    if (services_.createCallTo && advanced_->CallToChanged()) {
      try {
        services_.createCallTo()->Register(advanced_->GetCallToCheckBox()->GetValue());
      } catch (const std::exception& e) {
        BLOG_MESSAGE(brisol::log_channel::unknown) << L"PreferenceDialog::OnOK: Can't register call links: "
                                                   << e.what();
      }
    }
    if (!general_->ApplyIntegration()) {
      BLOG_MESSAGE(brisol::log_channel::unknown) << L"PreferenceDialog::OnOK: Can't switch the contact store";
      // The user asked for a change that did not happen (the mail client's
      // module could not be put in place): they must know.
      ShowNotice(_("The integration with %1% could not be switched: its call bar could not be put in place or "
                   "taken away. The log says why."),
                 general_->GetStoreName());
    }
    AddToBatch(batch, general_->GetSettings());
    if (restart) ShowNotice(_("The settings will take effect the next time you restart %1%"), services_.applicationName);
    Destroy();
  }  // the batch is written here
  audio_->CommitRingtoneFiles();
}

void PreferenceDialog::OnApply(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Apply";
}

void PreferenceDialog::OnCancel(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Cancel";
  if (s_openDialog == this) s_openDialog = nullptr;
  Destroy();
}

PreferenceDialog* ShowPreferenceDialog(wxWindow* mainWindow, const PreferenceServices& services) {
  if (!s_openDialog) s_openDialog = new PreferenceDialog(mainWindow, services);
  s_openDialog->CentreOnParent();
  s_openDialog->Show();
  s_openDialog->Raise();
  return s_openDialog;
}

PreferenceDialog* ShowPreferenceDialog(wxWindow* mainWindow) {
  if (PreferenceDialog::GetOpenDialog()) return ShowPreferenceDialog(mainWindow, PreferenceServices());
  return ShowPreferenceDialog(mainWindow, ProgramPreferenceServices(mainWindow));
}

}  // namespace gui
