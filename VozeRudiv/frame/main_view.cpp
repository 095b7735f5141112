#include "frame/main_view.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>


#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "calllist/calls_tab_page.h"
#include "engine/call/call_by_address.h"
#include "controls/abstract_panel.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "menukeyboardhelper/menu_keyboard_helper.h"
#include "tabs/tab_control.h"

namespace gui {

namespace {

wxString EscapeMarkup(const std::wstring& text) {
  wxString out;
  for (wchar_t c : text) {
    if (c == L'&') out += "&amp;";
    else if (c == L'<') out += "&lt;";
    else if (c == L'>') out += "&gt;";
    else if (c == L'"') out += "&quot;";
    else if (c == L'\'') out += "&apos;";
    else out += c;
  }
  return out;
}

}  // namespace

MainView::MainView(FrameServices services) : AbstractView(nullptr, std::move(services), wxVERTICAL, wxBOTH) {}

MainView::~MainView() = default;

boost::shared_ptr<mdl::ILocalCallChannel> MainView::GetSelectedCall() const {
  return callsTab_ ? callsTab_->GetSelectedCall() : nullptr;
}

boost::shared_ptr<mdl::ILocalCallChannel> MainView::GetFocusedCall() const {
  return callsTab_ ? callsTab_->GetFocusedCall() : nullptr;
}

void MainView::Construct() {
  AbstractPanel* panel = GetContentPanel();
  user_ = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "userName");
  status_ = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "status");
  callRequest_ = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "callRequest");
  wxBoxSizer* sizer = panel->GetBoxSizer();
  sizer->Add(user_, wxSizerFlags().Border(wxALL, FromDIP(12)));
  sizer->Add(status_, wxSizerFlags().Border(wxLEFT | wxRIGHT, FromDIP(12)));
  sizer->Add(callRequest_, wxSizerFlags().Border(wxALL, FromDIP(12)));

  auto* dialRow = new wxBoxSizer(wxHORIZONTAL);
  dialText_ = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                             wxDefaultValidator, "dialText");
  dialText_->SetHint(_("Type a number or address"));
  auto* dialButton = new wxButton(panel, wxID_ANY, _("Call"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "dialButton");
  dialRow->Add(dialText_, wxSizerFlags(1).CenterVertical());
  dialRow->Add(dialButton, wxSizerFlags().Border(wxLEFT, FromDIP(6)));
  sizer->Add(dialRow, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12)));
  dialText_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnDial(); });
  dialButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDial(); });

  // The tab control joins the panel's sizer itself.
  tabs_ = new TabControl(panel, Services().timers);
  CallListServices calls;
  calls.localCalls = Services().localCalls;
  calls.timers = Services().timers;
  callsTab_ = new CallsTabPage(this, tabs_, calls);
  SetMinSize(FromDIP(wxSize(400, 600)));
  CreateMenuBar();
  ShowUser();
  // No layout switch yet: the keyboard's transfers work in this window.
  keyboardHelper_ = std::make_unique<MenuKeyboardHelper>(this);
}

void MainView::OnUserAccountEvent(const mdl::UserAccountEventPtr& event) {
  AbstractView::OnUserAccountEvent(event);
  ShowUser();
}

std::wstring MainView::GetShownUserName() const { return userName_; }

void MainView::ShowUser() {
  if (!user_) return;
  std::wstring name;
  if (IsUserSignedIn()) {
    name = GetCurrentRemoteSettings()->GetDisplayName();
    if (name.empty()) name = Services().settings->GetString(L"/server/user-name", L"");
  }
  if (name != userName_) {
    BLOG_INFO(brisol::log_channel::gui) << (name.empty() ? L"No user shown" : L"User shown: " + name);
    // Who was signed in when is rare and wanted on disk at once.
    brisol::Logging::Instance()->FlushLogFiles();
  }
  userName_ = name;
  // Markup, not a font of its own: a font made here outlives the toolkit's
  // tear-down at exit.
  user_->SetLabelMarkup("<big><b>" + EscapeMarkup(name) + "</b></big>");
  status_->SetLabel(IsUserSignedIn() ? _("Signed in") : _("Not signed in"));
  GetContentPanel()->Layout();
}

void MainView::ShowCalls() {
  if (tabs_ != nullptr && callsTab_ != nullptr) {
    tabs_->SelectTabPage(callsTab_);
  }
  AbstractView::ShowCalls();
}

void MainView::OnDial() {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Clicked on Button Dial";
  if (Dial(dialText_->GetValue().ToStdWstring())) {
    dialText_->Clear();
  }
}

bool MainView::Dial(const std::wstring& typed) {
  mdl::ILocalCallManager* calls = Services().localCalls;
  const std::wstring address = mdl::CallAddressFromText(typed, GetCurrentRemoteSettings()->GetDomain(L""));
  if (address.empty() || calls == nullptr || !IsUserSignedIn()) {
    return false;
  }
  try {
    if (!mdl::CallAddress(*calls, address)) {
      ShowStatus(_("The call could not be placed now.").ToStdWstring());
      return false;
    }
  } catch (const std::invalid_argument&) {
    ShowStatus(_("That is no number or address to call.").ToStdWstring());
    return false;
  }
  ShowCalls();
  return true;
}

void MainView::ShowStatus(const std::wstring& text) {
  status_->SetLabel(text);
  GetContentPanel()->Layout();
}

void MainView::ShowCallRequest(const std::wstring& uri) {
  callRequest_->SetLabel(_("Call request: ") + uri);
  GetContentPanel()->Layout();
}

}  // namespace gui
