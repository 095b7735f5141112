/*
 * Keeps one list row in step with a remote call channel and lets the user pick that call up. The
 * constructor builds the controls, fills them from the channel and then subscribes to its signals;
 * after that an update either runs UpdateGUI, which reads the channel afresh, or asks the host to
 * take the row away, as the end of the call does. UpdateGUI also starts the camp-on check, which
 * colours the row at once or arms a one-shot timer to do it later. A button click goes to the
 * channel itself or through call control, whose answer comes back over a status connection. The
 * leaving flag keeps the removal request from being sent twice.
 */
#include "calls/remote_call_row/remote_call_list_item.h"

#include <cerrno>
#include <cwchar>
#include <optional>

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "calls/call_list/icall_list_host.h"
#include "calls/local_call_row/call_row_services.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/call/icall_manager.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/callcontrol/icti_call_control_manager.h"
#include "engine/contact/remote_id.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/style_colour.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/static_text.h"

namespace gui {

namespace {

// The sum gives 7351, which keeps the button's id apart from the menu entry's 6352; the two have
// separate handlers.
constexpr int kPickupButtonId = 6351 + 1000;

wxString Translated(const char* text) { return wxGetTranslation(text); }

// Looks up with find, so asking for a key does not add it to the map. A missing key and a key with
// an empty value look the same to the caller.
std::wstring Param(const mdl::IRemoteCallChannel::Params& params, const wchar_t* key) {
  const auto found = params.find(key);
  return found == params.end() ? std::wstring() : found->second;
}

// A whole decimal number of seconds, or nothing (a missing or garbled
// parameter leaves the row as it is).
std::optional<long> Seconds(const std::wstring& text) {
  if (text.empty()) return std::nullopt;
  // wcstol sets errno when the number overflows but does not clear it on success, so an older
  // error left here would make a good number look bad.
  errno = 0;
  wchar_t* end = nullptr;
  const long value = std::wcstol(text.c_str(), &end, 10);
  // The whole text has to be the number. "30" gives 30; "30s" stops before the end, " 30" starts
  // with a space that wcstol would skip, and "-3" is negative, so these three give nothing.
  if (errno != 0 || end != text.c_str() + text.size() || text.front() == L' ' || value < 0) return std::nullopt;
  return value;
}

wxColour Colour(const char* key) { return GetStyleColour(wxString(key).ToStdWstring(), *wxBLACK); }

}  // namespace

// What one side of the call shows. Caller and callee are both brought into this form, so ShowParty
// can treat them alike; the flag picks between the "Internal" and "External" texts.
struct RemoteCallListItem::Party {
  std::wstring name;
  std::wstring number;
  bool internal = false;
};

// The host may be null, in which case the row does not ask for its removal, but the channel is
// used unchecked and must be set. The order matters: BuildLayout creates the controls that
// UpdateGUI writes to, and the signals are connected after both, so a report finds a complete row.
RemoteCallListItem::RemoteCallListItem(ICallListHost* host, wxWindow* parent,
                                       const mdl::IRemoteCallChannel::Ptr& channel, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size, long style, const wxString& name)
    : CallListItem(host != nullptr ? host->GetListWindow() : nullptr, kRemoteKind, parent, wxVERTICAL, id, pos, size,
                   style, name),
      host_(host),
      channel_(channel) {
  BuildLayout();
  UpdateGUI();
  updatedConnection_ = channel_->ConnectOnUpdated([this] { OnUpdated(); });
  endedConnection_ = channel_->ConnectOnEnded([this] { OnEnded(); });
  mdl::IRemoteCallChannel::Params local;
  channel_->GetLocalTargetParams(local);
  ctiInitialCallId_ = Param(local, L"brisol-cti-initial-callid");
  Bind(wxEVT_CONTEXT_MENU, &RemoteCallListItem::OnContextMenu, this);
  Bind(wxEVT_MENU, &RemoteCallListItem::OnMenuPickupCall, this, kPickupMenuId);
  // Skip lets the event go on to the normal size and move handling; without it this handler would
  // swallow the event and the sizer would not lay the row out on a resize.
  const auto placed = [this](wxEvent& event) {
    event.Skip();
    LogPickupSpotLater();
  };
  Bind(wxEVT_SIZE, placed);
  Bind(wxEVT_MOVE, placed);
}

// Gathers a burst of size, move and update events into one check. The pending flag turns further
// requests away until the deferred call has run, and by then the layout has settled, so the
// position read is the final one.
void RemoteCallListItem::LogPickupSpotLater() {
  if (pickupSpotPending_) return;
  pickupSpotPending_ = true;
  CallAfter([this] {
    pickupSpotPending_ = false;
    std::wstring spot;
    if (pickupButton_->IsShownOnScreen() && pickupButton_->IsEnabled()) {
      const wxRect area = pickupButton_->GetScreenRect();
      // The point is the middle of the button: with a left edge at 100 and a width of 24 the x
      // logged is 112. A hidden or disabled button leaves the text empty, which stands for "no
      // pick-up".
      spot = L"Remote call row button \"PickupButton\" at " + std::to_wstring(area.x + area.width / 2) + L"," +
             std::to_wstring(area.y + area.height / 2) + L" (call " + channel_->GetCallId() + L")";
    }
    // The remembered text starts empty, so a row whose button has not been visible yet logs
    // nothing; a button that disappears later is logged once.
    if (spot == loggedPickupSpot_) return;
    loggedPickupSpot_ = spot;
    BLOG_DEBUG(brisol::log_channel::gui)
        << (spot.empty() ? L"Remote call row without pick-up: " + channel_->GetCallId() : spot);
  });
}

RemoteCallListItem::~RemoteCallListItem() {
  // A pending flash must not reach a row that is gone.
  attentionTimer_.reset();
  // The connected lambdas hold this row's address, so the connections are cut before the members
  // they use are destroyed.
  pickupStatusConnection_.reset();
  updatedConnection_.reset();
  endedConnection_.reset();
}

// wxWidgets does not hand mouse events from a child window up to its parent, so without this a
// click on a label would not reach the row. The labels go through here; the pick-up button does
// not, since its click has a handler of its own.
void RemoteCallListItem::Forward(wxWindow* child) {
  child->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  child->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { OnContextMenu(event); });
}

