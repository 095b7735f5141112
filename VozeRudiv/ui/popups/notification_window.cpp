#include "ui/popups/notification_window.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"

namespace gui {

NotificationWindow::NotificationWindow(wxWindow* parent, int id, const std::wstring& text, const wxPoint& position)
    : wxFrame(parent, id, wxEmptyString, position, wxDefaultSize, wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR,
              "frame") {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Create Notification: " << text;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
  panel->SetBackgroundColour(ControlLook().GetStyleColour(L"notification-background", *wxBLACK));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* message = new wxStaticText(panel, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  message->SetForegroundColour(ControlLook().GetStyleColour(L"notification-foreground", *wxWHITE));
  row->Add(message, 1, wxLEFT | wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 15);
  IControlLook& look = ControlLook();
  auto* close = new wxBitmapButtonEx(panel, wxID_ANY, look.GetBitmap(L"liveaid_close_n.png"), wxDefaultPosition,
                                     wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
  close->wxBitmapButton::SetBitmapPressed(look.GetBitmap(L"liveaid_close_p.png"));
  close->SetBitmapCurrent(look.GetBitmap(L"liveaid_close_o.png"));
  close->SetBitmapFocus(look.GetBitmap(L"liveaid_close_n.png"));
  // Named, as the notices' own close buttons are, by its tip.
  close->SetToolTip(_("Close"));
  close->Bind(wxEVT_BUTTON, &NotificationWindow::OnCloseBtn, this);
  close_ = close;
  row->Add(close, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
  panel->SetSizer(row);
  sizer->Add(panel, 1, wxEXPAND);
  SetSizerAndFit(sizer);
  // It has no title of its own on the screen: a screen reader hears it as
  // the notice's details. Escape closes it as its button does.
  SetAccessibleName(*this, _("Details"));
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) {
      event.Skip();
      return;
    }
    wxCommandEvent click(wxEVT_BUTTON, close_->GetId());
    OnCloseBtn(click);
  });
  // Only before the window shows: the toolkit ignores a later change.
  if (CanSetTransparent()) SetTransparent(kTransparency);
}

void NotificationWindow::ShowNotfication(wxShowEffect effect) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Notification";
  effect_ = effect;
  ShowWithEffect(effect);
  // Asked for by the user ("more..."): it takes the keyboard, so that
  // Escape or the focused close button takes it away again.
  Raise();
  close_->SetFocus();
}

void NotificationWindow::OnCloseBtn(wxCommandEvent&) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Close";
  effect_ = wxSHOW_EFFECT_BLEND;
  HideWithEffect(effect_);
  Destroy();
}

NotificationWindow* ShowNotificationMessage(wxWindow& mainWindow, const std::wstring& text) {
  wxClientDC dc(&mainWindow);
  dc.SetFont(mainWindow.GetFont());
  const int width = dc.GetTextExtent(text).GetWidth() + 30;
  const wxRect frame = mainWindow.GetScreenRect();
  const wxPoint position(frame.x + (frame.width - width) / 2, frame.y + 40);
  auto* window = new NotificationWindow(&mainWindow, wxID_ANY, text, position);
  window->ShowNotfication(wxSHOW_EFFECT_BLEND);
  return window;
}

}  // namespace gui
