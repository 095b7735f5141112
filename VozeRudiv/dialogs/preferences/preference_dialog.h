#pragma once

#include <boost/noncopyable.hpp>

#include "dialogs/preferences/preference_services.h"
#include "ui/controls/outbar_dialog.h"

namespace gui {

class AdvancedSettings;
class AudioSettings;
class GeneralSettings;
class ServerSettings;

// The preferences ("Options"): the account, audio, general and advanced
// pages. Modeless, at most one at a time. Nothing is stored before OK,
// which switches autostart and the call-link handling, writes every page's
// settings in one batch and closes the dialog; Cancel, the close box and
// Escape store nothing.
class PreferenceDialog : private boost::noncopyable, public wxOutbarDialog {
 public:
  enum Page { kAccountPage, kAudioPage, kGeneralPage, kAdvancedPage };

  // Only ShowPreferenceDialog makes one; it destroys itself.
  PreferenceDialog(wxWindow* mainWindow, const PreferenceServices& services);
  ~PreferenceDialog() override;

  // The open dialog, or null.
  static PreferenceDialog* GetOpenDialog();
  // The open dialog's screen position, (0, 0) when none is open.
  static wxPoint GetOpenDialogPosition();
  static void MoveOpenDialog(const wxPoint& position);

  ServerSettings* GetAccountPage() const { return account_; }
  AudioSettings* GetAudioPage() const { return audio_; }
  GeneralSettings* GetGeneralPage() const { return general_; }
  AdvancedSettings* GetAdvancedPage() const { return advanced_; }

 private:
  void OnOK(wxCommandEvent& event);
  void OnApply(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void ShowNotice(const wxString& text, const wxString& name);

  wxWindow* mainWindow_;
  PreferenceServices services_;
  ServerSettings* account_ = nullptr;
  AudioSettings* audio_ = nullptr;
  GeneralSettings* general_ = nullptr;
  AdvancedSettings* advanced_ = nullptr;
};

// Opens the preferences for the main window, or raises the open ones (the
// pages keep what the user changed). Returns the dialog.
PreferenceDialog* ShowPreferenceDialog(wxWindow* mainWindow, const PreferenceServices& services);
// The same with the running program's services.
PreferenceDialog* ShowPreferenceDialog(wxWindow* mainWindow);

}  // namespace gui