// Fills the caller's three pointers through references, so the same code builds both sides. The
// window names are joined from the side and the suffix: "Caller" and "Name" make "CallerName". The
// labels are children of the row, which destroys them; the pointers do not own them.
void RemoteCallListItem::BuildPartyColumn(wxBoxSizer* line, const char* name, wxStaticTextEx*& nameText,
                                          wxStaticTextEx*& number, wxStaticTextEx*& internal) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  line->Add(column, 1, wxEXPAND);
  const auto label = [&](const char* suffix, const char* colourKey) {
    auto* text = new wxStaticTextEx(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                    wxString(name) + suffix);
    text->SetForegroundColour(Colour(colourKey));
    column->Add(text, 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);
    Forward(text);
    return text;
  };
  nameText = label("Name", "remotecalllistitem-displayname");
  number = label("Number", "remotecalllistitem-number");
  internal = label("Internal", "remotecalllistitem-externalinternal");
}

// Runs once, from the constructor, and needs the sizer the base class has set. Caller, callee and
// state share the first line with equal proportions, the subject takes the second, and the failure
// text lies below them.
void RemoteCallListItem::BuildLayout() {
  auto* columns = new wxBoxSizer(wxVERTICAL);
  GetSizer()->Add(columns, 0, wxEXPAND);
  auto* first = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(first, 0, wxEXPAND);
  BuildPartyColumn(first, "Caller", callerName_, callerNumber_, callerInternal_);
  BuildPartyColumn(first, "Callee", calleeName_, calleeNumber_, calleeInternal_);

  auto* state = new wxBoxSizer(wxVERTICAL);
  first->Add(state, 1, wxEXPAND);
  stateLine_ = new wxBoxSizer(wxHORIZONTAL);
  state->Add(stateLine_, 0, wxEXPAND);
  stateText_ = new StaticText(this, wxID_ANY, wxEmptyString);
  stateText_->SetName("StateText");
  stateLine_->Add(stateText_, 0, wxLEFT | wxTOP, 5);
  Forward(stateText_);
  // The stretching spacer takes the free width, which pushes the button box to the right edge
  // whatever the length of the state text.
  stateLine_->AddStretchSpacer(1);
  // The button gets a sizer of its own so that UpdateGUI can show or hide it together with its
  // place in the line.
  buttonBox_ = new wxBoxSizer(wxHORIZONTAL);
  stateLine_->Add(buttonBox_, 0, wxRIGHT, 5);
  pickupButton_ = new wxBitmapButtonEx(this, kPickupButtonId, ScreenPicture(*this, L"pickup_small_n.png"),
                                       wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                                       "PickupButton");
  pickupButton_->SetBitmapName(L"pickup_small");
  pickupButton_->SetToolTip(Translated("Pick up the call"));
  buttonBox_->Add(pickupButton_, 0, wxLEFT | wxRIGHT | wxTOP, 5);
  pickupButton_->Bind(wxEVT_BUTTON, &RemoteCallListItem::OnPickupClicked, this);
  historyText_ = new wxStaticTextEx(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "HistoryText");
  historyText_->SetForegroundColour(Colour("remotecalllistitem-info"));
  state->Add(historyText_, 0, wxEXPAND | wxLEFT | wxBOTTOM, 5);
  Forward(historyText_);

  auto* second = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(second, 0, wxEXPAND);
  subjectText_ = new wxStaticTextEx(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "SubjectText");
  subjectText_->SetForegroundColour(Colour("remotecalllistitem-info"));
  second->Add(subjectText_, 1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);
  Forward(subjectText_);
  feedbackText_ = new wxStaticTextEx(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                     "FeedbackText");
  feedbackText_->SetForegroundColour(wxColour(255, 0, 0));
  columns->Add(feedbackText_, 0, wxEXPAND | wxLEFT | wxBOTTOM, 5);
  // Stays hidden until ShowPickupFailed needs it, so a row without a failure gives no height to
  // it.
  feedbackText_->Hide();
  Forward(feedbackText_);
  Layout();
}

