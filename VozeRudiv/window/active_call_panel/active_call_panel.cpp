/*
 * Shows one local call and turns clicks, menu choices and the view's commands into operations on
 * it. The state that the methods share is shown_: Show replaces it, moves the subscriptions to the
 * new call, switches between the call's rows and the idle text, and tells listeners whether help
 * is available. The call manager's signals decide which call that is, and changes of the call or
 * its contact lead to UpdateCallInfo, which reads everything afresh. The operations look at shown_
 * when they run, so they act on the call shown at that moment and do nothing without one.
 */
#include "window/active_call_panel/active_call_panel.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/call_row/call_list_item.h"
#include "engine/call/call_by_address.h"
#include "engine/call/icall_manager.h"
#include "engine/call/ilocal_call_manager.h"
#include "ui/base/style_colour.h"
#include "ui/base/translate.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/link_button.h"
#include "ui/controls/static_text.h"
#include "ui/lists/list_window.h"
#include "window/frame/abstract_view.h"

namespace gui {

namespace {

using State = mdl::ILocalCallChannel::State;

// The call's state in words: read, never a stop of the keyboard.
class StateText : public StaticText {
 public:
  explicit StateText(wxWindow* parent) : StaticText(parent, wxID_ANY, wxEmptyString) { SetCanFocus(false); }
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
};

constexpr int kKeypadId = 6351;
// The constructor ties the hangup handler to the button by this id, so both must use the same one;
// the hold button works alike.
constexpr int kHangupId = 7199;
constexpr int kHoldId = 7299;

// Only this one answer counts as leave to hold; every other result greys out the hold button and
// menu entry.
bool CanHold(mdl::ILocalCallChannel& call) { return call.CanHold() == mdl::ICallControl::OperationPending; }
bool CanResume(const mdl::ILocalCallChannel& call) { return call.IsOnLocalHold(); }
// A call in transfer counts as held too, so the menu offers it "Resume". Whether that can be
// chosen is a separate question, answered by CanResume.
bool IsHeld(const mdl::ILocalCallChannel& call) {
  return call.GetState() == State::StateOnHold || call.GetState() == State::StateTransferring;
}

}  // namespace

ActiveCallPanel::ActiveCallPanel(AbstractView* view, wxWindow* parent, wxSizer* sizer, int flags, Services services)
    : AbstractPanel(parent, sizer, wxVERTICAL, flags), services_(services) {
  SetName("ActiveCallPanel");
  // The keyboard's stops are the call's links; while no call is shown the
  // panel is passed by (it took the keyboard itself, with nothing to show
  // for it, and Tab never left it).
  m_container.DisableSelfFocus();
  SetBackgroundColour(GetStyleColour(L"activecallpanel-background", *wxWHITE));
  auto* first = new wxBoxSizer(wxHORIZONTAL);
  firstRow_ = first;
  titleText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "TitleText");
  wxFont large = titleText_->GetFont();
  large.SetPointSize(large.GetPointSize() + 2);
  // Bold() returns a new font and leaves `large` as it is, so the status text below gets the same
  // size in normal weight.
  titleText_->SetFont(large.Bold());
  first->Add(titleText_, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  statusText_ = new StateText(this);
  statusText_->SetName("StatusText");
  statusText_->SetFont(large);
  first->Add(statusText_, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  first->AddStretchSpacer(1);
  // Adds a link at the end of the first row, so the order of the calls below is the order on
  // screen. A null tip leaves the link without a tool tip.
  const auto link = [this, first](const char* label, const char* tip, const char* name) {
    auto* l = new LinkButton(this, Tr(label));
    l->SetName(name);
    if (tip != nullptr) l->SetToolTip(Tr(tip));
    first->Add(l, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 3);
    return l;
  };
  answerLink_ = link("Answer", "Answer Call", "AnswerLink");
  hangupLink_ = link("Hangup", "Hang up Call", "HangupLink");
  optionsLink_ = link("Call Options", nullptr, "CallOptionsLink");
  GetBoxSizer()->Add(first, 0, wxEXPAND);
  infoText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "InfoText");
  GetBoxSizer()->Add(infoText_, 0, wxEXPAND | wxLEFT | wxBOTTOM, 5);
  diversionText_ =
      new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "DiversionText");
  GetBoxSizer()->Add(diversionText_, 0, wxEXPAND | wxLEFT | wxBOTTOM, 5);
  // The place of the call says what it is while no call is shown (an empty
  // white box told the agent nothing).
  idleText_ = new wxStaticText(this, wxID_ANY, Tr("No call"), wxDefaultPosition, wxDefaultSize, 0, "IdleText");
  idleText_->SetForegroundColour(wxColour(110, 110, 110));
  GetBoxSizer()->Add(idleText_, 0, wxALL, 5);

