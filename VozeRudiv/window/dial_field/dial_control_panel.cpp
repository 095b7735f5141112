#include "window/dial_field/dial_control_panel.h"

#include <algorithm>
#include <stdexcept>

#include <wx/button.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/translate.h"
#include "ui/controls/text_ctrl_ex.h"
#include "ui/tabs/tab_page.h"
#include "window/frame/abstract_view.h"
#include "window/frame/input_field_focus_helper.h"

namespace gui {

wxDEFINE_EVENT(EVT_START_SEARCH, wxCommandEvent);
wxDEFINE_EVENT(EVT_DIAL, wxCommandEvent);

namespace {

const wchar_t* const kSearchDelayKey = L"/general/contact-search-delay-millisecond";

}  // namespace

DialControlPanel::DialControlPanel(wxWindow* parent, DialControlServices services)
    : AbstractPanel(parent, nullptr, wxVERTICAL, wxBOTH), services_(std::move(services)) {
  hintText_ = Tr("Search contact or type number");
  CreateControls();
}

DialControlPanel::~DialControlPanel() {
  // A pending search never runs for a panel that is gone.
  searchTimer_.reset();
  focusHelperConnection_.reset();
  focusHelper_.reset();
  accountEventConnection_.reset();
}

void DialControlPanel::CreateControls() {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  GetBoxSizer()->Add(row, wxSizerFlags(0).Expand());
  textField_ = new TextCtrlEx(this, kTextFieldId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "dialText", hintText_);
  textField_->SetMaxLength(kMaxLength);
  // Never narrower or lower than its hint, which is all it says of what it
  // is for (at twice the usual text the smallest window cut it). GTK cuts
  // a hint two characters short of the width the toolkit reckons for it.
  const wxSize hint = textField_->GetTextExtent(hintText_);
  const wxSize least = textField_->GetSizeFromTextSize(hint.x + 2 * textField_->GetCharWidth());
  textField_->SetMinSize(wxSize(least.x, std::max(textField_->GetBestSize().y, hint.y + 2 * FromDIP(3))));
  row->Add(textField_, wxSizerFlags(1).Border(wxALL, 5).Center());
  if (services_.dialButton) {
    dialButton_ = new wxButton(this, kDialButtonId, Tr("Call"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "dialButton");
    row->Add(dialButton_, wxSizerFlags(0).Border(wxTOP | wxBOTTOM | wxRIGHT, 5).Center());
  }
  textField_->Disable();

  Bind(wxEVT_TEXT, &DialControlPanel::OnTextChanged, this, kTextFieldId);
  Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Dial(); }, kTextFieldId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Dial(); }, kDialButtonId);
  Bind(wxEVT_UPDATE_UI, &DialControlPanel::OnDialButtonUpdateUI, this, kDialButtonId);

  if (services_.searchText) {
    // A text event: the search of what another window left runs again.
    textField_->SetValue(services_.searchText());
    textField_->SetInsertionPointEnd();
  }
  GetBoxSizer()->Layout();
  Refresh();

  if (services_.account != nullptr) {
    OnNetworkManagerStateChange(services_.account->GetLastEvent());
    accountEventConnection_ = services_.account->ConnectOnEvent(
        [this](const mdl::UserAccountEventPtr& event) { OnNetworkManagerStateChange(event); });
  } else {
    OnNetworkManagerStateChange(mdl::UserAccountEventPtr());
  }
  if (textField_->IsEnabled()) {
    textField_->SetFocus();
  }
  if (services_.view != nullptr) {
    viewFocusConnection_ = services_.view->ConnectOnFocusDialField([this] { OnFocusDialControl(); });
  }
  if (services_.localCalls != nullptr) {
    focusHelper_ = std::make_unique<InputFieldFocusHelper>(*services_.localCalls);
  }
}

std::wstring DialControlPanel::Text() const { return textField_->GetValue().ToStdWstring(); }

bool DialControlPanel::IsSignedIn() const { return services_.account != nullptr && services_.account->IsSignedIn(); }

TabPage* DialControlPanel::CurrentTabPage() const {
  return services_.currentTabPage ? services_.currentTabPage() : nullptr;
}

void DialControlPanel::SendTextEvent(wxEventType type, const std::wstring& text) {
  wxCommandEvent event(type, wxID_ANY);
  event.SetEventObject(this);
  event.SetString(text);
  // A command event: it goes on to the parents, up to the main window.
  GetEventHandler()->ProcessEvent(event);
}

void DialControlPanel::StartSearchTimer(unsigned delayMs) {
  mdl::ITimerSource& timers = services_.timers != nullptr ? *services_.timers : mdl::GlibTimerSource();
  // Replacing the pending search cancels it: one search per pause.
  searchTimer_ = timers.StartOneShot(delayMs, [this] { OnStartSearchTimer(); });
}