// Reached when a request cannot be sent and when the server answers it with a failure. Dropping
// the status connection first means later reports, which may belong to another row's request, do
// not touch this one.
void RemoteCallListItem::ShowPickupFailed() {
  pickupStatusConnection_.reset();
  BLOG_INFO(brisol::log_channel::gui) << L"The call could not be picked up: " << channel_->GetCallId();
  feedbackText_->SetLabel(Translated("Pick-up failed"));
  feedbackText_->Show();
  Layout();
  // The extra line makes the row taller, so the parent has to place its children anew as well.
  if (GetParent() != nullptr) GetParent()->Layout();
}

// An empty name hides its label and gives the space back; the number and the internal or external
// mark stay shown even when the number is empty.
void RemoteCallListItem::ShowParty(const Party& party, wxStaticTextEx* nameText, wxStaticTextEx* number,
                                   wxStaticTextEx* internal) {
  nameText->SetLabel(party.name);
  nameText->Show(!party.name.empty());
  number->SetLabel(party.number);
  internal->SetLabel(party.internal ? Translated("Internal") : Translated("External"));
}

// Connecting, calling, ringing and holding count as busy. An established or held call falls to the
// default branch, so the button stays available beside it. Without a call manager nothing counts
// as busy.
bool RemoteCallListItem::LocalCallIsBusy() const {
  mdl::ILocalCallManager* calls = GetCallRowServices().localCallManager;
  if (calls == nullptr) return false;
  for (const auto& call : calls->GetChannels()) {
    if (!call) continue;
    switch (call->GetState()) {
      case mdl::ILocalCallChannel::StateConnecting:
      case mdl::ILocalCallChannel::StateCalling:
      case mdl::ILocalCallChannel::StateRinging:
      case mdl::ILocalCallChannel::StateHolding:
        return true;
      default:
        break;
    }
  }
  return false;
}