  // The row's buttons repeat the links; the bar has no room for them.
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttonRow_ = buttons;
  const auto button = [this, buttons](int id, const std::wstring& stem, const char* tip, const char* name) {
    auto* b = new wxBitmapButtonEx(this, id, ScreenPicture(*this, stem + L"_n.png"), wxDefaultPosition,
                                   wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, name);
    b->SetBitmapName(stem);
    b->SetToolTip(Tr(tip));
    b->SetBackgroundColour(GetBackgroundColour());
    buttons->Add(b, 0, wxALL, 5);
    return b;
  };
  keypadButton_ = button(kKeypadId, L"dialpad", "Open Keypad", "KeypadButton");
  buttons->AddStretchSpacer(1);
  holdButton_ = button(kHoldId, L"pause", "Hold Call", "HoldButton");
  hangupButton_ = button(kHangupId, L"hangup", "Hang up Call", "HangupButton");
  GetBoxSizer()->Add(buttons, 0, wxEXPAND);
  // A button's click travels up to its parent, so the panel can handle it here; the id keeps the
  // other buttons' clicks out of this handler.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup";
    Hangup();
  }, kHangupId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hold";
    ToggleHold();
  }, kHoldId);
  connections_.emplace_back(answerLink_->ConnectClicked([this] { Answer(); }));
  connections_.emplace_back(hangupLink_->ConnectClicked([this] { Hangup(); }));
  connections_.emplace_back(optionsLink_->ConnectGetMenuContents([this] { return GetCallOptionsMenu(); }));
  connections_.emplace_back(optionsLink_->ConnectMenuItemSelected(
      [this](int index, const std::wstring& text) { OnCallOptionsMenu(index, text); }));
  // The buttons are hidden but still exist: UpdateCallInfo goes on setting the hold and hangup
  // buttons' state and needs the pointers to be valid.
  GetBoxSizer()->Show(buttonRow_, false, true);
  // Starts from the idle look, so the panel is in a known state before the first call is looked
  // for.
  ShowRows(false);

  // Picks up a call that was there before the panel. All the widgets must exist by now, as Show
  // fills them. It also raises the help signal before anyone can have connected, so whoever
  // connects later has to ask HasHelpAddress for the first value.
  Show(FindCallToShow());
  if (services_.localCalls != nullptr) {
    addedConnection_ = services_.localCalls->ConnectOnChannelAdded([this](const auto& call) { OnCallAdded(call); });
    removedConnection_ =
        services_.localCalls->ConnectOnChannelRemoved([this](const auto& call) { OnCallRemoved(call); });
  }
  if (view != nullptr) {
    connections_.emplace_back(
        view->ConnectOnMenuCallOperation([this](const MenuCallOperation& operation) { OnMenuCallHandling(operation); }));
  }
}

ActiveCallPanel::~ActiveCallPanel() {
  // The slots capture `this`. Cutting them here, before any member or base class goes, keeps a
  // late signal from reaching a half-destroyed panel.
  addedConnection_.reset();
  removedConnection_.reset();
  stateConnection_.reset();
  contactConnection_.reset();
  connections_.clear();
}

void ActiveCallPanel::ShowRows(bool shown) {
  // Read before the rows change, to tell a real switch from a repeat: one call following another
  // leaves the links shown, and the Tab order need not be built again. IsShown is the link's own
  // flag, whether or not the panel's window is visible.
  const bool was = answerLink_->IsShown();
  GetBoxSizer()->Show(firstRow_, shown, true);
  infoText_->Show(shown);
  diversionText_->Show(shown);
  idleText_->Show(!shown);
  // The links came or went: the panel became a stop of the Tab round, or
  // ceased to be one.
  if (shown != was) RenewTabOrderAround(*this);
}

mdl::ILocalCallChannel::Ptr ActiveCallPanel::FindCallToShow() const {
  if (services_.localCalls == nullptr) return {};
  if (auto dialing = services_.localCalls->GetCallingChannel()) return dialing;
  // With several calls ringing, the first in the manager's order is taken. A held call and a
  // ringing one together give the ringing one, as the active call is asked for last.
  const auto ringing = services_.localCalls->GetRingingChannels();
  if (!ringing.empty()) return ringing.front();
  return services_.localCalls->GetActiveChannel();
}

