/*
 * Asks the user for an e-mail application and turns the stored answer into the separator between
 * recipients' addresses. EnsureEmailClientChosen opens the dialog only while nothing is stored;
 * the frame hosts the panel, whose OK button writes the selected entry's text to the settings and
 * then ends the dialog through a callback. The stored value is the visible, translated text, so
 * reading it back depends on the interface language.
 */
#include "messaging/chat_window/email_settings_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/shortening_choice.h"

namespace gui {

namespace {

const wchar_t* const kEmailClientKey = L"/general/e-mail-client";

// A function, not a constant, so that the text is translated at each call, in the language then in
// force.
wxString OutlookEntry() { return _("Microsoft Outlook"); }

}  // namespace

wxChoice* MakeEmailClientChoice(wxWindow* parent, const mdl::ISettingsManager& settings) {
  const wxString entries[] = {OutlookEntry(), _("Other")};
  auto* choice =
      new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxSize(200, -1), 2, entries, 0, wxDefaultValidator, "choice");
  // Heard by what it chooses, not by the entry it shows.
  SetAccessibleName(*choice, _("Email application"));
  wxString stored = settings.GetString(kEmailClientKey, std::wstring());
  // With nothing stored the first entry is preselected, but only in the control: the settings stay
  // untouched until OK.
  if (stored.empty()) stored = OutlookEntry();
  // A value stored in another language matches neither entry: no selection,
  // so OK stores nothing usable and the question comes again next time.
  for (unsigned i = 0; i < choice->GetCount(); ++i) {
    // The false makes the comparison ignore case: a stored "microsoft outlook" selects the first
    // entry.
    if (choice->GetString(i).IsSameAs(stored, false)) choice->SetSelection(static_cast<int>(i));
  }
  gui::WidenChoiceToItsEntries(*choice);
  return choice;
}

std::wstring EmailClientChoiceValue(const wxChoice& choice) {
  const int selected = choice.GetSelection();
  return selected == wxNOT_FOUND ? std::wstring() : choice.GetString(selected).ToStdWstring();
}

EmailSettingsDialogPanel::EmailSettingsDialogPanel(wxWindow* frame, mdl::ISettingsManager& settings,
                                                   std::function<void(int)> endDialog)
    : wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
      settings_(settings),
      endDialog_(std::move(endDialog)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  question_ = new wxStaticText(this, wxID_ANY, _("Please select your email application"), wxDefaultPosition,
                               wxDefaultSize, 0, "staticText");
  sizer->Add(question_, 0, wxLEFT | wxTOP, 20);
  sizer->AddSpacer(15);
  // Reads the settings through settings_, a reference that must stay valid as long as the panel,
  // since OK writes through it.
  choice_ = MakeEmailClientChoice(this, settings_);
  sizer->Add(choice_, 0, wxLEFT, 20);
  sizer->AddSpacer(15);
  hint_ = new wxStaticText(this, wxID_ANY,
                           _("You can always go to Settings -> Advanced to change your email application settings"));
  sizer->Add(hint_, 0, wxLEFT, 20);
  sizer->AddStretchSpacer(1);
  ok_ = new wxButton(this, wxID_OK);
  sizer->Add(ok_, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 20);
  ok_->Bind(wxEVT_BUTTON, &EmailSettingsDialogPanel::OnOkClicked, this);
  SetSizer(sizer);
}

EmailSettingsDialogPanel::~EmailSettingsDialogPanel() { endDialog_ = nullptr; }

// Both texts are wrapped to the same width, and the layout is redone because wrapping can add
// lines and push the controls below downwards.
void EmailSettingsDialogPanel::WrapTexts(int width) {
  question_->Wrap(width);
  hint_->Wrap(width);
  Layout();
  Refresh();
}

void EmailSettingsDialogPanel::OnOkClicked(wxCommandEvent&) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"OK";
  {
    // The inner block ends the batch's life before endDialog_ is called, so its destructor has
    // finished by the time the modal loop is told to stop.
    mdl::SettingsBatch batch(settings_, true);
    batch.SetString(kEmailClientKey, EmailClientChoiceValue(*choice_));
  }
  if (endDialog_) endDialog_(wxID_OK);
}

EmailSettingsDialogFrame::EmailSettingsDialogFrame(wxWindow* parent, mdl::ISettingsManager& settings)
    : wxDialog(parent, wxID_ANY, _("Email settings"), wxDefaultPosition, wxSize(400, 300), wxDEFAULT_DIALOG_STYLE,
               "dialog") {
  panel_ = new EmailSettingsDialogPanel(this, settings, [this](int code) { EndDialog(code); });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 1, wxEXPAND);
  SetSizer(sizer);
  Centre(wxBOTH);
  Layout();
  // Done after Layout, when the client width is known. The 40 leaves 20 pixels on each side,
  // matching the left border of the texts: a client width of 400 wraps them at 360.
  panel_->WrapTexts(GetClientSize().GetWidth() - 40);
  Bind(wxEVT_CLOSE_WINDOW, &EmailSettingsDialogFrame::OnClose, this);
  Bind(wxEVT_CHAR_HOOK, &EmailSettingsDialogFrame::OnCharHook, this);
}

EmailSettingsDialogFrame::~EmailSettingsDialogFrame() = default;

void EmailSettingsDialogFrame::EndDialog(int code) {
  // EndModal is valid only while the dialog runs modally; otherwise the call does nothing.
  if (IsModal()) EndModal(code);
}

// The event is not skipped, so closing ends the modal loop with Cancel and leaves destroying the
// dialog to its owner, here the stack of EnsureEmailClientChosen.
void EmailSettingsDialogFrame::OnClose(wxCloseEvent&) { EndDialog(wxID_CANCEL); }

void EmailSettingsDialogFrame::OnCharHook(wxKeyEvent& event) {
  // Escape is the close box: with no Cancel button the toolkit's own Escape
  // presses OK, storing the entry shown as the user's choice.
  if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
    EndDialog(wxID_CANCEL);
    return;
  }
  event.Skip();
}

bool EnsureEmailClientChosen(wxWindow* parent, mdl::ISettingsManager& settings) {
  // Any stored text counts as an answer, even one that matches neither entry in the current
  // language.
  if (!settings.GetString(kEmailClientKey, std::wstring()).empty()) return true;
  EmailSettingsDialogFrame dialog(parent, settings);
  return dialog.ShowModal() == wxID_OK;
}

std::wstring EmailAddressSeparator(const mdl::ISettingsManager& settings) {
  // Matched as the dialog matches it, whatever the case.
  const wxString stored = wxString(settings.GetString(kEmailClientKey, std::wstring())).Lower();
  // Looks for the entry inside the stored text, where the dialog compares the whole. "Microsoft
  // Outlook 2" would give ";" here although it selects no entry there; an empty value gives ",".
  return stored.Contains(OutlookEntry().Lower()) ? L";" : L",";
}

}  // namespace gui
