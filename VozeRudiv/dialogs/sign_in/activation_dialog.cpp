/*
 * Shows the sign-in window with two pages, activation by code and login by password, and stores
 * what the account signs in with afterwards. A button handler checks the address, starts an
 * indicator and sends a request; the answer comes through a status callback, which stores the
 * result and calls Finish, or shows a failure and leaves the page for another try. With an expired
 * account the login sends nothing and just stores the credentials. fieldStates_ keeps for the
 * fields their page and whether they are filled, and buttons are enabled from it. Relayout follows
 * changes to what is shown.
 */
#include "dialogs/sign_in/activation_dialog.h"

#include <algorithm>

#include <boost/make_shared.hpp>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "dialogs/sign_in/panel_tab_ex.h"
#include "dialogs/sign_in/sign_in_rules.h"
#include "engine/account/device_activation_manager.h"
#include "engine/account/iuser_account.h"
#include "engine/account/sign_in_failure.h"
#include "engine/activation/activation_data.h"
#include "engine/iengine.h"
#include "engine/settings/iapp_services.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "settings/app_settings.h"
#include "ui/base/app_commands.h"
#include "ui/base/igui_services.h"
#include "ui/base/iresource_loader2.h"
#include "ui/base/service_locator.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/link_button.h"
#include "ui/controls/tileable_bitmap.h"

namespace gui {

namespace {

brisol::LogChannel s_channel(L"activationdlg");
brisol::LogChannel s_userInteraction(L"userinteraction");

// The event table finds its handlers by these ids, so they must stay distinct within the dialog.
// The activation page's fields have no id of their own and are bound in CreateActivationPage.
constexpr wxWindowID kGetCodeId = 6999;
constexpr wxWindowID kActivateId = 7000;
constexpr wxWindowID kLoginId = 7001;
constexpr wxWindowID kServerId = 7003;
constexpr wxWindowID kUserId = 7004;
constexpr wxWindowID kPasswordId = 7005;

// Frames are counted from 1 to 12, not from 0; a full turn takes 12 * 41 = 492 ms.
constexpr int kThrobberFrames = 12;
constexpr int kThrobberIntervalMs = 41;
// Shown where there is nothing to tell, so an idle indicator still has a bitmap and keeps its
// place.
const wchar_t kEmpty[] = L"empty_20x20.png";
const wchar_t kCheck[] = L"ic_check_small.png";

// These colours are fallbacks for Style, used where the look has none under the key asked for.
const wxColour kBrandingMain(0, 114, 188);
const wxColour kInfoBackgroundFail(255, 204, 204);
const wxColour kInfoBackgroundOk(217, 237, 212);
const wxColour kInfoForegroundFail(204, 31, 3);
// Dark green on the pale green: red on it is the pair a red-green
// colour-blind user cannot tell apart.
const wxColour kInfoForegroundOk(25, 85, 25);
const wxColour kHeadingText(255, 255, 255);

wxColour Style(const wchar_t* key, const wxColour& fallback) { return ControlLook().GetStyleColour(key, fallback); }

std::wstring ThrobberImage(int frame) { return L"throbber_small_" + std::to_wstring(frame) + L".png"; }

std::wstring Text(const wxTextCtrl* field) { return field->GetValue().ToStdWstring(); }

// Replaces the text without a text event, keeping the caret's distance from
// the end and the modified flag.
void ReplaceValue(wxTextCtrl* field, const std::wstring& value) {
  // Both are read first, because ChangeValue resets the flag and moves the caret. The distance
  // from the end survives a blank taken out before the caret: in "12 34" with the caret before the
  // 3 it is 2, and in "1234" it leads to the same place. The lower bound of 0 covers a new text
  // shorter than that distance.
  const bool modified = field->IsModified();
  const long fromEnd = field->GetLastPosition() - field->GetInsertionPoint();
  field->ChangeValue(value);
  field->SetInsertionPoint(std::max(0L, field->GetLastPosition() - fromEnd));
  if (modified) field->MarkDirty();
}

void Log(const wchar_t* control) { BLOG_DEBUG(s_userInteraction) << L"Clicked on Button " << control; }

// Switches tooltips off while a handler of typing runs, on every path.
class ToolTipsOff {
 public:
  // The switch is one for the whole program and not for a window, so it has to be turned on again
  // even when a handler returns early.
  ToolTipsOff() { wxToolTip::Enable(false); }
  ~ToolTipsOff() { wxToolTip::Enable(true); }
};

// Collects the dialog's services from the running program. The engine may be absent, and then http
// keeps its default value; the settings and the branding are taken as present, as the dialog uses
// them without asking.
ActivationDialog::Services AppServices() {
  ActivationDialog::Services services;
  mdl::IAppServices* app = GetAppServices();
  services.settings = app->GetSettingsManager();
  services.branding = app->GetAppSettings();
  if (mdl::IEngine* engine = app->GetEngine()) services.http = engine->GetHttpManager();
  return services;
}

}  // namespace

namespace {
// What a window manager's frame adds to the dialog's width, about.
constexpr int kFrameAllowance = 20;
// Above and below a text field's line.
constexpr int kFieldFrame = 3;
}  // namespace

wxBEGIN_EVENT_TABLE(ActivationDialog, wxDialog)
  EVT_ACTIVATE(ActivationDialog::OnActivate)
  EVT_BUTTON(kGetCodeId, ActivationDialog::OnGetCodeButton)
  EVT_BUTTON(kActivateId, ActivationDialog::OnActivateButton)
  EVT_BUTTON(kLoginId, ActivationDialog::OnLoginButton)
  EVT_TEXT(kServerId, ActivationDialog::OnLoginTextChanged)
  EVT_TEXT(kUserId, ActivationDialog::OnLoginTextChanged)
  EVT_TEXT(kPasswordId, ActivationDialog::OnLoginTextChanged)
  EVT_TEXT_ENTER(kPasswordId, ActivationDialog::OnPasswordEnter)
wxEND_EVENT_TABLE()

ActivationDialog::ActivationDialog(wxWindow* parent, const wxString& title,
                                   const boost::weak_ptr<mdl::IUserAccount>& account)
    : ActivationDialog(parent, title, account, AppServices()) {}

ActivationDialog::ActivationDialog(wxWindow* parent, const wxString& title,
                                   const boost::weak_ptr<mdl::IUserAccount>& account, const Services& services)
    // A resize border: the toolkit keeps the first window's frame borders
    // for the windows of its kind that follow. Learned from a dialog without
    // one, they were short of the main window's own; the main window was
    // sized again once it was up, and a window manager that left that
    // request unanswered froze its drawing (no name, no presence, no
    // contacts) until the user resized it.
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "dialog"),
      account_(account),
      services_(services) {
  // The icons are not needed for signing in: without GUI services, or when loading them throws,
  // the dialog opens without them.
  if (IGuiServices* gui = GetGuiServices()) {
    try {
      SetIcons(gui->GetResourceLoader().GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO));
    } catch (const std::exception& e) {
      BLOG_WARNING(s_channel) << L"No window icons: " << brisol::Utf8ToWide(e.what());
    }
  }
  // One manager serves both requests, the one for a code and the activation itself. Its answers
  // are told through the connections made just before each request.
  activation_ = boost::make_shared<mdl::DeviceActivationManager>(services_.http);
  brandingConnection_ = services_.branding->ConnectChanged([this](const std::wstring& key) { OnAppSettingChanged(key); });
  Build();
}

ActivationDialog::~ActivationDialog() {
  // Listeners are told first, while the object is still whole. The timers and status connections
  // go next, because their callbacks hold this pointer and must not run once members are being
  // destroyed.
  destroyedSignal(this);
  for (auto& throbber : throbbers_) throbber.reset();
  codeRequestConnection_.reset();
  activationConnection_.reset();
}

const wxBitmap& ActivationDialog::Image(const std::wstring& name) const { return ControlLook().GetBitmap(name); }

// The "calllistheadingitem-text" colour made lighter when it is dark, darker
// when it is light.
wxColour ActivationDialog::HintColour() const {
  const wxColour text = Style(L"calllistheadingitem-text", kHeadingText);
  // The sum runs from 0 to 765, with 382 as its middle. White gives 765 and is darkened (80 is
  // below the neutral 100), black gives 0 and is lightened (120).
  const int sum = text.Red() + text.Green() + text.Blue();
  return text.ChangeLightness(sum <= 382 ? 120 : 80);
}

