/*
 * Builds a one-line dial row and turns what the user does in it into signals. Return and the
 * button both end in Dial(), which hands the field's current text to the dial signal's slots; the
 * Down key goes straight to the other signal.
 */
#include "standardview/dial_field.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "brisolutils/log.h"

namespace gui {

DialField::DialField(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "DialField") {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Without wxTE_PROCESS_ENTER the control would not send the wxEVT_TEXT_ENTER bound below.
  text_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                         wxDefaultValidator, "dialText");
  text_->SetHint(_("Type a number or address"));
  button_ = new wxButton(this, wxID_ANY, _("Call"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                         "dialButton");
  row->Add(text_, wxSizerFlags(1).CenterVertical());
  row->Add(button_, wxSizerFlags().Border(wxLEFT, FromDIP(6)));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(row, wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
  SetSizer(sizer);
  text_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Dial(); });
  button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Dial(); });
  text_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_DOWN || event.GetKeyCode() == WXK_NUMPAD_DOWN) {
      down_();
      return;
    }
    // Skipping lets the text control handle its other keys; without it nothing could be typed.
    event.Skip();
  });
}

std::wstring DialField::GetText() const { return text_->GetValue().ToStdWstring(); }

// ChangeValue sends no wxEVT_TEXT, unlike Clear() below.
void DialField::SetText(const std::wstring& text) { text_->ChangeValue(text); }

void DialField::ClearText() { text_->Clear(); }

void DialField::FocusText() { text_->SetFocus(); }

// The text goes out as typed, even when empty.
void DialField::Dial() {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Clicked on Button Dial";
  dial_(GetText());
}

}  // namespace gui
