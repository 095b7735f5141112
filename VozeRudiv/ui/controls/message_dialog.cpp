/*
 * Shows a modeless question or notice and reports the answer through signals. The constructor
 * builds the icon, text and buttons, centres the window and shows it. Buttons, the close box and
 * Escape all end in Answer, which lets the first answer through, queues the window's destruction
 * and fires okSignal or cancelSignal. closedSignal follows from the destructor.
 */
#include "ui/controls/message_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/control_look.h"

// The ids are paired here: Yes shares OK's handler and No shares Cancel's, so listeners cannot
// tell the two of a pair apart.
wxBEGIN_EVENT_TABLE(MessageDialog, wxDialog)
  EVT_BUTTON(wxID_OK, MessageDialog::OnOK)
  EVT_BUTTON(wxID_YES, MessageDialog::OnOK)
  EVT_BUTTON(wxID_CANCEL, MessageDialog::OnCancel)
  EVT_BUTTON(wxID_NO, MessageDialog::OnCancel)
  EVT_CLOSE(MessageDialog::OnClose)
  EVT_CHAR_HOOK(MessageDialog::OnCharHook)
wxEND_EVENT_TABLE()

namespace {

// Centres the dialog on the display that shows its parent, else on the
// primary display's work area.
void CentreOnParentDisplay(wxTopLevelWindow* window) {
  wxWindow* parent = window->GetParent();
  int index = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
  if (index == wxNOT_FOUND) index = 0;
  const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
  const wxSize size = window->GetSize();
  // On a work area starting at x = 1920 and 1280 wide, a 400 wide dialog goes to 1920 + 440 =
  // 2360.
  window->Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
}

}  // namespace

// Create it with new, since Answer ends its life through Destroy. Signals can be connected after
// the constructor returns, because answers arrive with later events.
MessageDialog::MessageDialog(wxWindow* parent, const wxString& caption, const wxString& message, long style,
                             const wxString& iconArtId)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP, "dialog") {
  BLOG_INFO(brisol::log_channel::gui) << L"Create MessageDialog " << caption.ToStdWstring() << L" / "
                                       << message.ToStdWstring();
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* content = new wxBoxSizer(wxHORIZONTAL);
  auto* buttons = new wxStdDialogButtonSizer();
  auto* text = new wxStaticText(this, wxID_STATIC, message, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  text->SetForegroundColour(gui::ControlLook().GetStyleColour(L"message-dialog-text", *wxBLACK));
  auto* icon = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(iconArtId, wxART_OTHER), wxDefaultPosition,
                                  wxDefaultSize, 0, "staticBitmap");
  content->Add(icon, 0, wxALL | wxALIGN_CENTER, 5);
  content->Add(text, 0, wxALL | wxALIGN_CENTER, 5);

  struct {
    long bit;
    wxWindowID id;
    const char* label;
  } const table[] = {{wxOK, wxID_OK, "&OK"}, {wxCANCEL, wxID_CANCEL, "&Cancel"}, {wxYES, wxID_YES, "&Yes"},
                     {wxNO, wxID_NO, "&No"}};
  for (const auto& b : table) {
    // Each bit is tested by itself, so wxYES | wxNO adds two buttons.
    if (style & b.bit) {
      buttons->AddButton(new wxButton(this, b.id, wxGetTranslation(b.label), wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "button"));
    }
  }
  // Arranges the buttons in the platform's order, so it has to follow the last AddButton.
  buttons->Realize();

  top->Add(content, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 6);
  top->Add(buttons, 0, wxALL | wxALIGN_CENTER, 10);
  SetSizer(top);
  SetAutoLayout(true);
  top->Layout();
  // Fits the window to its contents; centring comes after it because it reads the final size.
  top->SetSizeHints(this);
  CentreOnParentDisplay(this);
  Show();
}

// Also runs when the parent takes the dialog down unanswered; listeners then get closedSignal
// alone.
MessageDialog::~MessageDialog() { closedSignal(); }

bool MessageDialog::Destroy() { return wxDialog::Destroy(); }

void MessageDialog::Answer(bool ok) {
  if (answered_) return;
  answered_ = true;
  // wxWidgets deletes a top-level window later, from its pending list, so the signal members still
  // exist for the call below.
  Destroy();
  (ok ? okSignal : cancelSignal)();
}

void MessageDialog::OnOK(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"OK";
  Answer(true);
}

void MessageDialog::OnCancel(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Cancel";
  Answer(false);
}

void MessageDialog::OnClose(wxCloseEvent&) {
  // The close box answers as the dialog's Cancel, else its OK button would;
  // a question with neither (Yes and No) counts as No.
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Close MessageDialog";
  // With wxOK alone this is true and okSignal fires; with wxOK | wxCANCEL or wxYES | wxNO it is
  // false and cancelSignal fires.
  const bool onlyOk = FindWindow(wxID_OK) && !FindWindow(wxID_CANCEL);
  Answer(onlyOk);
}

void MessageDialog::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    // Goes through OnClose, so Escape and the close box follow one rule.
    Close();
    return;
  }
  // Without Skip the other keys would never reach the buttons.
  event.Skip();
}
