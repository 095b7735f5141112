#include "window/frame/about_dialog.h"

#include <wx/display.h>
#include <wx/generic/stattextg.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "ui/controls/control_look.h"

namespace gui {

namespace {

AboutDialog* s_open = nullptr;

const wxColour kBackground(255, 255, 255);
const wxColour kForeground(150, 150, 150);

void CentreOnParentDisplay(wxTopLevelWindow* window, wxWindow* parent) {
  int display = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
  if (display == wxNOT_FOUND) display = 0;
  const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
  const wxSize size = window->GetSize();
  window->Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
}

}  // namespace

const wchar_t kAboutNotice[] = L"Copyright \u00a9 Brisol. All rights reserved.";

AboutDialog::AboutDialog(wxWindow* parent, const AboutInfo& info) {
  wxASSERT_MSG(parent, "parent");
  IControlLook& look = ControlLook();
  // Before the window exists: a missing picture throws and leaves nothing.
  // The parent's screen chooses the pictures (their @2x forms on a high-DPI
  // one), the box opening on that screen.
  const auto picture = [&look, parent](const wchar_t* file) -> const wxBitmap& {
    return parent ? ScreenPicture(*parent, file) : look.GetBitmap(file);
  };
  const wxBitmap& logoPicture = picture(L"about_bg_logotypes.png");
  const wxBitmap& bottomPicture = picture(L"powered_by_about.png");
  Create(parent, wxID_ANY, wxString::Format(_("About %s"), info.applicationName), wxDefaultPosition, wxDefaultSize,
         wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW, "AboutDialog");
  SetExtraStyle(0);
  const wxColour background = look.GetStyleColour(L"aboutdialog-background", kBackground);
  const wxColour foreground = look.GetStyleColour(L"aboutdialog-foreground", kForeground);
  SetBackgroundColour(background);
  SetForegroundColour(foreground);

  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* logo = new wxStaticBitmap(this, wxID_ANY, logoPicture, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  outer->Add(logo, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxTOP, 0);

  auto* inner = new wxBoxSizer(wxVERTICAL);
  // The version of this build, not a fixed text.
  const wxString versionText =
      _("Application version: ") + info.clientVersion + " [" + info.engineVersion + "]";
  // Owner-drawn texts: a native label has no window of its own and would
  // not hear the click that closes the box.
  auto* version = new wxGenericStaticText(this, wxID_ANY, versionText, wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_MIDDLE, "staticText");
  version->Wrap(static_cast<int>(logoPicture.GetLogicalWidth()) - 10);
  version->SetFont(*wxNORMAL_FONT);
  inner->Add(version, 0, wxLEFT, 5);
  inner->AddSpacer(1);
  wxGenericStaticText* notice = nullptr;
  if (!info.hideCopyright) {
    notice = new wxGenericStaticText(this, wxID_ANY, kAboutNotice, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    notice->SetFont(*wxNORMAL_FONT);
    notice->SetForegroundColour(foreground);
    notice->SetBackgroundColour(background);
    inner->Add(notice, 0, wxALL, 5);
  }
  outer->Add(inner, 0, 0, 0);
  auto* bottom = new wxStaticBitmap(this, wxID_ANY, bottomPicture, wxDefaultPosition,
                                    wxDefaultSize, 0, "staticBitmap");
  outer->Add(bottom, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 0);

  // A click anywhere on the box closes it.
  for (wxWindow* part : std::initializer_list<wxWindow*>{this, logo, version, notice, bottom}) {
    if (part) part->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { CloseBox(); });
  }
  // The box has no buttons: Escape is the keyboard's way to close it. Its
  // parts take no focus, so the box itself does (ShowAboutDialog gives it),
  // else no key would reach it.
  SetCanFocus(true);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
      CloseBox();
      return;
    }
    event.Skip();
  });
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (!event.GetActive()) CloseBox();
    event.Skip();
  });
  Bind(wxEVT_DISPLAY_CHANGED, [this, parent](wxDisplayChangedEvent&) { CentreOnParentDisplay(this, parent); });

  outer->Layout();
  SetSizer(outer);
  SetAutoLayout(true);
  outer->SetSizeHints(this);
  CentreOnParentDisplay(this, parent);
  s_open = this;
}

AboutDialog::~AboutDialog() {
  if (s_open == this) s_open = nullptr;
}

AboutDialog* AboutDialog::GetOpen() { return s_open; }

void AboutDialog::CloseBox() {
  if (!IsBeingDeleted()) Destroy();
}

void ShowAboutDialog(wxWindow* parent, const AboutInfo& info) {
  if (s_open) return;
  auto* box = new AboutDialog(parent, info);
  box->Show();
  // It closes when it loses the activation, so it takes it first.
  box->Raise();
  box->SetFocus();
}

}  // namespace gui
