#pragma once

#include "dialogs/preferences/preference_services.h"
#include "dialogs/preferences/settings_list.h"
#include "ui/controls/outbar_panel.h"

class wxButton;
class wxChoice;
class wxTextCtrl;

namespace gui {

class ICheckBox;

// The advanced page: call links, F8 dialling, the queue panel in the
// standard view, microphone gain, the attendant view's
// options, call control, a sound for a second call, the contact-search
// delay and the editors of external applications and message templates.
// Writes no setting itself.
class AdvancedSettings : public wxOutbarPanel {
 public:
  AdvancedSettings(wxWindow* parent, const PreferenceServices& services, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  // Corrects the delay field first (see CorrectSearchDelay): the user sees
  // what is written.
  SettingsList GetSettings();

  // The delay text as written: a number below 50 becomes "50", a text that
  // is no 32-bit number "200"; anything else stays as typed.
  static std::wstring CorrectSearchDelay(const std::wstring& text);

  ICheckBox* GetCallToCheckBox() const { return callTo_; }
  // The user changed the call-link box (it is off without xdg-mime): only
  // then are the links registered or given up.
  bool CallToChanged() const;
  ICheckBox* GetDialKeyCheckBox() const { return dialKey_; }
  ICheckBox* GetQueueCheckBox() const { return queue_; }
  ICheckBox* GetExtendedSearchCheckBox() const { return extSearch_; }
  ICheckBox* GetTargetCheckBox() const { return extTarget_; }
  ICheckBox* GetCallControlCheckBox() const { return callControl_; }
  ICheckBox* GetKeepBlindCheckBox() const { return keepBlind_; }
  ICheckBox* GetPreviewCheckBox() const { return preview_; }
  wxTextCtrl* GetDelayField() const { return delay_; }
  wxChoice* GetEmailClientChoice() const { return emailClient_; }

  bool IsAttendantViewAvailable() const { return services_.availableViews.count(1) != 0; }
  bool HasCallControlFeature() const;

 private:
  void OnExternalButton(wxCommandEvent& event);
  void OnTemplateButton(wxCommandEvent& event);

  PreferenceServices services_;
  ICheckBox* dialKey_ = nullptr;
  ICheckBox* queue_ = nullptr;
  ICheckBox* micGain_ = nullptr;
  ICheckBox* extSearch_ = nullptr;
  ICheckBox* extTarget_ = nullptr;
  ICheckBox* callControl_ = nullptr;
  ICheckBox* keepBlind_ = nullptr;
  ICheckBox* preview_ = nullptr;
  ICheckBox* callTo_ = nullptr;
  // What the desktop said when the page was made.
  bool callToAsRead_ = false;
  wxTextCtrl* delay_ = nullptr;
  wxChoice* emailClient_ = nullptr;
  ICheckBox* secondCall_ = nullptr;
};

}  // namespace gui
