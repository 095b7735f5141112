#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

class wxNotebook;
class wxStaticText;
class wxTextCtrl;

namespace mdl {
class ISettingsManager;
}

namespace gui {

// The controls of "Edit call message templates": the e-mail subject and
// body on the "Email" page, the SMS text on the "SMS" page; OK stores the
// three templates and the page shown, "Use default" puts the default texts
// back on the page shown.
class InfoMessageTemplatePanel : public wxPanel {
 public:
  InfoMessageTemplatePanel(wxWindow* frame, mdl::ISettingsManager& settings);
  ~InfoMessageTemplatePanel() override;

  void WrapTexts(int width);
  wxNotebook& GetNotebook() const { return *notebook_; }
  wxTextCtrl& GetSubjectField() const { return *subject_; }
  wxTextCtrl& GetEmailField() const { return *email_; }
  wxTextCtrl& GetSmsField() const { return *sms_; }

 private:
  void OnDefaultButton(wxCommandEvent& event);
  void OnOkClicked(wxCommandEvent& event);

  mdl::ISettingsManager& settings_;
  wxStaticText* texts_[3] = {};
  wxNotebook* notebook_ = nullptr;
  wxTextCtrl* subject_ = nullptr;
  wxTextCtrl* email_ = nullptr;
  wxTextCtrl* sms_ = nullptr;
};

// The dialog of the preferences' "Templates..." button; the caller shows it
// modally. Cancel and the close box store nothing.
class InfoMessageTemplateFrame : public wxDialog {
 public:
  InfoMessageTemplateFrame(wxWindow* parent, mdl::ISettingsManager& settings);
  ~InfoMessageTemplateFrame() override;

  InfoMessageTemplatePanel& GetPanel() const { return *panel_; }

 private:
  InfoMessageTemplatePanel* panel_ = nullptr;
};

}  // namespace gui