void DialControlPanel::OnTextChanged(wxCommandEvent&) {
  const std::wstring text = Text();
  BLOG_DEBUG(brisol::log_channel::gui) << L"DialControlPanel::OnTextChanged " << text;
  try {
    TabPage* page = CurrentTabPage();
    if (page == nullptr && services_.searchNow) {
      services_.searchNow(text);
    } else {
      const int delay = services_.settings != nullptr
                            ? services_.settings->GetInt(kSearchDelayKey, static_cast<int>(kDefaultSearchDelayMs))
                            : static_cast<int>(kDefaultSearchDelayMs);
      StartSearchTimer(delay > 0 ? static_cast<unsigned>(delay) : 0u);
    }
  } catch (const std::invalid_argument& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"DialControlPanel::OnTextChanged Exception: " << e.what();
  }
  TakeFocusKeepingCaret();
}

// GTK selects a whole entry that is given the focus: done at every keystroke,
// each key would replace the text typed before it.
void DialControlPanel::TakeFocusKeepingCaret() {
  if (!textField_->IsEnabled() || wxWindow::FindFocus() == textField_) {
    return;
  }
  textField_->SetFocus();
  textField_->SetInsertionPointEnd();
}

void DialControlPanel::OnStartSearchTimer() {
  // The timer that runs this may go: nothing of it is used after.
  searchTimer_.reset();
  const std::wstring text = Text();
  BLOG_DEBUG(brisol::log_channel::gui) << L"Trigger search: " << text;
  SendTextEvent(EVT_START_SEARCH, text);
  if (TabPage* page = CurrentTabPage()) {
    page->OnSearch(text);
  }
}

void DialControlPanel::Dial() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Dial";
  if (!IsSignedIn()) {
    return;
  }
  const std::wstring text = Text();
  // The search of this text runs now; a delayed one would only repeat it.
  searchTimer_.reset();
  SendTextEvent(EVT_START_SEARCH, text);
  SendTextEvent(EVT_DIAL, text);
  if (TabPage* page = CurrentTabPage()) {
    page->OnSearch(text);
    if (page->OnDialButton(text)) {
      ClearText();
    }
  }
}

bool DialControlPanel::CanDial() const {
  if (!IsSignedIn() || services_.localCalls == nullptr || !services_.localCalls->CanCreateOutgoingCall()) {
    return false;
  }
  const std::wstring text = Text();
  if (TabPage* page = CurrentTabPage()) return page->OnDialButtonUpdate(text);
  if (services_.dialable) return services_.dialable(text);
  return text.find_first_not_of(L" \t") != std::wstring::npos;
}

void DialControlPanel::OnDialButtonUpdateUI(wxUpdateUIEvent& event) { event.Enable(CanDial()); }

void DialControlPanel::OnNetworkManagerStateChange(const mdl::UserAccountEventPtr& event) {
  const bool signedIn = event && event->kind == mdl::UserAccountEvent::SignedIn;
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle network state changed. Signed In: " << (signedIn ? L"true" : L"false");
  if (signedIn) {
    textField_->Enable();
    StartSearchTimer(kSignedInSearchDelayMs);
    return;
  }
  textField_->Disable();
  // A lost registration or a reconnection keeps what the user is typing;
  // only the end of the session takes it away.
  if (event && event->kind == mdl::UserAccountEvent::SignedOut) {
    textField_->Clear();
  }
}

void DialControlPanel::OnFocusDialControl() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set focus from call connected";
  if (textField_->IsEnabled() && textField_->IsShownOnScreen()) {
    textField_->SetFocus();
  }
}

void DialControlPanel::EnableFocusFromCalls(bool enable) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Enable focus from call: " << (enable ? L"true" : L"false");
  if (!enable) {
    focusHelperConnection_.reset();
    return;
  }
  if (focusHelper_ && !focusHelperConnection_) {
    focusHelperConnection_ = focusHelper_->ConnectFocusRequest([this] { OnFocusDialControl(); });
  }
}

Signal<void()>::Connection DialControlPanel::ConnectOnTextKeyDown(const Signal<void()>::Slot& slot) {
  return textField_->ConnectDownKey(slot);
}

void DialControlPanel::ClearText() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Clear Text";
  if (textField_ != nullptr && !textField_->IsBeingDeleted()) {
    textField_->Clear();
  }
}

void DialControlPanel::SetText(const std::wstring& text) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set Text: " << text;
  if (textField_ != nullptr && !textField_->IsBeingDeleted()) {
    textField_->SetValue(text);
  }
}

void DialControlPanel::SetFocus() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set Focus";
  if (textField_ != nullptr && !textField_->IsBeingDeleted()) {
    textField_->SetFocus();
  }
}

}  // namespace gui