void RemoteCallListItem::UpdateGUI() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Update GUI";
  // An unknown identity leaves name and number empty, yet the internal flag is still taken over,
  // so the row keeps its "Internal" or "External" mark.
  const auto partyOf = [](bool known, const mdl::RemoteId& id, bool internal) {
    Party party;
    if (known) {
      party.name = id.GetDisplayName();
      party.number = id.GetNumberOrAddress();
    }
    party.internal = internal;
    return party;
  };
  mdl::RemoteId from;
  mdl::RemoteId to;
  const bool hasFrom = channel_->GetFromIdentity(from);
  const bool hasTo = channel_->GetToIdentity(to);
  Party caller = partyOf(hasFrom, from, channel_->IsFromInternal());
  const Party callee = partyOf(hasTo, to, channel_->IsToInternal());
  // A caller known only by number shows it once; the callee's name is the
  // one the user dialled, shown even when it is the number.
  if (caller.name == caller.number) caller.name.clear();

  unsigned dialogState = 0;
  // The state number counts only if the channel says it has one; the zero set above is not read as
  // a state.
  const bool ended = channel_->GetDialogState(dialogState) && dialogState == mdl::IRemoteCallChannel::Terminated;
  // The qualified call goes past StaticText's own version. CheckCampOn and FlashForAttention use
  // the unqualified one to hand the control the row's colour, so the two forms are not
  // interchangeable.
  stateText_->wxControl::SetForegroundColour(ended ? wxColour(255, 0, 0) : wxColour(63, 63, 61));
  stateText_->SetLabel(TranslateStatusText(channel_->GetStateText()));
  // wxWidgets caches a control's best size, so without this a longer state text could be laid out
  // in the width of the earlier one.
  stateText_->InvalidateBestSize();
  stateText_->Refresh();

  const bool canPickUp = channel_->CanPickUp();
  // A busy local call hides the button although the channel would allow the pick-up. The linked
  // window set further down follows the channel's answer alone.
  buttonBox_->Show(canPickUp && !LocalCallIsBusy());

  ShowParty(caller, callerName_, callerNumber_, callerInternal_);
  ShowParty(callee, calleeName_, calleeNumber_, calleeInternal_);

  mdl::IRemoteCallChannel::HistoryNote note;
  if (channel_->GetHistoryNote(note)) {
    wxString text;
    switch (note.kind) {
      case mdl::IRemoteCallChannel::HistoryNote::NoAnswer:
        text = Translated("No answer");
        break;
      case mdl::IRemoteCallChannel::HistoryNote::Diverted:
        text = Translated("Diverted") + Translated(" by");
        break;
      case mdl::IRemoteCallChannel::HistoryNote::PickedUp:
        text = Translated("Picked up") + Translated(" from");
        break;
      case mdl::IRemoteCallChannel::HistoryNote::Parked:
        text = Translated("Parked") + Translated(" by");
        break;
      default:
        break;
    }
    // With "Parked by", a name "Anna" and a number "42" the text is "Parked by Anna, 42"; with the
    // number alone it is "Parked by 42", as the comma is used only after a name.
    if (!note.partyName.empty()) text += L" " + note.partyName;
    if (!note.partyNumber.empty()) text += (note.partyName.empty() ? L" " : L", ") + note.partyNumber;
    historyText_->SetLabel(text);
  }
  mdl::IRemoteCallChannel::Params remote;
  channel_->GetRemoteTargetParams(remote);
  subjectText_->SetLabel(Param(remote, L"subject"));
  SetLinkedWindow(canPickUp ? pickupButton_ : nullptr);
  CheckCampOn();
  Layout();
  if (GetParent() != nullptr) GetParent()->Layout();
  LogPickupSpotLater();
}