// Creates the controls of both pages once; later code shows, hides, enables or swaps them.
// ShowInfo and ShowPage reach into all parts of the window, so they may run only after the Create
// calls.
void ActivationDialog::Build() {
  SetBackgroundColour(Style(L"branding-main", kBrandingMain));
  auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* pages = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(dialogSizer);
  CreateInfoBar(top);
  CreateHeader(top);
  dialogSizer->Add(top, 0, wxEXPAND);
  CreateVersionPanel(left);
  // Both pages go into the same column. ShowPage hides one of them, and a hidden window takes no
  // room in a sizer, so the other fills the column.
  CreateActivationPage(pages);
  CreateLoginPage(pages);
  // The Tab order of each page. Hidden and disabled controls stay in these lists and are passed
  // over when the focus moves, so the lists need no change when the page does.
  activationTabs_ = {activationServer_, mobile_,    code_,      getCode_,
                     activate_,         resendLink_, loginLink_, activationHelpLink_};
  loginTabs_ = {server_, user_, password_, login_, resetLink_, activateLink_, loginHelpLink_};
  columns->Add(left, 1, wxEXPAND);
  columns->Add(pages, 1, wxEXPAND);
  dialogSizer->Add(columns, 1, wxEXPAND);
  ShowInfo(signin::kInfoNone);
  // Two halves of one width, unless that is wider than the screen (the
  // pages' fields at twice the usual text): then the version column takes
  // only what it needs.
  const int display = wxDisplay::GetFromWindow(this);
  // A window that lies on no display gives wxNOT_FOUND, which is negative and would be no valid
  // index; display 0 stands in for it.
  const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  // CalcMin gives the size of the content, while the screen has to hold the whole window, so the
  // borders are added before the two are compared.
  if (ClientToWindowSize(dialogSizer->CalcMin()).x + FromDIP(kFrameAllowance) > screen.width) {
    columns->GetItem(left)->SetProportion(0);
  }

  // The activation page is the default. Login comes first when activation is switched off, or when
  // there is no activation ticket but both an address and a user name are stored, as a login by
  // password leaves them. RequestActivationCode empties the user name, so someone who stopped
  // halfway through an activation gets the activation page again.
  int first = kActivationPage;
  if (!services_.branding->UseActivation()) {
    first = kLoginPage;
  } else if (services_.settings->HasActivationTicket()) {
    first = kActivationPage;
  } else if (!GetServerAddress().empty() &&
             !services_.settings->GetString(L"/server/user-name", std::wstring()).empty()) {
    first = kLoginPage;
  }
  ShowPage(first);
  Fit();
  // Centred with its own size: centred before it had one, the dialog grew
  // from the middle of the screen to its right edge and past it once the
  // window manager's frame was added.
  CentreOnScreen();
  Layout();
  // The size fitted above reckons with frame borders of the toolkit's
  // guess; a window manager's own title bar leaves the pages less room,
  // and the last link (Help) fell off the bottom until something else made
  // the dialog grow. Once the real borders are known it grows to fit.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    const wxSize needed = GetSizer()->CalcMin();
    const wxSize have = GetClientSize();
    if (IsShown() && (needed.GetWidth() > have.GetWidth() || needed.GetHeight() > have.GetHeight())) {
      // Put off until the size event is done, as growing here would start another one inside it.
      // Once the content fits the condition is false, so this does not go on.
      CallAfter([this] { Relayout(); });
    }
  });
  // Shown only after the handler above is bound, so it also gets the size events of the first
  // appearance.
  Show();
  Refresh();
}

