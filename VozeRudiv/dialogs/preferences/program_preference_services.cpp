/*
 * Fills a PreferenceServices from the running program: plain values and pointers are read once, at
 * the call, while the functions do their work when a page calls them. Most of those functions look
 * their service up again at that moment, because the dialog is modeless and the program goes on
 * beneath it. Where the program lacks a service, the matching function is left empty and the page
 * disables or omits the control. The settings manager is the one service that must exist.
 */
#include <stdexcept>

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/weakref.h>

#include "brisolutils/text_conversions.h"
#include "calls/info_messages/info_message_template_dialog.h"
#include "dialogs/external_apps/external_application_frame.h"
#include "dialogs/preferences/headset_call_control.h"
#include "dialogs/preferences/preference_services.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/contact_search.h"
#include "engine/feature/ifeature_manager.h"
#include "engine/iengine.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/settings/iapp_services.h"
#include "platform/wave_player.h"
#include "settings/app_settings.h"
#include "settings/desktop/auto_start_manager.h"
#include "settings/desktop/call_to_manager.h"
#include "settings/settings_operations.h"
#include "ui/base/iapp_information.h"
#include "ui/base/igui_services.h"
#include "ui/base/imain_view.h"
#include "ui/base/iresource_loader2.h"
#include "ui/keys/accelerator_helper.h"
#include "ui/keys/key_binding_prompts.h"
#include "ui/keys/keyboard_binding_frame.h"

namespace gui {

// A null mainWindow, or one that is no IMainView, is accepted: editKeyBindings then stays empty
// and the rest is filled as usual.
PreferenceServices ProgramPreferenceServices(wxWindow* mainWindow) {
  mdl::IAppServices* app = GetAppServices();
  if (!app || !app->GetSettingsManager()) throw std::logic_error("The preferences need the running program");
  PreferenceServices services;
  services.settings = app->GetSettingsManager();
  services.branding = app->GetAppSettings();
  // The raw pointer on the next line is taken from the held one, so a copy of the struct keeps the
  // document alive for as long as it uses the pointer. Without an account both stay null.
  if (mdl::IUserAccount* account = app->GetUserAccount()) services.remoteSettingsHeld = account->GetRemoteSettings();
  services.remoteSettings = services.remoteSettingsHeld.get();
  // The standard view is always there; the configuration adds the others.
  // The queue agent's window is no main view the pages offer options for.
  if (mdl::IFeatureManager* features = app->GetFeatureManager()) {
    // The set already holds 0 from its initialiser, and a repeated view adds nothing. Attendant
    // together with the queue agent's view gives {0, 1}.
    for (mdl::AvailableView view : features->GetAvailableViews()) {
      if (view == mdl::AvailableView::Attendant) services.availableViews.insert(1);
      if (view == mdl::AvailableView::RazeverIdiravuri) services.availableViews.insert(2);
    }
  }
  if (app->GetAppInformation()) services.applicationName = app->GetAppInformation()->GetApplicationName();
  services.configFolder = settings::GetConfigFolder(false);
  if (IGuiServices* gui = GetGuiServices()) services.soundsFolder = gui->GetResourceLoader().GetSoundsFolder();
  services.inputDevices = [] { return wave::GetInputDevices(); };
  services.outputDevices = [] { return wave::GetOutputDevices(); };
  // Resolved at the moment of the call, so a ringer changed meanwhile is picked up. A missing link
  // in the chain gives -1, the default device.
  services.ringerDevice = [] {
    mdl::IAppServices* app = GetAppServices();
    mdl::IEngine* engine = app ? app->GetEngine() : nullptr;
    mdl::ISoundSettings* sound = engine ? engine->GetSoundSettings() : nullptr;
    return sound ? sound->GetSoundDeviceIds().ringer : -1;
  };
  services.createPlayer = [](const std::wstring& path, int device, bool loop) {
    return wave::WavePlayer::Create(path, device, loop);
  };
  services.chooseSoundFile = [](wxWindow*) {
    // The page passed in is ignored and the file dialog has no parent. Cancel gives the empty
    // string, which the caller must take as no choice.
    wxFileDialog dialog(nullptr, _("Open file"), wxString(), wxString(), _("Wav files|*.wav"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().ToStdWstring() : std::wstring();
  };
  services.hasCallControl = [](const std::wstring& device) {
    return HeadsetControlsDevice(ConnectedRpcClients(), brisol::WideToUtf8(device));
  };
  services.createAutoStart = [] { return AutoStartManager::Create(); };
  services.createCallTo = [] { return CallToManager::Create(); };
  if (mdl::IUserAccount* account = app->GetUserAccount()) {
    services.contactStore = [account] {
      // Shared, because setEnabled keeps using the search object after this function has returned,
      // and a std::function needs a closure that can be copied.
      auto search = std::make_shared<mdl::ContactSearch>(*account, L"");
      ContactStoreSwitch store;
      // The name is still empty here, which tells the page to show neither box; setEnabled is
      // empty too and must not be called.
      if (!search->IsInstalled()) return store;
      store.name = search->GetName();
      store.enabled = search->IsEnabled();
      store.supportsExtendedSearch = search->SupportsExtendedSearch();
      store.setEnabled = [search](bool enable) { return search->SetEnabled(enable); };
      return store;
    };
  }
  // Checked here to decide whether the button has an editor at all, and again inside the function,
  // as the launcher may be gone by the time the user clicks.
  if (IGuiServices* gui = GetGuiServices(); gui && gui->GetExternalApplicationLauncher()) {
    services.editExternalApplications = [](wxWindow* parent) {
      IGuiServices* gui = GetGuiServices();
      mdl::IExternalApplicationHelper* launcher = gui ? gui->GetExternalApplicationLauncher() : nullptr;
      if (!launcher) return;
      ExternalApplicationFrame editor(parent, *launcher);
      editor.ShowModal();
    };
  }
  // The pointer is copied out so that the function does not refer to the local struct, which ends
  // with this call.
  mdl::ISettingsManager* settings = services.settings;
  services.editMessageTemplates = [settings](wxWindow* parent) {
    InfoMessageTemplateFrame editor(parent, *settings);
    editor.ShowModal();
  };
  if (dynamic_cast<IMainView*>(mainWindow) != nullptr) {
    // The editor works on the bindings the window's menus show, so a change
    // is in force at once; it saves key_bindings.dat when it closes.
    wxWeakRef<wxWindow> weakWindow(mainWindow);
    // The function may outlive the window. The weak reference is then null, the cast gives null
    // and no editor opens.
    services.editKeyBindings = [weakWindow](wxWindow* parent) {
      auto* view = dynamic_cast<IMainView*>(weakWindow.get());
      AcceleratorHelper* bindings = view ? view->GetAcceleratorHelper() : nullptr;
      if (!bindings) return;
      KeyboardBindingFrame editor(parent, *bindings);
      editor.ShowModal();
    };
  }
  return services;
}

}  // namespace gui