void ActiveCallPanel::Show(const mdl::ILocalCallChannel::Ptr& call) {
  // The old subscriptions go before the new call comes in; otherwise a change of the call that
  // left would go on redrawing the panel.
  stateConnection_.reset();
  contactConnection_.reset();
  shown_ = call;
  if (!shown_) {
    ShowRows(false);
    help_(false);
    // Without a call this empties the information lines and lays the panel out again. The title
    // keeps its last text, hidden with its row.
    UpdateCallInfo();
    return;
  }
  stateConnection_ = shown_->ConnectOnStateChanged([this](auto) { UpdateCallInfo(); });
  // A call may have no contact; its title then stays empty and there is nothing to listen to.
  if (const auto contact = shown_->GetContact()) {
    contactConnection_ = contact->ConnectChanged([this] { UpdateCallInfo(); });
  }
  ShowRows(true);
  help_(HasHelpAddress());
  UpdateCallInfo();
}

void ActiveCallPanel::OnCallAdded(const mdl::ILocalCallChannel::Ptr& call) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call Added";
  // The newest call is the one the agent deals with, whatever the other's
  // state.
  Show(call);
}

void ActiveCallPanel::OnCallRemoved(const mdl::ILocalCallChannel::Ptr& call) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call Removed";
  // The end of a call that is not shown changes nothing here. The test for null is needed of its
  // own: with no call shown, a null call would equal shown_.
  if (!call || call != shown_) return;
  shown_.reset();
  // Asks the manager afresh, which relies on the removed call having left its lists before the
  // signal is raised; otherwise the panel could pick the same call again.
  Show(FindCallToShow());
}

bool ActiveCallPanel::HasHelpAddress() const { return !GetHelpAddress().empty(); }

std::wstring ActiveCallPanel::GetHelpAddress() const { return shown_ ? mdl::SupportAddressOf(*shown_) : std::wstring(); }

void ActiveCallPanel::UpdateCallInfo() {
  // Holds back painting until the method returns, so the cleared labels and the half-filled rows
  // are not seen as flicker.
  wxWindowUpdateLocker freeze(this);
  infoText_->SetLabel(wxEmptyString);
  diversionText_->SetLabel(wxEmptyString);
  if (shown_) {
    mdl::ILocalCallChannel& call = *shown_;
    const auto contact = call.GetContact();
    const std::wstring name = contact ? contact->GetDisplayName() : std::wstring();
    const std::wstring number = contact ? contact->GetNumberOrAddress() : std::wstring();
    // "Carol" with "200" reads "Carol (200)", a name equal to its number reads once, and a contact
    // without a name shows the number alone.
    std::wstring title = name.empty() ? number : name;
    if (!name.empty() && !number.empty() && number != name) title += L" (" + number + L")";
    // SetLabelText shows an ampersand as it is, where SetLabel would take it for a keyboard
    // mnemonic; names can contain one.
    titleText_->SetLabelText(title);
    UpdateStatusColours();
    statusText_->SetLabel(CallListItem::TranslateStatusText(call.GetStateText()));
    // The control keeps its best size once computed; dropping it makes the Layout below measure
    // the new text.
    statusText_->InvalidateBestSize();
    // One button serves both ways: on local hold it becomes the resume button, otherwise it is the
    // hold button, enabled as far as the call can be held.
    if (CanResume(call)) {
      holdButton_->SetBitmapName(L"play");
      holdButton_->SetToolTip(Tr("Resume Call"));
      holdButton_->Enable(true);
    } else {
      holdButton_->SetBitmapName(L"pause");
      holdButton_->SetToolTip(Tr("Hold Call"));
      holdButton_->Enable(CanHold(call));
    }
    const std::wstring information = call.GetCallInformation();
    if (!information.empty()) infoText_->SetLabel(Tr("Call information: ") + information);
    answerLink_->Enable(call.CanAnswer());
    hangupLink_->Enable(call.CanHangup());
    hangupButton_->Enable(call.CanHangup());
  }
  Layout();
  // The rows shown change the room the panel needs, so the parent has to share out its space again
  // as well.
  if (GetParent() != nullptr) GetParent()->Layout();
  Refresh();
}