void ActivationDialog::CreateInfoBar(wxBoxSizer* top) {
  // The failure colours are only a start: Build calls ShowInfo before the window is shown, and
  // that sets colours, icon and text.
  infoBar_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  infoBar_->SetBackgroundColour(Style(L"info-background-fail", kInfoBackgroundFail));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // At least 64 high, and as high as its text: on the panel itself the
  // minimum would be its height, and a message of three lines in large
  // text would lose its last.
  row->SetMinSize(wxSize(-1, 64));
  infoIcon_ = new wxStaticBitmap(infoBar_, wxID_ANY, Image(kEmpty), wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  row->Add(infoIcon_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);
  infoText_ = new wxStaticText(infoBar_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  infoText_->SetForegroundColour(Style(L"info-foreground-fail", kInfoForegroundFail));
  row->Add(infoText_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  infoBar_->SetSizer(row);
  top->Add(infoBar_, 0, wxEXPAND);
}

void ActivationDialog::CreateHeader(wxBoxSizer* top) {
  auto* header = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(header, wxID_ANY, Image(L"branding_item_bg_logo.png")), 0);
  // The logo keeps its own width and the tile takes the rest of the row, so the header reaches the
  // right edge however wide the dialog becomes.
  auto* tile = new wxTileableBitmap(header, wxID_ANY, Image(L"branding_item_bg_empty.png"));
  tile->SetBackgroundColour(Style(L"branding-main", kBrandingMain));
  row->Add(tile, 1, wxEXPAND);
  column->Add(row, 1, wxEXPAND);
  header->SetSizer(column);
  top->Add(header, 1, wxEXPAND);
}

void ActivationDialog::CreateVersionPanel(wxBoxSizer* column) {
  const wxColour background = Style(L"branding-main", kBrandingMain);
  const wxColour text = Style(L"calllistheadingitem-text", kHeadingText);
  // Kept as a member because RefocusFields gives it the keyboard when nothing on the page can take
  // it.
  versionPanel_ =
      new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  versionPanel_->SetBackgroundColour(background);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddStretchSpacer(1);
  auto* block = new wxBoxSizer(wxVERTICAL);
  auto* versionBox = new wxBoxSizer(wxVERTICAL);
  // The window's own font made smaller: wxSystemSettings' cached font
  // outlives GLib at exit.
  const wxFont small = versionPanel_->GetFont().Smaller();
  auto* version = new wxStaticText(
      versionPanel_, wxID_ANY,
      wxGetTranslation("Application version: ") + wxString::FromUTF8(services_.settings->GetClientVersion()),
      wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_MIDDLE, "staticText");
  version->SetFont(small);
  version->SetForegroundColour(text);
  version->SetBackgroundColour(background);
  versionBox->Add(version, 1);
  block->Add(versionBox, 0, wxLEFT | wxBOTTOM, 30);
  if (!services_.branding->IsCopyrightHiddenInAboutBox()) {
    // The literal is split after \x93 because a hex escape takes in every hex digit that follows
    // it and would swallow the digits of the year.
    auto* copyright = new wxStaticText(versionPanel_, wxID_ANY,
                                       wxString::FromUTF8("Copyright \xC2\xA9 2008\xE2\x80\x93" "2026 Brisol\n"
                                                          "All rights reserved.\nwww.brisol.example"),
                                       wxDefaultPosition, wxDefaultSize, 0, "staticText");
    copyright->SetFont(small);
    copyright->SetForegroundColour(text);
    copyright->SetBackgroundColour(background);
    block->Add(copyright, 1, wxEXPAND | wxLEFT | wxBOTTOM, 30);
  }
  sizer->Add(block, 0);
  versionPanel_->SetSizer(sizer);
  column->Add(versionPanel_, 1, wxEXPAND);
}

// Makes one field and returns it. Placing it in a sizer and entering it in fieldStates_ are left
// to the caller. A maxLength of 0 means no limit.
wxTextCtrl* ActivationDialog::AddField(wxPanel* page, wxWindowID id, const wxString& value, const wxString& hint,
                                       const wxString& tooltip, long style, unsigned long maxLength) {
  auto* field = new wxTextCtrl(page, id, value, wxDefaultPosition, wxSize(270, -1), style | wxTE_PROCESS_TAB,
                               wxDefaultValidator, "text");
  field->SetHint(wxGetTranslation(hint));
  // The hint is all the field shows of what it is for; the toolkit does
  // not tell it to a screen reader.
  SetAccessibleName(*field, field->GetHint());
  // 270 wide, or wider where the hint needs it (large text). GTK cuts a
  // hint short of the width the toolkit reckons for it: two characters more.
  // As high as a line of its text and a frame of 3 pixels: at twice the
  // usual text the toolkit's own height cut the letters' lower half.
  const wxSize hintSize = field->GetTextExtent(field->GetHint());
  const int hintWidth = field->GetSizeFromTextSize(hintSize.x + 2 * field->GetCharWidth()).x;
  // What it is filled with shows whole too (an address prefilled showed
  // only its end at twice the usual text, ":://127.0.0.1:..."), up to 40
  // characters.
  const int valueWidth =
      field->GetSizeFromTextSize(std::min(field->GetTextExtent(value).x, 40 * field->GetCharWidth()) +
                                 2 * field->GetCharWidth())
          .x;
  const int height = std::max(field->GetBestSize().y, hintSize.y + 2 * FromDIP(kFieldFrame));
  // The widest of the three wins. A password is left out of the reckoning, so the width of the
  // field says nothing about the length of a stored one.
  field->SetMinSize(wxSize(std::max({270, hintWidth, style & wxTE_PASSWORD ? 0 : valueWidth}), height));
  field->SetToolTip(wxGetTranslation(tooltip));
  if (maxLength > 0) field->SetMaxLength(maxLength);
  // A prefilled value counts as entered by the user. ReplaceValue keeps this mark, and
  // DiscardEdits removes it where a field is emptied after an answer or for a new code.
  if (!value.empty()) field->MarkDirty();
  return field;
}

// The first link has no gap above it. activationPage decides which page's Tab order the link moves
// in, so it must match the page given.
LinkButton* ActivationDialog::AddLink(wxPanel* page, wxBoxSizer* links, const wxString& label, bool first,
                                      bool activationPage) {
  auto* link = new LinkButton(page, wxGetTranslation(label), wxBORDER_NONE | wxTAB_TRAVERSAL | 0x400 | 0x40);
  link->SetBackgroundColour(Style(L"branding-main", kBrandingMain));
  link->SetNormalColour(Style(L"calllistheadingitem-text", kHeadingText));
  link->SetHoverColour(HintColour());
  const auto move = [this, link, activationPage](bool forward) {
    if (activationPage) {
      MoveFocusInActivationPage(link, forward);
    } else {
      MoveFocusInLoginPage(link, forward);
    }
  };
  linkConnections_.emplace_back(link->ConnectTabNavigation([move](wxObject*, bool forward) { move(forward); }));
  // GTK moves the focus on by itself when a link leaves Tab alone.
  link->Bind(wxEVT_KEY_DOWN, [move](wxKeyEvent& event) {
    // Shift turns the direction round; with Ctrl or Alt the key is not ours and goes on. After a
    // move there is no Skip, or the toolkit would move the focus a second time.
    if (event.GetKeyCode() == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
      move(!event.ShiftDown());
      return;
    }
    event.Skip();
  });
  links->Add(link, 0, first ? 0 : wxTOP, first ? 0 : 10);
  return link;
}

// The message is cleared before the switch, since it speaks of what was done on the page being
// left.
void ActivationDialog::ConnectPageSwitch(LinkButton* link, int page) {
  linkConnections_.emplace_back(link->ConnectClicked([this, page] {
    ShowInfo(signin::kInfoNone);
    ShowPage(page);
  }));
}

namespace {

wxPanel* NewPage(wxWindow* parent, const wxColour& background) {
  auto* page = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  page->SetBackgroundColour(background);
  page->SetForegroundColour(Style(L"branding-main", wxColour(255, 255, 255)));
  return page;
}

wxStaticText* NewTitle(wxPanel* page, const wxString& label) {
  auto* title = new wxStaticText(page, wxID_ANY, wxGetTranslation(label), wxDefaultPosition, wxDefaultSize, 0,
                                 "staticText");
  title->SetForegroundColour(Style(L"calllistheadingitem-text", kHeadingText));
  return title;
}

// The page: a stretch, the form, a stretch, the links.
void LayOutPage(wxPanel* page, wxBoxSizer* form, wxBoxSizer* links) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddStretchSpacer(1);
  sizer->Add(form, 0, wxLEFT | wxRIGHT | wxBOTTOM, 50);
  sizer->AddStretchSpacer(1);
  sizer->Add(links, 0, wxLEFT | wxBOTTOM, 50);
  page->SetSizer(sizer);
}

}  // namespace

void ActivationDialog::CreateActivationPage(wxBoxSizer* column) {
  const std::wstring address = GetServerAddress();
  activationPage_ = NewPage(this, Style(L"branding-main", kBrandingMain));
  activationForm_ = new wxBoxSizer(wxVERTICAL);
  activationForm_->Add(NewTitle(activationPage_, "Activate app"), 0, wxEXPAND | wxBOTTOM, 20);

  auto* serverRow = new wxBoxSizer(wxHORIZONTAL);
  activationServer_ = AddField(activationPage_, wxID_ANY, address, "Server address",
                               "Enter the address of your telephony server, e.g. pbx.example.com", 0, 255);
  serverCheck_ = new wxPanelTabEx(activationPage_, Image(kCheck));
  // Holds its check mark from the start but stays hidden until ShowCodeState shows it beside an
  // address that a code was sent for.
  serverCheck_->Hide();
  serverRow->Add(activationServer_, 0);
  serverRow->Add(serverCheck_, 0, wxEXPAND | wxLEFT, 10);
  activationForm_->Add(serverRow, 0, wxEXPAND | wxTOP, 10);
  // An address set by the branding is not offered for editing, unless it came from the command
  // line. With no address at all the field stays visible, because the user has to type one.
  if (!address.empty()) {
    activationServer_->Show(!HasActivationHost() || services_.branding->IsActivationHostFromCommandLine());
  }

  auto* mobileRow = new wxBoxSizer(wxHORIZONTAL);
  mobile_ = AddField(activationPage_, wxID_ANY, wxEmptyString, "Number with country code or username",
                     "Enter your mobile number with country code, e.g. +4712345678, or your username, e.g. "
                     "name@example.com",
                     0, 255);
  mobileCheck_ = new wxPanelTabEx(activationPage_, Image(kEmpty));
  mobileRow->Add(mobile_, 0);
  mobileRow->Add(mobileCheck_, 0, wxEXPAND | wxLEFT, 10);
  activationForm_->Add(mobileRow, 0, wxEXPAND | wxTOP, 10);

  codeRow_ = new wxBoxSizer(wxHORIZONTAL);
  // No limit of the control's own: it drops a paste that does not fit
  // whole, before its spaces could be taken out. The cleaning keeps six.
  code_ = AddField(activationPage_, wxID_ANY, wxEmptyString, "Activation code",
                   "Enter received activation code e.g. 123456", 0, 0);
  codeCheck_ = new wxPanelTabEx(activationPage_, Image(kEmpty));
  codeRow_->Add(code_, 0);
  codeRow_->Add(codeCheck_, 0, wxEXPAND | wxLEFT, 10);
  activationForm_->Add(codeRow_, 0, wxEXPAND | wxTOP, 10);
  // Hidden until a code has been sent. Whether this row is shown is what tells the page's two
  // states apart, and IsCodeRowShown asks just that.
  activationForm_->Show(codeRow_, false);

  getCode_ = new wxButton(activationPage_, kGetCodeId, wxGetTranslation("&Get activation code"), wxDefaultPosition,
                          wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
  // OnActivationTextChanged enables it once both the address and the number are long enough.
  getCode_->Disable();
  activationForm_->Add(getCode_, 0, wxTOP, 10);
  // Not added to any sizer here: ShowCodeState puts it in the place of getCode_, and
  // ShowRequestState swaps the two back.
  activate_ = new wxButton(activationPage_, kActivateId, wxGetTranslation("&Activate"), wxDefaultPosition,
                           wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
  activate_->Hide();

  auto* links = new wxBoxSizer(wxVERTICAL);
  resendLink_ = AddLink(activationPage_, links, "Resend code", true, true);
  loginLink_ = AddLink(activationPage_, links, "Login with username and password", false, true);
  activationHelpLink_ = AddLink(activationPage_, links, "Help", false, true);
  linkConnections_.emplace_back(resendLink_->ConnectClicked([this] { OnResend(); }));
  ConnectPageSwitch(loginLink_, kLoginPage);
  linkConnections_.emplace_back(activationHelpLink_->ConnectClicked([this] { OnHelp(); }));
  LayOutPage(activationPage_, activationForm_, links);

  // code_ is left out on purpose of the page's fill state. It is empty until a code arrives, so
  // with it IsPageFilled would stay false and no code could be requested; OnCodeTextChanged checks
  // it alone.
  fieldStates_[activationServer_] = {kActivationPage, !address.empty()};
  fieldStates_[mobile_] = {kActivationPage, false};
  // Key events do not travel up to the dialog, so each control is bound by itself. The code field
  // has a handler of its own, which also filters characters.
  for (wxWindow* window : {static_cast<wxWindow*>(activationServer_), static_cast<wxWindow*>(mobile_),
                           static_cast<wxWindow*>(getCode_), static_cast<wxWindow*>(activate_)}) {
    window->Bind(wxEVT_CHAR, &ActivationDialog::OnActivationKey, this);
  }
  // The fill state follows the text itself, however it got there (typing,
  // a paste from the menu or the keyboard, a middle click).
  activationServer_->Bind(wxEVT_TEXT, &ActivationDialog::OnActivationTextChanged, this);
  mobile_->Bind(wxEVT_TEXT, &ActivationDialog::OnActivationTextChanged, this);
  code_->Bind(wxEVT_CHAR, &ActivationDialog::OnCodeKey, this);
  code_->Bind(wxEVT_TEXT, &ActivationDialog::OnCodeTextChanged, this);
  column->Add(activationPage_, 1, wxEXPAND);
}

void ActivationDialog::CreateLoginPage(wxBoxSizer* column) {
  const std::wstring address = GetServerAddress();
  const mdl::ISettingsManager& settings = *services_.settings;
  // The copy this dialog keeps under "/activationdlg" comes first and the account's own value is
  // the fallback. The password below follows the same order.
  const std::wstring userName =
      settings.GetString(L"/activationdlg/server/user-name", settings.GetString(L"/server/user-name", std::wstring()));
  const std::wstring password =
      settings.GetString(L"/activationdlg/server/user-pwd", settings.GetString(L"/server/user-pwd", std::wstring()));
  loginPage_ = NewPage(this, Style(L"branding-main", kBrandingMain));
  auto* form = new wxBoxSizer(wxVERTICAL);
  form->Add(NewTitle(loginPage_, "Login"), 0, wxEXPAND | wxBOTTOM, 20);
  server_ = AddField(loginPage_, kServerId, address, "Server address",
                     "Enter the address of your telephony server, e.g. pbx.example.com", 0, 255);
  server_->Show(!HasActivationHost() || services_.branding->IsActivationHostFromCommandLine());
  form->Add(server_, 0, wxEXPAND | wxTOP, 10);
  user_ = AddField(loginPage_, kUserId, userName, "Username", "Enter your username, e.g. name@example.com", 0, 255);
  form->Add(user_, 0, wxEXPAND | wxTOP, 10);
  password_ = AddField(loginPage_, kPasswordId, password, "Password", "Enter your password",
                       wxTE_PASSWORD | wxTE_PROCESS_ENTER, 255);
  form->Add(password_, 0, wxEXPAND | wxTOP, 10);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  login_ = new wxButton(loginPage_, kLoginId, wxGetTranslation("&Login"), wxDefaultPosition, wxDefaultSize,
                        wxBU_EXACTFIT, wxDefaultValidator, "button");
  // Starts disabled whatever is prefilled; ShowPage decides from the texts when the login page is
  // shown.
  login_->Disable();
  loginIndicator_ = new wxPanelTabEx(loginPage_, Image(kEmpty));
  buttonRow->Add(login_, 0);
  buttonRow->Add(loginIndicator_, 0, wxEXPAND | wxLEFT, 10);
  form->Add(buttonRow, 0, wxEXPAND | wxTOP, 10);

  auto* links = new wxBoxSizer(wxVERTICAL);
  resetLink_ = AddLink(loginPage_, links, "Click to reset", true, false);
  // Offered only after a failed login for which a new password may help, as OnActivationStatus
  // decides.
  resetLink_->Hide();
  activateLink_ = AddLink(loginPage_, links, "Activate with code", false, false);
  activateLink_->Show(services_.branding->UseActivation());
  loginHelpLink_ = AddLink(loginPage_, links, "Help", false, false);
  linkConnections_.emplace_back(resetLink_->ConnectClicked([this] { OnResetPassword(); }));
  ConnectPageSwitch(activateLink_, kActivationPage);
  linkConnections_.emplace_back(loginHelpLink_->ConnectClicked([this] { OnHelp(); }));
  LayOutPage(loginPage_, form, links);

  // A prefilled field counts as filled whatever its length. The first change of its text replaces
  // that with the check against the minimum.
  fieldStates_[server_] = {kLoginPage, !address.empty()};
  fieldStates_[user_] = {kLoginPage, !userName.empty()};
  fieldStates_[password_] = {kLoginPage, !password.empty()};
  // The button is bound as well, so Tab from it follows the page's own order like Tab from a
  // field.
  for (wxWindow* window : {static_cast<wxWindow*>(server_), static_cast<wxWindow*>(user_),
                           static_cast<wxWindow*>(password_), static_cast<wxWindow*>(login_)}) {
    window->Bind(wxEVT_CHAR, &ActivationDialog::OnLoginKey, this);
  }
  column->Add(loginPage_, 1, wxEXPAND);
}

// Which of the stored address and the branding's host counts is decided in one place. Asking here
// and not reading the setting keeps both pages and the choice of the first page in agreement.
std::wstring ActivationDialog::GetServerAddress() const {
  return signin::DialogServerAddress(*services_.settings, services_.branding->GetActivationHost());
}

bool ActivationDialog::HasActivationHost() const { return !services_.branding->GetActivationHost().empty(); }

// A field that was never entered in the map counts as not filled.
bool ActivationDialog::IsFieldFilled(const wxWindow* field) const {
  const auto it = fieldStates_.find(field);
  return it != fieldStates_.end() && it->second.second;
}

// Looks for an unfilled field of the page and is true when there is none. One field that is too
// short is enough to keep the page's button disabled.
bool ActivationDialog::IsPageFilled(int page) const {
  return std::none_of(fieldStates_.begin(), fieldStates_.end(),
                      [page](const auto& entry) { return entry.second.first == page && !entry.second.second; });
}

void ActivationDialog::EnableWhenPageFilled(wxWindow* control, int page) { control->Enable(IsPageFilled(page)); }

// The pages keep their size when a link comes or goes: their own sizers
// must place their children again.
void ActivationDialog::Relayout() {
  // Grown, never shrunk, when the code row, a link or a longer info text
  // needs more room than the dialog has.
  const wxSize needed = GetSizer()->CalcMin();
  const wxSize have = GetClientSize();
  if (IsShown() && (needed.GetWidth() > have.GetWidth() || needed.GetHeight() > have.GetHeight())) {
    // Each direction takes the larger of the two sizes, so a dialog the user made wider keeps its
    // width when only height is missing: a need of 500 x 420 in a client area of 600 x 400 gives
    // 600 x 420.
    SetClientSize(wxSize(std::max(needed.GetWidth(), have.GetWidth()), std::max(needed.GetHeight(), have.GetHeight())));
    KeepOnScreen();
  }
  Layout();
  activationPage_->Layout();
  loginPage_->Layout();
  Refresh();
}

// Grown from the place it was centred at with its first size, the dialog
// would reach past the screen's right or lower edge (a long message in large
// text): it moves back in, as far as the screen allows.
void ActivationDialog::KeepOnScreen() {
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const wxRect rect = GetRect();
  if (area.Contains(rect)) return;
  // GetRight is the last pixel inside the area, hence the + 1. On an area from 0 to 999, a dialog
  // 300 wide at 800 moves to 700. The left and top limits are applied last and so win: a dialog
  // 1200 wide goes to 0 and reaches past the right edge, with its title and first fields in view.
  Move(std::max(area.x, std::min(rect.x, area.GetRight() + 1 - rect.width)),
       std::max(area.y, std::min(rect.y, area.GetBottom() + 1 - rect.height)));
}

void ActivationDialog::ShowPage(int page) {
  // Set before anything else, because RefocusFields picks the page and its controls by it.
  currentPage_ = page;
  // With no address from the settings or the branding the user must type one, so the field appears
  // on both pages, the hidden one included.
  if (GetServerAddress().empty()) {
    activationServer_->Show();
    server_->Show();
    RefocusFields();
    Relayout();
  }
  resendLink_->Hide();
  loginLink_->Enable();
  if (page == kActivationPage) {
    // Coming back from the login page finds the activation as it was left: with the code row
    // shown, Activate and Resend return with it.
    if (IsCodeRowShown()) {
      activate_->Show();
      resendLink_->Enable();
      resendLink_->Show();
    } else {
      activate_->Hide();
      resendLink_->Hide();
    }
    login_->Hide();
    loginPage_->Hide();
    activationPage_->Show();
  } else if (page == kLoginPage) {
    server_->Show(!HasActivationHost() || services_.branding->IsActivationHostFromCommandLine());
    activateLink_->Enable();
    activate_->Hide();
    login_->Show();
    loginPage_->Show();
    activationPage_->Hide();
    // Asks the texts themselves and not fieldStates_, where a prefilled field counts as filled
    // however short it is.
    login_->Enable(Text(server_).size() >= signin::kServerAddressMinimum &&
                   Text(user_).size() >= signin::kUserNameMinimum &&
                   Text(password_).size() >= signin::kPasswordMinimum);
  }
  // Runs after the pages have been switched, since it passes over controls that are not on the
  // screen.
  RefocusFields();
  Relayout();
}

void ActivationDialog::ShowInfo(int code) {
  infoCode_ = code;
  ShowInfoText(signin::InfoLookOf(code), wxGetTranslation(signin::InfoMessage(code)));
}

void ActivationDialog::ShowFailure(const mdl::SignInFailure& failure) {
  BLOG_INFO(s_channel) << L"Sign-in failed: " << mdl::DescribeSignInFailure(failure);
  // One code stands for all failed requests told this way; the text is made from the failure
  // itself and does not come from the table of messages.
  infoCode_ = signin::kInfoSignInFailure;
  ShowInfoText(signin::InfoLook::failure, signin::SignInFailureText(failure));
}

void ActivationDialog::ShowInfoText(signin::InfoLook look, const wxString& text) {
  switch (look) {
    case signin::InfoLook::neutral:
      infoBar_->SetBackgroundColour(Style(L"branding-main", kBrandingMain));
      infoText_->SetForegroundColour(Style(L"calllistheadingitem-text", kHeadingText));
      infoIcon_->SetBitmap(Image(kEmpty));
      break;
    case signin::InfoLook::failure:
      infoBar_->SetBackgroundColour(Style(L"info-background-fail", kInfoBackgroundFail));
      infoText_->SetForegroundColour(Style(L"info-foreground-fail", kInfoForegroundFail));
      infoIcon_->SetBitmap(Image(L"sms_fail.png"));
      break;
    case signin::InfoLook::success:
      infoBar_->SetBackgroundColour(Style(L"info-background-ok", kInfoBackgroundOk));
      infoText_->SetForegroundColour(Style(L"info-foreground-ok", kInfoForegroundOk));
      infoIcon_->SetBitmap(Image(L"info_icon.png"));
      break;
  }
  infoText_->SetLabel(text);
  // Wrap breaks the label it finds, so the new text must be set before. The 50 pixels leave room
  // for the icon and the borders, and the bound of 100 keeps the lines usable when the client area
  // is still very narrow.
  infoText_->Wrap(std::max(100, GetClientSize().GetWidth() - 50));
  infoText_->Fit();
  infoBar_->Fit();
  infoBar_->Layout();
  // A message of more lines makes the bar higher, and this is where the dialog grows to hold it.
  Relayout();
}

mdl::SignInFailure ActivationDialog::FailureOf(const wxTextCtrl* field, long responseCode, long curlCode) const {
  std::wstring address;
  // When the field's text is no valid address, the stored one is used, so the failure can still
  // name a host.
  if (!NormalizeServerAddress(field, address)) {
    address = services_.settings->GetString(L"/server/address", std::wstring());
  }
  mdl::SignInFailure failure = mdl::SignInFailureOfTransfer(mdl::HostOfUrl(address), curlCode, responseCode);
  // The activation requests answer an unknown user 404.
  if (responseCode == 404) failure.problem = mdl::SignInProblem::WrongCredentials;
  return failure;
}

bool ActivationDialog::IsCodeRowShown() const { return activationForm_->IsShown(codeRow_); }

bool ActivationDialog::IsServerCheckShown() const { return serverCheck_->IsShown(); }

void ActivationDialog::RefocusFields() {
  for (wxTextCtrl* field : {activationServer_, mobile_, server_, user_, password_}) {
    if (field->IsShownOnScreen() && field->IsEnabled()) field->SetInsertionPointEnd();
  }
  // The keyboard stays where the user had it in the page shown; else it
  // goes to the first field still to be filled, or the page's button (a
  // dialog that left it on its version panel could not be typed into
  // without the pointer). The fields' hints show while they are empty,
  // focused or not.
  wxWindow* page = currentPage_ == kActivationPage ? static_cast<wxWindow*>(activationPage_) : loginPage_;
  wxWindow* focused = FindFocus();
  // Climbs from the focused window to see whether it lies within the page; without a focus the
  // loop does not run. A control that has just been hidden or disabled does not count, so the
  // focus moves on from it.
  for (wxWindow* at = focused; at != nullptr && at != this; at = at->GetParent()) {
    if (at == page && focused->IsShownOnScreen() && focused->IsEnabled()) return;
  }
  const auto usable = [](wxWindow* window) {
    return window->IsShownOnScreen() && window->IsEnabled() && window->CanAcceptFocusFromKeyboard();
  };
  wxWindow* target = nullptr;
  // The list holds buttons and links too. The cast gives null for those, so only an empty field
  // that can be typed into ends the search.
  for (wxWindow* window : currentPage_ == kActivationPage ? activationTabs_ : loginTabs_) {
    auto* field = wxDynamicCast(window, wxTextCtrl);
    if (field != nullptr && field->IsEmpty() && usable(field)) {
      target = field;
      break;
    }
  }
  if (target == nullptr) {
    // Every field filled: the page's button, which Return presses.
    wxWindow* button = currentPage_ == kActivationPage
                           ? (getCode_->IsShown() ? static_cast<wxWindow*>(getCode_) : activate_)
                           : static_cast<wxWindow*>(login_);
    // A disabled button cannot hold the keyboard. The version panel takes it then, which keeps the
    // focus inside the dialog.
    target = usable(button) ? button : versionPanel_;
  }
  target->SetFocus();
}

void ActivationDialog::MoveFocusInActivationPage(wxWindow* from, bool forward) {
  // The page panel itself is not in the Tab order, so the button that is shown stands in as the
  // starting point.
  if (from == activationPage_) from = getCode_->IsShown() ? static_cast<wxWindow*>(getCode_) : activate_;
  MoveFocus(activationTabs_, from, forward);
}

void ActivationDialog::MoveFocusInLoginPage(wxWindow* from, bool forward) {
  if (from == loginPage_) from = login_;
  MoveFocus(loginTabs_, from, forward);
}

void ActivationDialog::MoveFocus(const std::vector<wxWindow*>& list, wxWindow* from, bool forward) {
  const auto at = std::find(list.begin(), list.end(), from);
  // A starting point outside the list leaves the focus where it is.
  if (at == list.end()) return;
  // Turns the list so that it begins at the starting point; going back, the rest is reversed
  // behind it. From B in A, B, C, D this gives B, C, D, A forward and B, A, D, C back, so the
  // focus runs round at both ends.
  std::vector<wxWindow*> ring(at, list.end());
  ring.insert(ring.end(), list.begin(), at);
  if (!forward) std::reverse(ring.begin() + 1, ring.end());
  wxWindow* focused = FindFocus();
  for (wxWindow* window : ring) {
    // The first control in this order that can take the keyboard gets it. If there is none, the
    // focus stays.
    if (window != focused && window->CanAcceptFocusFromKeyboard() && window->IsShownOnScreen()) {
      window->SetFocus();
      if (auto* field = wxDynamicCast(window, wxTextCtrl)) field->SetInsertionPointEnd();
      return;
    }
  }
}

void ActivationDialog::OnActivate(wxActivateEvent& event) {
  // A focus already on the page is left alone, so returning from another window does not take the
  // user out of the control in use.
  if (event.GetActive()) RefocusFields();
  event.Skip();
}

// Address and user name lose blanks and tabs at once; the password keeps
// what the user typed.
void ActivationDialog::OnLoginTextChanged(wxCommandEvent& event) {
  ToolTipsOff tooltips;
  std::size_t minimum = 0;
  wxTextCtrl* field = nullptr;
  switch (event.GetId()) {
    case kServerId: field = server_; minimum = signin::kServerAddressMinimum; break;
    case kUserId: field = user_; minimum = signin::kUserNameMinimum; break;
    case kPasswordId: field = password_; minimum = signin::kPasswordMinimum; break;
    default: return;
  }
  if (field != password_) {
    const std::wstring cleaned = signin::CleanLoginField(Text(field));
    // ReplaceValue sends no text event, so the cleaning does not call this handler again. It runs
    // only on a difference, which spares the caret in ordinary typing.
    if (cleaned != Text(field)) ReplaceValue(field, cleaned);
  }
  // The text is read again after the cleaning, so blanks that were taken out do not count towards
  // the minimum.
  fieldStates_[field] = {kLoginPage, Text(field).size() >= minimum};
  login_->Enable(IsPageFilled(kLoginPage));
  Relayout();
}

void ActivationDialog::OnActivationTextChanged(wxCommandEvent& event) {
  ToolTipsOff tooltips;
  auto* field = wxDynamicCast(event.GetEventObject(), wxTextCtrl);
  if (field != activationServer_ && field != mobile_) return;
  const std::wstring cleaned = signin::CleanActivationField(Text(field));
  if (cleaned != Text(field)) ReplaceValue(field, cleaned);
  const std::size_t minimum = field == activationServer_ ? signin::kServerAddressMinimum : signin::kMobileNumberMinimum;
  const bool filled = cleaned.size() >= minimum;
  if (filled && field == activationServer_ && activationServer_->IsShown()) serverCheck_->Hide();
  fieldStates_[field] = {kActivationPage, filled};
  // Depends on the address and the number together, not only on the field that has just changed.
  EnableWhenPageFilled(getCode_, kActivationPage);
  Relayout();
}

void ActivationDialog::OnCodeTextChanged(wxCommandEvent&) {
  ToolTipsOff tooltips;
  const std::wstring cleaned = signin::CleanActivationCode(Text(code_));
  if (cleaned != Text(code_)) ReplaceValue(code_, cleaned);
  // Only a code of exactly the full length enables the button. The cleaned text is counted, so a
  // pasted "123 456" qualifies once its blank is gone.
  activate_->Enable(cleaned.size() == signin::kActivationCodeLength);
  Relayout();
}

namespace {

bool IsTab(const wxKeyEvent& event) { return event.GetKeyCode() == WXK_TAB; }
bool IsArrow(const wxKeyEvent& event) { return event.GetKeyCode() == WXK_LEFT || event.GetKeyCode() == WXK_RIGHT; }

}  // namespace

void ActivationDialog::OnLoginKey(wxKeyEvent& event) {
  ToolTipsOff tooltips;
  auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
  // The fields are made with wxTE_PROCESS_TAB, which leaves Tab to the program. Returning without
  // Skip keeps the toolkit from moving the focus as well.
  if (IsTab(event)) {
    MoveFocusInLoginPage(window, !event.ShiftDown());
    return;
  }
  // Neither an address nor a user name holds a blank; a password may.
  if (event.GetKeyCode() == WXK_SPACE && window != password_) return;
  if (!IsArrow(event)) Relayout();
  event.Skip();
}

void ActivationDialog::OnActivationKey(wxKeyEvent& event) {
  ToolTipsOff tooltips;
  auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (IsTab(event)) {
    MoveFocusInActivationPage(window, !event.ShiftDown());
    return;
  }
  if (event.GetKeyCode() == WXK_SPACE) return;
  // In the two fields the other keys go on to the control; from the buttons only the arrows do,
  // and this handler stops the rest.
  if (!IsArrow(event) && window != activationServer_ && window != mobile_) return;
  event.Skip();
}

void ActivationDialog::OnCodeKey(wxKeyEvent& event) {
  ToolTipsOff tooltips;
  if (IsTab(event)) {
    MoveFocusInActivationPage(code_, !event.ShiftDown());
    return;
  }
  const int key = event.GetKeyCode();
  // A key not listed here is dropped by not calling Skip. Anything with Ctrl goes through so that
  // copy and paste work, and OnCodeTextChanged cleans what a paste brings in.
  const bool accepted = (key >= '0' && key <= '9') || key == '+' || key == WXK_BACK || key == WXK_DELETE ||
                        key == WXK_LEFT || key == WXK_RIGHT || key == WXK_HOME || key == WXK_END ||
                        event.ControlDown();
  if (accepted) event.Skip();
}

void ActivationDialog::StartThrobber(ThrobberId id) {
  SetIndicator(id, ThrobberImage(1));
  // Each tick makes the timer for the next frame, so dropping the entry in throbbers_ is enough to
  // stop the animation.
  throbbers_[id] = std::make_unique<mdl::AsyncExec>([this, id] { OnThrobberTimer(id, 1); }, kThrobberIntervalMs, true);
}

void ActivationDialog::StopThrobber(ThrobberId id) {
  // Leaves the blank picture behind, so a check mark for success has to be set after this call, as
  // ShowCodeState and OnActivationStatus do.
  SetIndicator(id, kEmpty);
  throbbers_[id].reset();
}

void ActivationDialog::OnThrobberTimer(ThrobberId id, int frame) {
  if (id < kCodeRequestThrobber || id > kLoginThrobber) return;
  // Runs round from the last frame to the first: 11 gives 12, and 12 gives 1.
  const int next = frame >= kThrobberFrames ? 1 : frame + 1;
  SetIndicator(id, ThrobberImage(next));
  // The timer running now goes when its function has returned.
  std::unique_ptr<mdl::AsyncExec> expired = std::move(throbbers_[id]);
  throbbers_[id] =
      std::make_unique<mdl::AsyncExec>([this, id, next] { OnThrobberTimer(id, next); }, kThrobberIntervalMs, true);
  // This function is called by the very timer it replaces, so the old one is handed to a function
  // that the event loop runs later and ends with it. A shared_ptr carries it because the posted
  // function must be copyable, which a captured unique_ptr would prevent.
  CallAfter([done = std::shared_ptr<mdl::AsyncExec>(std::move(expired))] {});
}

void ActivationDialog::SetIndicator(ThrobberId id, const std::wstring& image) {
  // The id is the index, so the order must follow the values of ThrobberId: code request, code
  // activation, login. indicatorImages_ and throbbers_ are indexed the same way.
  wxPanelTabEx* panels[] = {mobileCheck_, codeCheck_, loginIndicator_};
  indicatorImages_[id] = image;
  panels[id]->SetBitmap(Image(image));
}

std::wstring ActivationDialog::GetIndicatorImage(int throbberId) const {
  // An id out of range gives an empty text and no access past the array.
  return throbberId >= 0 && throbberId < 3 ? indicatorImages_[throbberId] : std::wstring();
}

void ActivationDialog::OnAppSettingChanged(const std::wstring& key) {
  if (key == L"general/useActivation") {
    activateLink_->Show(services_.branding->UseActivation());
    Relayout();
  } else if (key == L"general/activationHost") {
    const std::wstring host = GetServerAddress();
    // When no address is left the fields keep what they show and stay editable.
    if (host.empty()) return;
    for (wxTextCtrl* field : {server_, activationServer_}) {
      // ChangeValue sends no text event, so no handler marks the field as filled; the entry in
      // fieldStates_ is set by hand below.
      field->ChangeValue(host);
      field->SetHint(host);
      fieldStates_[field] = {field == server_ ? kLoginPage : kActivationPage, true};
      field->Show(services_.branding->IsActivationHostFromCommandLine());
      // Even where the field is shown, for a host from the command line, the address can then be
      // read but not edited.
      field->Disable();
    }
    Relayout();
  }
}

// Writes to out only when the address is valid. Callers that do not look at the result pass an
// empty string and still have it empty after a failure.
bool ActivationDialog::NormalizeServerAddress(const wxTextCtrl* field, std::wstring& out) const {
  const signin::NormalizedAddress normalized =
      signin::NormalizeServerAddress(Text(field), signin::AllowsPlainHttp(*services_.settings));
  if (normalized.check != signin::AddressCheck::valid) return false;
  out = normalized.address;
  return true;
}

// A hidden field (a branded, fixed address) never blocks a request.
bool ActivationDialog::CheckServerAddress(const wxTextCtrl* field) {
  if (!field->IsShown()) return true;
  const signin::NormalizedAddress normalized =
      signin::NormalizeServerAddress(Text(field), signin::AllowsPlainHttp(*services_.settings));
  // Plain HTTP that is not allowed has a message of its own; a malformed address leaves the switch
  // and gets the general one below.
  switch (normalized.check) {
    case signin::AddressCheck::valid: return true;
    case signin::AddressCheck::plainHttp: ShowInfo(signin::kInfoPlainHttp); return false;
    case signin::AddressCheck::malformed: break;
  }
  ShowInfo(signin::kInfoMalformedAddress);
  return false;
}

void ActivationDialog::OnGetCodeButton(wxCommandEvent&) {
  Log(L"GetCode");
  if (!CheckServerAddress(activationServer_)) return;
  ShowInfo(signin::kInfoNone);
  // Runs until OnActivationCodeStatus is told that the request is completed.
  StartThrobber(kCodeRequestThrobber);
  Relayout();
  RequestActivationCode();
}

void ActivationDialog::RequestActivationCode() {
  std::wstring address;
  NormalizeServerAddress(activationServer_, address);
  // Starting an activation by code gives up an earlier login: both copies of the address are
  // written, and both copies of the user name and the password are emptied.
  mdl::SettingsBatch batch(*services_.settings, true);
  batch.SetString(L"/server/address", address);
  batch.SetString(L"/activationdlg/server/address", address);
  for (const wchar_t* key : {L"/server/user-name", L"/activationdlg/server/user-name", L"/server/user-pwd",
                             L"/activationdlg/server/user-pwd"}) {
    batch.SetString(key, L"");
  }
  // Connected before the request is sent, so an answer that comes at once is not missed. The
  // assignment also replaces the connection of an earlier request.
  codeRequestConnection_ = activation_->ConnectCodeRequestStatus(
      [this](mdl::IDeviceActivationManager&, mdl::IDeviceActivationManager::Status status, long responseCode,
             long curlCode) { OnActivationCodeStatus(status, responseCode, curlCode); });
  // Only the first line of the number is sent, without blanks at its ends, whatever a paste may
  // have brought along.
  activation_->RequestActivationCode(address, signin::Trim(signin::FirstLine(Text(mobile_))),
                                     services_.settings->GetString(L"/server/instance", std::wstring()),
                                     signin::kDeviceType);
}

void ActivationDialog::ShowCodeState() {
  // Activate takes the sizer place of Get activation code. The replaced button is then in no sizer
  // but still a child of the page, so it has to be hidden explicitly.
  activationForm_->Replace(getCode_, activate_, true);
  getCode_->Hide();
  activate_->Show();
  activate_->SetFocus();
  activationForm_->Show(codeRow_, true);
  RefocusFields();
  Relayout();
  // Stays disabled until OnCodeTextChanged has counted a full code.
  activate_->Disable();
  // The code was sent for this address and number, so both are locked while it is awaited.
  // OnResend unlocks them.
  activationServer_->Disable();
  mobile_->Disable();
  if (activationServer_->IsShown()) serverCheck_->Show();
  SetIndicator(kCodeRequestThrobber, kCheck);
  resendLink_->Enable();
  resendLink_->Show();
  // Activate is disabled by now and no longer counts as a usable focus, so this second call moves
  // the keyboard to the empty code field.
  RefocusFields();
  Relayout();
  ShowInfo(signin::kInfoCodeSent);
}

void ActivationDialog::ShowRequestState() {
  // Get activation code missing from the form means that ShowCodeState has put Activate in its
  // place. Otherwise there is nothing to swap back, and only the focus and the layout are renewed.
  if (activationForm_->GetItem(getCode_, true) == nullptr) {
    wxSizerItem* item = activationForm_->GetItem(activate_, true);
    if (item != nullptr && item->IsShown()) {
      activate_->Hide();
      activationForm_->Show(codeRow_, false);
      activationForm_->Replace(activate_, getCode_, true);
      getCode_->Show();
      getCode_->SetFocus();
    }
  }
  RefocusFields();
  Relayout();
}

void ActivationDialog::OnActivationCodeStatus(mdl::IDeviceActivationManager::Status status, long responseCode,
                                              long curlCode) {
  // Only the final status is acted on; the indicator keeps running through those before it.
  if (status != mdl::IDeviceActivationManager::Completed) return;
  StopThrobber(kCodeRequestThrobber);
  if (responseCode >= 200 && responseCode <= 299) {
    ShowCodeState();
  } else if (responseCode == 403 || responseCode == 404) {
    // The server does not accept this user, so the number is emptied for another try. ChangeValue
    // sends no text event, which is why the button and the fill state are set by hand here.
    ShowInfo(signin::kInfoWrongUser);
    getCode_->Disable();
    mobile_->ChangeValue(wxEmptyString);
    mobile_->DiscardEdits();
    fieldStates_[mobile_] = {kActivationPage, false};
  } else {
    // A response code of 0 means that no HTTP answer came, so the address is not marked as good;
    // FailureOf then has the transfer's own code to go by.
    if (responseCode == 0 && activationServer_->IsShown()) serverCheck_->Hide();
    ShowFailure(FailureOf(activationServer_, responseCode, curlCode));
  }
}

void ActivationDialog::OnActivateButton(wxCommandEvent&) {
  Log(L"Activate");
  if (!CheckServerAddress(activationServer_)) return;
  ShowInfo(signin::kInfoNone);
  StartThrobber(kCodeActivationThrobber);
  Relayout();
  // Here the code is the secret that is sent; the login page calls the same method with its
  // password.
  SendActivation(false);
}

void ActivationDialog::OnLoginButton(wxCommandEvent&) {
  Log(L"Login");
  if (!CheckServerAddress(server_)) return;
  ShowInfo(signin::kInfoNone);
  StartThrobber(kLoginThrobber);
  // Disabled while the login runs. That also holds back Return in the password field, since
  // OnPasswordEnter asks whether the button is enabled. A failed answer enables it again.
  login_->Disable();
  Relayout();
  Login();
}

void ActivationDialog::OnPasswordEnter(wxCommandEvent& event) {
  if (event.GetEventObject() != password_) return;
  if (IsPageFilled(kLoginPage) && login_->IsEnabled()) {
    wxCommandEvent click(wxEVT_BUTTON, kLoginId);
    OnLoginButton(click);
  }
  password_->SetInsertionPointEnd();
}

void ActivationDialog::Login() {
  // The password is the user's own text: blanks at either end are part of it.
  const std::wstring password = signin::FirstLine(Text(password_));
  const std::wstring userName = signin::Trim(signin::FirstLine(Text(user_)));
  std::wstring address;
  NormalizeServerAddress(server_, address);
  // Must come before StoreCredentials, which overwrites the stored user name that the new one is
  // compared with.
  ResetSettingOnUserChange(userName);
  // With a live account the password is traded for an activation record, and OnActivationStatus
  // ends the dialog later. With an expired one no request is sent: the credentials are stored and
  // the dialog ends at once with wxID_OK.
  if (!account_.expired()) {
    // The password goes to the server only; what the account signs in with
    // from then on is the activation record.
    StoreCredentials(address, userName, std::wstring());
    SendActivation(true);
    return;
  }
  StoreCredentials(address, userName, password);
  // No answer will arrive on this path to stop the indicator, so it is stopped here.
  SetIndicator(kLoginThrobber, kEmpty);
  throbbers_[kLoginThrobber].reset();
  Finish(wxID_OK);
}

void ActivationDialog::ResetSettingOnUserChange(const std::wstring& userName) {
  // The same name keeps the user's view and call settings. After a code request the stored name is
  // empty, so the next login by name counts as a change and resets them.
  if (services_.settings->GetString(L"/activationdlg/server/user-name", std::wstring()) == userName) return;
  mdl::SettingsBatch batch(*services_.settings, true);
  BLOG_INFO(s_channel) << L"gui::Resetting to default view, user changed.";
  batch.SetString(L"/general/view", L"");
  BLOG_INFO(s_channel) << L"gui::Resetting to empty answerplace, user changed.";
  batch.SetString(L"/advanced-call-options/answer-place-type", L"");
  BLOG_INFO(s_channel) << L"gui::Resetting to empty device id , user changed.";
  batch.SetString(L"/advanced-call-options/device-info-device-id", L"");
}

void ActivationDialog::StoreCredentials(const std::wstring& address, const std::wstring& userName,
                                        const std::wstring& password) {
  mdl::SettingsBatch batch(*services_.settings, true);
  // The record of an earlier activation goes first, or it would stay beside credentials it was not
  // issued for.
  batch.SetString(L"/server/device-activation-info", L"");
  batch.SetString(L"/server/address", address);
  batch.SetString(L"/activationdlg/server/address", address);
  if (!userName.empty()) {
    batch.SetString(L"/server/user-name", userName);
    batch.SetString(L"/activationdlg/server/user-name", userName);
  }
  // An empty password means none is given and leaves the stored one as it is. Login relies on this
  // when it activates; the stored password is then emptied once the activation has succeeded.
  if (!password.empty()) {
    batch.SetString(L"/server/user-pwd", password);
    batch.SetString(L"/activationdlg/server/user-pwd", password);
  }
}

// Serves both pages: withPassword takes address, user and secret from the login page, otherwise
// they come from the activation page with the code as the secret. Callers have checked a visible
// address before, so the result of normalising it is not looked at again.
void ActivationDialog::SendActivation(bool withPassword) {
  activationConnection_ = activation_->ConnectActivationStatus(
      [this](mdl::IDeviceActivationManager& manager, mdl::IDeviceActivationManager::Status status, long responseCode,
             long curlCode) { OnActivationStatus(manager, status, responseCode, curlCode); });
  std::wstring address;
  NormalizeServerAddress(withPassword ? server_ : activationServer_, address);
  const std::wstring user = signin::Trim(signin::FirstLine(Text(withPassword ? user_ : mobile_)));
  // A code loses blanks at its ends, but a password does not, since they may belong to it.
  const std::wstring secret = withPassword ? signin::FirstLine(Text(password_))
                                           : signin::Trim(signin::FirstLine(Text(code_)));
  activation_->Activate(address, user, services_.settings->GetString(L"/server/instance", std::wstring()),
                        signin::kDeviceType, secret, withPassword);
}

void ActivationDialog::OnActivationStatus(mdl::IDeviceActivationManager& manager,
                                          mdl::IDeviceActivationManager::Status status, long responseCode,
                                          long curlCode) {
  if (status != mdl::IDeviceActivationManager::Completed) return;
  // The callback does not say which page asked, so the indicators of both are stopped.
  StopThrobber(kCodeActivationThrobber);
  SetIndicator(kLoginThrobber, kEmpty);
  throbbers_[kLoginThrobber].reset();
  const bool answered2xx = responseCode >= 200 && responseCode <= 299;
  if (answered2xx && manager.HasActivationData()) {
    SetIndicator(kCodeActivationThrobber, kCheck);
    {
      // The braces end this batch before Finish, so nobody acts on the result while it is still
      // open. From here on the record is what signs in, and both copies of the password are
      // emptied.
      mdl::SettingsBatch batch(*services_.settings, true);
      batch.SetString(L"/server/device-activation-info", mdl::SerializeActivationData(manager.GetActivationData()));
      batch.SetString(L"/server/user-pwd", L"");
      batch.SetString(L"/activationdlg/server/user-pwd", L"");
    }
    Finish(wxID_OK);
    return;
  }
  // A 2xx answer without a record with a ticket activates nothing.
  const auto showFailure = [&](const wxTextCtrl* field) {
    // The function shows the failure and returns whether a password reset is worth offering. A 2xx
    // answer without a usable record has nothing to do with the password, hence false.
    if (answered2xx) {
      ShowInfo(signin::kInfoInvalidConfiguration);
      return false;
    }
    const mdl::SignInFailure failure = FailureOf(field, responseCode, curlCode);
    ShowFailure(failure);
    return signin::OffersPasswordReset(failure);
  };
  if (currentPage_ == kActivationPage) {
    // On this page 400 means that the code was refused. It is emptied without a text event, so
    // Activate is disabled by hand; address and number stay locked, and another code can be typed
    // or asked for with Resend.
    if (responseCode == 400 && code_->IsShown()) {
      activate_->Disable();
      code_->ChangeValue(wxEmptyString);
      code_->DiscardEdits();
      ShowInfo(signin::kInfoInvalidCode);
    } else {
      showFailure(activationServer_);
    }
    return;
  }
  // A new password helps only when the server refused the one given.
  resetLink_->Show(showFailure(server_));
  // Takes back what OnLoginButton did, so the same entries can be sent again.
  login_->Enable();
  Relayout();
  mdl::SettingsBatch batch(*services_.settings, true);
  batch.SetInt(L"/general/last-login-attempt-successful", 0);
  // A password the server refused must not be offered again.
  if (responseCode >= 400 && responseCode <= 499) {
    // Only 4xx speaks against the credentials. After 500, or 0 for no answer, the stored password
    // stays.
    batch.SetString(L"/server/user-pwd", L"");
    batch.SetString(L"/activationdlg/server/user-pwd", L"");
  }
}

// Sends nothing by itself. It takes the page back to the state before the request, with the number
// unlocked and the old code gone, so that the user can correct the number and ask for a code
// again.
void ActivationDialog::OnResend() {
  Log(L"Resend");
  ShowInfo(signin::kInfoNone);
  if (activationServer_->IsShown()) activationServer_->Enable();
  SetIndicator(kCodeRequestThrobber, kEmpty);
  mobile_->Enable();
  code_->ChangeValue(wxEmptyString);
  code_->DiscardEdits();
  ShowRequestState();
  // The link has done its part once the page is back in the request state, so it hides;
  // ShowCodeState brings it back with the next code.
  if (resendLink_->IsShown()) {
    resendLink_->Hide();
  } else {
    resendLink_->Enable();
    resendLink_->Show();
  }
  RefocusFields();
  Relayout();
}

void ActivationDialog::OnResetPassword() {
  Log(L"ResetPassword");
  // The stored address is the one the failed login used, since Login stores it before sending the
  // request that leads to this link.
  const std::wstring address = services_.settings->GetString(L"/server/address", std::wstring());
  if (!wxLaunchDefaultBrowser(address + L"/forgot-pwd")) {
    BLOG_WARNING(s_channel) << L"Cannot open the password reset page";
  }
  // Hidden whether or not the browser could be started; another failed login can bring it back.
  resetLink_->Hide();
  Relayout();
}

void ActivationDialog::OnHelp() {
  Log(L"Help");
  wxCommandEvent help(wxEVT_MENU, kCommandHelp);
  help.SetEventObject(this);
  // Posted and not processed at once, so the link's click handler has returned before the help
  // command runs.
  wxPostEvent(this, help);
}

// A modal dialog has to end through EndModal for ShowModal to return. Any other only keeps its
// result as the return code and hides. Neither way destroys the window, which is left to its
// owner.
void ActivationDialog::Finish(int result) {
  if (IsModal()) {
    EndModal(result);
  } else {
    SetReturnCode(result);
    Hide();
  }
}

}  // namespace gui
