/*
 * Builds the whole window once, in the constructor: menus, a header in the branding's colour and a
 * body of text lines. Two of those labels are kept as members, and the Show methods later write
 * into them and lay the frame out again. The menu entries only carry command ids; no handler is
 * bound here. A picture that cannot be loaded is logged and left out, and the window still opens.
 */
#include "app/shell_frame.h"

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <stdexcept>

#include "app/app_commands.h"
#include "app/iresource_loader2.h"
#include "app/style_colour.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "settings/app_settings.h"

namespace gui {

ShellFrame::ShellFrame(const AppSettings& branding, IResourceLoader2& resources)
    : wxFrame(nullptr, wxID_ANY, branding.GetApplicationName(), wxDefaultPosition, wxSize(420, 640)) {
  // An exception leaving the constructor would cost the whole window, so a missing icon ends here.
  try {
    SetIcons(resources.GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO));
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::general) << brisol::Utf8ToWide(e.what());
  }

  // Nothing here is deleted by hand: the menu bar takes over its menus, the frame the bar, and
  // each panel its child controls.
  auto* fileMenu = new wxMenu;
  fileMenu->Append(kCommandOptions, "&Options...");
  fileMenu->AppendSeparator();
  fileMenu->Append(kCommandExit, "E&xit\tCtrl+Q");
  auto* helpMenu = new wxMenu;
  helpMenu->Append(kCommandHelp, "&Help\tF1");
  auto* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, "&File");
  menuBar->Append(helpMenu, "&Help");
  SetMenuBar(menuBar);

  const wxColour brand = GetStyleColour(branding, L"branding-main", wxColour(0, 114, 188));
  const wxColour onBrand = branding.IsBrandingDark() ? *wxWHITE : *wxBLACK;

  auto* header = new wxPanel(this);
  header->SetBackgroundColour(brand);
  auto* headerSizer = new wxBoxSizer(wxHORIZONTAL);
  try {
    // The bitmap is loaded before the control is built. If that throws, nothing is added to the
    // sizer and the name moves to the left edge.
    headerSizer->Add(new wxStaticBitmap(header, wxID_ANY, resources.GetBitmap(L"app-48.png", wxBITMAP_TYPE_PNG)), 0,
                     wxALL | wxALIGN_CENTER_VERTICAL, 12);
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::general) << brisol::Utf8ToWide(e.what());
  }
  auto* name = new wxStaticText(header, wxID_ANY, branding.GetApplicationName());
  name->SetForegroundColour(onBrand);
  // Relative to the control's own font: 10 points become 15.
  name->SetFont(name->GetFont().Scaled(1.5f).Bold());
  headerSizer->Add(name, 1, wxALL | wxALIGN_CENTER_VERTICAL, 12);
  header->SetSizer(headerSizer);

  auto* body = new wxPanel(this);
  auto* bodySizer = new wxBoxSizer(wxVERTICAL);
  auto* waiting = new wxStaticText(body, wxID_ANY,
                                   "Signing in and the main view are not part of this build yet.\n"
                                   "This window stands in for them: the program runs, owns its session,\n"
                                   "and takes call requests (tel:, callto:, sip:) from the desktop.");
  bodySizer->Add(waiting, 0, wxALL, 16);
  status_ = new wxStaticText(body, wxID_ANY, "Starting...");
  bodySizer->Add(status_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 16);
  callRequest_ = new wxStaticText(body, wxID_ANY, wxEmptyString);
  bodySizer->Add(callRequest_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 16);
  body->SetSizer(bodySizer);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The header keeps its own height; the body, with proportion 1, takes the rest.
  sizer->Add(header, 0, wxEXPAND);
  sizer->Add(body, 1, wxEXPAND);
  SetSizer(sizer);
  Layout();
}

void ShellFrame::ShowStatus(const std::wstring& text) {
  status_->SetLabel(text);
  // A new text has a new size, and the sizers only notice when asked.
  Layout();
}

void ShellFrame::ShowCallRequest(const std::wstring& uri) {
  // Replaces the previous request, so just the latest one is shown.
  callRequest_->SetLabel(L"Call request waiting for sign-in: " + uri);
  Layout();
}

}  // namespace gui