// Compares how long the call has waited with how long it may wait, and leaves the row white with a
// timer running or colours it now. Each early return keeps the present colour and timer, so an
// update with missing figures does not undo an earlier decision.
void RemoteCallListItem::CheckCampOn() {
  if (!channel_->CanPickUp()) return;
  // The camp-on figures sit on the target of the side the call waits for.
  mdl::IRemoteCallChannel::Params params;
  channel_->GetLocalTargetParams(params);
  // The test is for the key, not its value: an empty duration on the local target still keeps the
  // remote one from being asked, and then gives no figure.
  if (params.count(L"x-camp-on-duration") == 0) channel_->GetRemoteTargetParams(params);
  const auto waited = Seconds(Param(params, L"x-camp-on-duration"));
  if (!waited) return;
  const CallRowServices services = GetCallRowServices();
  const std::wstring self = services.remoteSettings != nullptr ? services.remoteSettings->GetUserId(L"") : L"";
  // A missing attendant parameter also reads as empty, so without the check on the own id an
  // unknown user would match it and get the personal limit instead of the group's.
  const bool mine = !self.empty() && Param(params, L"x-attendant-user") == self;
  const auto allowed = Seconds(Param(params, mine ? L"x-camp-on-wait" : L"x-camp-on-wait-group"));
  if (!allowed) return;
  // With 60 seconds allowed and 20 waited the timer runs for 40000 ms. Equal figures leave no time
  // and take the other branch at once.
  if (*allowed > *waited) {
    flashing_ = false;
    SetNormalBackgroundColour(*wxWHITE);
    SetBackgroundColour(*wxWHITE);
    stateText_->SetForegroundColour(*wxWHITE);
    mdl::ITimerSource& timers = services.timers != nullptr ? *services.timers : mdl::GlibTimerSource();
    // Replaces a timer set by an earlier update, so the moment of attention follows the newest
    // figures.
    attentionTimer_ = timers.StartOneShot(static_cast<unsigned>((*allowed - *waited) * 1000), [this] {
      // Moving the timer into a local empties the member before the flash runs, while the timer
      // object lives on until its own callback has returned.
      auto running = std::move(attentionTimer_);
      FlashForAttention();
    });
    Refresh();
  } else {
    // The row is coloured right now, so a timer still pending from an earlier update has nothing
    // left to do.
    attentionTimer_.reset();
    FlashForAttention();
  }
}

// Nothing blinks here: the colour is set once and stays until CheckCampOn finds waiting time left
// and turns the row white again.
void RemoteCallListItem::FlashForAttention() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Flash For Attention";
  flashing_ = true;
  const wxColour attention = GetStyleColour(L"remotecalllistitem-attention-background", wxColour(255, 234, 234));
  SetNormalBackgroundColour(attention);
  SetBackgroundColour(attention);
  // The state's box is filled with the row's colour.
  stateText_->SetForegroundColour(attention);
  Refresh();
}

// Asked from the channel on each call rather than kept, so the answer follows changes of the call;
// empty when the parameter is absent.
std::wstring RemoteCallListItem::GetMediaService() const {
  mdl::IRemoteCallChannel::Params remote;
  channel_->GetRemoteTargetParams(remote);
  return Param(remote, L"brisol-media-service");
}

std::wstring RemoteCallListItem::GetQueuedTimestamp() const {
  mdl::IRemoteCallChannel::Params remote;
  channel_->GetRemoteTargetParams(remote);
  return Param(remote, L"brisol-queued-timestamp");
}

void RemoteCallListItem::DoSetExpanded(bool) {
  // The row has one form only.
  Layout();
  if (GetParent() != nullptr) GetParent()->Layout();
  Refresh();
}

void RemoteCallListItem::OnUpdated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Channel Updated. Call: " << channel_->GetCallId();
  if (channel_->IsOnOwnAnswerPlace() || channel_->IsLocalCall()) {
    // This device's own call: its local row stands for it.
    if (!leaving_ && host_ != nullptr) host_->RemoveCallRow(this);
    leaving_ = true;
    return;
  }
  UpdateGUI();
}

void RemoteCallListItem::OnEnded() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Channel Terminated. Call: " << channel_->GetCallId();
  // The row may stay a while after its call has ended, and must not turn to the attention colour
  // in that time.
  attentionTimer_.reset();
  if (!leaving_ && host_ != nullptr) host_->RemoveCallRow(this);
  leaving_ = true;
}

