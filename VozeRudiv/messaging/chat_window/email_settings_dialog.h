#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/panel.h>

class wxButton;
class wxChoice;
class wxStaticText;

namespace mdl {
class ISettingsManager;
}

namespace gui {

// The choice of e-mail application ("choice", 200 pixels wide): the
// translated "Microsoft Outlook" and "Other", the entry matching the stored
// "/general/e-mail-client" (any letter case; the first when nothing is
// stored) selected, none for a value of another interface language.
wxChoice* MakeEmailClientChoice(wxWindow* parent, const mdl::ISettingsManager& settings);
// The text to store for the choice: the selected entry's, empty for none.
std::wstring EmailClientChoiceValue(const wxChoice& choice);

// The controls of the e-mail settings dialog and its OK: stores the chosen
// entry's text under "/general/e-mail-client".
class EmailSettingsDialogPanel : public wxPanel {
 public:
  EmailSettingsDialogPanel(wxWindow* frame, mdl::ISettingsManager& settings, std::function<void(int)> endDialog);
  ~EmailSettingsDialogPanel() override;

  wxChoice& GetChoice() const { return *choice_; }
  // Both texts, wrapped to the width given.
  void WrapTexts(int width);

 private:
  void OnOkClicked(wxCommandEvent& event);

  mdl::ISettingsManager& settings_;
  std::function<void(int)> endDialog_;
  wxStaticText* question_ = nullptr;
  wxChoice* choice_ = nullptr;
  wxStaticText* hint_ = nullptr;
  wxButton* ok_ = nullptr;
};

// "Email settings": asks once which e-mail application the user has, before
// the first e-mail to contacts. The caller shows it modally; OK means the
// choice is stored, Cancel (the close box, Escape) that the e-mail is
// abandoned.
class EmailSettingsDialogFrame : public wxDialog {
 public:
  EmailSettingsDialogFrame(wxWindow* parent, mdl::ISettingsManager& settings);
  ~EmailSettingsDialogFrame() override;

  EmailSettingsDialogPanel& GetPanel() const { return *panel_; }
  void EndDialog(int code);

 private:
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);

  EmailSettingsDialogPanel* panel_ = nullptr;
};

// What the contact list's e-mail command needs of the choice: true when the
// user has one stored or chose one now (asking with the dialog above over
// parent), false when the user closed the dialog.
bool EnsureEmailClientChosen(wxWindow* parent, mdl::ISettingsManager& settings);
// The separator of the recipients' addresses the stored choice wants: ";"
// for the "Microsoft Outlook" entry, "," otherwise.
std::wstring EmailAddressSeparator(const mdl::ISettingsManager& settings);

}  // namespace gui