void ActiveCallPanel::UpdateStatusColours() {
  if (!shown_) return;
  const State state = shown_->GetState();
  // An ending call keeps the colours it had.
  if (state == State::StateDisconnecting || state == State::StateTerminated) return;
  statusText_->SetForegroundColour(CallListItem::GetStateBackgroundColour(shown_));
  // Naming wxControl's version passes by any override in StaticText, so this line and the one
  // before it are not interchangeable.
  statusText_->wxControl::SetForegroundColour(CallListItem::GetStateTextColour(shown_));
}

std::vector<MenuContent> ActiveCallPanel::GetCallOptionsMenu() const {
  // OnCallOptionsMenu knows the entries by their position alone, so a change of order here needs
  // the same change there.
  std::vector<MenuContent> entries(3);
  entries[0].text = shown_ && shown_->IsRecording() ? Tr("Stop Record") : Tr("Start Record");
  // All three conditions must hold. A connected call with record state 2 gets a grey entry, and so
  // does one with state 0 and availability 2.
  entries[0].enabled = shown_ && shown_->GetState() == State::StateConnected &&
                       (shown_->GetRecordState() == 0 || shown_->GetRecordState() == 3) &&
                       shown_->GetRecordingAvailability() != 2;
  const bool held = shown_ && IsHeld(*shown_);
  entries[1].text = held ? Tr("Resume") : Tr("Hold");
  // The text and the permission use different tests: a call in transfer that is not on local hold
  // reads "Resume" and is grey.
  entries[1].enabled = shown_ && (held ? CanResume(*shown_) : CanHold(*shown_));
  entries[2].text = Tr("Park");
  entries[2].enabled = shown_ && shown_->GetParkState();
  return entries;
}

void ActiveCallPanel::OnCallOptionsMenu(int index, const std::wstring&) {
  if (index == 0) ToggleRecording();
  if (index == 1) ToggleHold();
  // The call may have changed while the menu was open, so parking is asked for again here; the
  // hold and recording paths make checks of their own.
  if (index == 2 && shown_ && shown_->GetParkState()) shown_->ParkClick();
}

void ActiveCallPanel::Answer() {
  if (shown_ && shown_->CanAnswer()) shown_->AnswerClickWithText(L"");
}

void ActiveCallPanel::Hangup() {
  if (shown_ && shown_->CanHangup()) shown_->HangupClick();
}

void ActiveCallPanel::ToggleHold() {
  if (!shown_) return;
  // A held call that cannot be resumed is left alone. It must not fall through to the hold branch,
  // which is why the two tests are nested.
  if (IsHeld(*shown_)) {
    if (CanResume(*shown_)) shown_->UnholdClick();
  } else if (CanHold(*shown_)) {
    shown_->HoldClick();
  }
}

void ActiveCallPanel::ToggleRecording() {
  if (!shown_ || shown_->GetRecordingAvailability() == 2) return;
  // Asks for the opposite of what the call reports now, so a call that is not recording is sent
  // true.
  shown_->RequestRecording(!shown_->IsRecording());
}

void ActiveCallPanel::StartTransfer(bool bypassDiversion) {
  if (!shown_ || !shown_->CanTransfer()) return;
  if (services_.callManager != nullptr) {
    // The options must be in place before TransferClick starts the transfer. Both are written each
    // time, so that a voicemail or bypass choice left from an earlier call does not carry over.
    mdl::NextCallOptions& options = services_.callManager->GetNextCallOptions();
    options.transferBypassDiversion = bypassDiversion;
    options.transferToVoicemail = false;
  }
  shown_->TransferClick();
}

void ActiveCallPanel::OnMenuCallHandling(const MenuCallOperation& operation) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Got menu call operation: " << static_cast<int>(operation);
  switch (operation) {
    case MenuCallOperation::Answer:
      Answer();
      break;
    case MenuCallOperation::Hangup:
      Hangup();
      break;
    case MenuCallOperation::HoldResume:
      ToggleHold();
      break;
    case MenuCallOperation::Record:
      ToggleRecording();
      break;
    case MenuCallOperation::StartTransfer:
      StartTransfer(false);
      break;
    case MenuCallOperation::StartTransferBypassDiversion:
      StartTransfer(true);
      break;
    // The view's signal carries commands for others as well. Parking, for one, ends here without
    // effect, although the options menu can park the call.
    default:
      break;
  }
}

}  // namespace gui