void RemoteCallListItem::OnPickupClicked(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Pickup. Call: " << channel_->GetCallId();
  // Asked again because the call may have changed between the last refresh and the click.
  if (!channel_->CanPickUp()) return;
  const CallRowServices services = GetCallRowServices();
  // Call control is used when the setting is on and calls are made with another device; if a
  // service is absent or either condition fails, the channel picks the call up itself.
  if (services.remoteSettings && services.remoteSettings->IsCtiv5Enabled() && services.callManager &&
      services.callManager->IsCallingWithOtherDevice()) {
    PickUpThroughCallControl();
    return;
  }
  BLOG_DEBUG(brisol::log_channel::gui) << L"Pickup the call";
  channel_->PickUp();
}

// Both tags, the device id and the call control manager are needed. If one is missing no request
// goes out and the row shows the failure, so the click does not pass without an answer.
void RemoteCallListItem::PickUpThroughCallControl() {
  const CallRowServices services = GetCallRowServices();
  const std::wstring device =
      services.settings ? services.settings->GetString(L"/advanced-call-options/device-info-device-id", L"") : L"";
  BLOG_DEBUG(brisol::log_channel::gui) << L"Pickup the call. Device id: " << device;
  std::wstring toTag, fromTag;
  channel_->GetPickupTags(toTag, fromTag);
  if (toTag.empty() || fromTag.empty() || device.empty() || !services.ctiCallControl) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"PickupRemoteCall is not called due to invalid input.";
    ShowPickupFailed();
    return;
  }
  feedbackText_->Hide();
  // The manager ends every request once (an answer, or its deadline); only
  // this row's own request is told here.
  pickupStatusConnection_ = services.ctiCallControl->ConnectOnResumeParkedCallStatusChanged(
      [this](mdl::callcontrol::RequestStatus status, const mdl::callcontrol::OperationResult& result) {
        if (status != mdl::callcontrol::RequestStatus::Completed) return;
        // Both 200 and 202 count as success and end the waiting; another code in a completed
        // report shows the failure text.
        if (result.httpCode == 200 || result.httpCode == 202) {
          pickupStatusConnection_.reset();
          return;
        }
        BLOG_INFO(brisol::log_channel::gui) << L"The server refused the pick-up: " << result.httpCode << L" "
                                            << result.description;
        ShowPickupFailed();
      });
  mdl::callcontrol::ICTICallControlManager::PickupCallExtension pickup;
  pickup.callId = channel_->GetCallId();
  pickup.toTag = toTag;
  pickup.fromTag = fromTag;
  pickup.earlyOnly = channel_->IsPickupEarlyOnly();
  // Settings are used here without a check because a non-empty device id can only have come from
  // them, and OnPickupClicked has tested the remote settings before coming here.
  services.ctiCallControl->PickupCall(services.settings->GetString(L"/server/address", L""),
                                      services.remoteSettings->GetDomain(L""), services.remoteSettings->GetUserId(L""),
                                      device,
                                      services.tickets ? services.tickets->GetTicket(mdl::TicketInternalCallControl) : L"",
                                      pickup);
}

// Builds a new menu each time and destroys the one before, so a returned pointer lasts until the
// next call or the end of the row. The entry's enabled state is the channel's answer at this
// moment.
wxMenu* RemoteCallListItem::MakeContextMenu() {
  contextMenu_ = std::make_unique<wxMenu>();
  contextMenu_->Append(kPickupMenuId, Translated("Pickup call"));
  contextMenu_->Enable(kPickupMenuId, channel_->CanPickUp());
  return contextMenu_.get();
}

void RemoteCallListItem::OnContextMenu(wxContextMenuEvent&) { PopupMenu(MakeContextMenu()); }

void RemoteCallListItem::OnMenuPickupCall(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Pickup from menu. Call: " << channel_->GetCallId();
  // The menu may have stood open while the call changed, so the entry's enabled state is not
  // relied on.
  if (channel_->CanPickUp()) channel_->PickUp();
}

}  // namespace gui
