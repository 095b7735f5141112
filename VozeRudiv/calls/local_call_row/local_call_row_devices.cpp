// The row of a call the server controls offers the user's other devices:
// where a ringing call is answered ("Answer call with: ") and where a
// running one goes ("Move this call to: ").
#include <algorithm>
#include <memory>
#include <stdexcept>

#include <boost/signals2/connection.hpp>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "engine/call/ialert_handler.h"
#include "engine/callcontrol/icall_control_manager.h"
#include "engine/contact/remote_id.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/cti/same_call.h"
#include "engine/mycalls/ihttp_call_channel.h"
#include "engine/recording/uca_recording_manager.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/shortening_choice.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

// Named, not anonymous: the row's sources are built as one unit.
namespace devicechoice {

using State = mdl::ILocalCallChannel::State;

std::wstring Translated(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

constexpr unsigned kMoveStartedNoticeMs = 5000;
constexpr wchar_t kCallControlDeviceKey[] = L"/advanced-call-options/device-info-device-id";

// The name the user gave the device ("Desk phone"); the server's type
// ("DESKPHONE") only for a device without one.
std::wstring DeviceLabel(const mdl::CTIDeviceInfo& device) {
  return device.deviceName.empty() ? device.deviceType : device.deviceName;
}

// Gives the choice the entries, keeping the one chosen when it is still
// offered (a refill on every report would otherwise undo the user's pick).
template <typename Entries>
void Refill(wxChoice& choice, Entries& shown, const Entries& wanted, const std::wstring& keepId) {
  if (shown == wanted) return;
  shown = wanted;
  choice.Clear();
  int keep = wanted.empty() ? wxNOT_FOUND : 0;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    choice.Append(wanted[i].label);
    if (!keepId.empty() && wanted[i].id == keepId) keep = static_cast<int>(i);
  }
  choice.SetSelection(keep);
}

}  // namespace devicechoice

namespace {

const wchar_t* FailureText(mdl::ICTICallChannel::FailedRequest request) {
  using Failed = mdl::ICTICallChannel::FailedRequest;
  switch (request) {
    case Failed::HangUp: return L"Hang-up failed";
    case Failed::Hold: return L"Hold failed";
    case Failed::Resume: return L"Resume failed";
    case Failed::Park: return L"Park failed";
    case Failed::Move: return L"Move failed";
  }
  return L"Request failed";
}

}  // namespace

boost::shared_ptr<mdl::ICTICallChannel> LocalCallListItem::CtiCall() const {
  return GetKind() == kMonitoredKind ? boost::dynamic_pointer_cast<mdl::ICTICallChannel>(channel_) : nullptr;
}

void LocalCallListItem::BuildDeviceChoices() {
  const auto cti = CtiCall();
  if (!cti) {
    if (ServerPlacedCall()) {
      BuildServerPlacedMoveTo();
    } else if (FollowsOwnCtiCall()) {
      BuildOwnCtiMoveTo();
    } else if (GetKind() != kMonitoredKind) {
      BuildAnswerPlaceMoveToPanel();
    }
    return;
  }
  moveStatusConnection_ =
      cti->ConnectOnMoveStatus([this](const auto&, const std::wstring& event) { OnCtiMoveEvent(event); });
  // The server refused the request or never answered it: the call goes on
  // as the server reports it, and the row says what did not happen.
  requestFailedConnection_ = cti->ConnectOnRequestFailed([this](mdl::ICTICallChannel::FailedRequest request) {
    const wchar_t* text = FailureText(request);
    BLOG_INFO(brisol::log_channel::gui) << L"CTI request failed: " << text;
    OnFeedbackChanged(FeedbackWarning, text);
  });
  const auto addLine = [this](wxBoxSizer*& sizer, const wxString& text) {
    sizer = new wxBoxSizer(wxHORIZONTAL);
    detailsSizer_->Add(sizer, 0, wxEXPAND | wxALL, 5);
    auto* label = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    sizer->Add(label, 0, wxLEFT | wxALIGN_CENTRE_VERTICAL, 5);
    ForwardClicks(label);
  };
  addLine(answerWithSizer_, devicechoice::Translated("Answer call with: "));
  answerWithChoice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                   wxDefaultValidator, "AnswerWithChoice");
  LetChoiceShorten(*answerWithChoice_);
  // A screen reader hears each choice by the label beside it, not by the
  // device it shows.
  SetAccessibleName(*answerWithChoice_, wxString(devicechoice::Translated("Answer call with: ")).Trim().BeforeLast(':'));
  answerWithSizer_->Add(answerWithChoice_, 1, wxLEFT | wxRIGHT, 5);
  answerWithChoice_->Bind(wxEVT_CHOICE, &LocalCallListItem::OnAnswerWithChoice, this);
  detailsSizer_->Show(answerWithSizer_, false, true);

  BuildMoveToLine();
}

void LocalCallListItem::BuildMoveToLine() {
  moveToSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(moveToSizer_, 0, wxEXPAND | wxALL, 5);
  auto* label = new wxStaticText(this, wxID_ANY, devicechoice::Translated("Move this call to: "), wxDefaultPosition,
                                 wxDefaultSize, 0, "staticText");
  moveToSizer_->Add(label, 0, wxLEFT | wxALIGN_CENTRE_VERTICAL, 5);
  ForwardClicks(label);
  moveToChoice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                               "MoveToChoice");
  LetChoiceShorten(*moveToChoice_);
  SetAccessibleName(*moveToChoice_, wxString(devicechoice::Translated("Move this call to: ")).Trim().BeforeLast(':'));
  moveToSizer_->Add(moveToChoice_, 1, wxLEFT | wxRIGHT, 5);
  moveToButton_ = new wxBitmapButtonEx(this, IdMoveTo, ScreenPicture(*this, L"move_to_n.png"), wxDefaultPosition,
                                       wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "MoveToButton");
  moveToButton_->SetBitmapName(L"move_to");
  SetButtonImages(moveToButton_, LoadBitmaps(L"move_to"));
  moveToButton_->SetToolTip(devicechoice::Translated("Move Call"));
  moveToSizer_->Add(moveToButton_, 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, 5);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnMoveToBtn, this, IdMoveTo);
  detailsSizer_->Show(moveToSizer_, false, true);
}

boost::shared_ptr<mdl::IHttpCallChannel> LocalCallListItem::ServerPlacedCall() const {
  return GetKind() == kMonitoredKind ? boost::dynamic_pointer_cast<mdl::IHttpCallChannel>(channel_) : nullptr;
}

// The older call control names no device by a name of the user's: the
// label says the kind of device and what tells it apart.
std::wstring LocalCallListItem::RegisteredDeviceLabel(const std::wstring& id, const std::wstring& type,
                                                      const std::wstring& subType) const {
  const auto* remote = GetCallRowServices().remoteSettings;
  const std::wstring text = remote ? remote->GetAnswerPlaceLabel(type) : type;
  if (type == mdl::callcontrol::kDeviceSoft) {
    return text + L" [" + wxTheApp->GetAppDisplayName().ToStdWstring() + L"]";
  }
  if (type == mdl::callcontrol::kDeviceDesktop) {
    if (!id.empty() && !subType.empty()) return text + L" [" + id + L", " + subType + L"]";
    if (!id.empty()) return text + L" [" + id + L"]";
    if (!subType.empty()) return text + L" [" + subType + L"]";
    return text;
  }
  if (type == mdl::callcontrol::kDeviceMobile || type == mdl::callcontrol::kDeviceFxs) return text + L" [" + id + L"]";
  if (type == mdl::callcontrol::kDeviceExternalPbx) {
    // A "tel:" address names the number; anything else adds nothing.
    const std::wstring scheme = L"tel:";
    if (id.compare(0, scheme.size(), scheme) == 0 && id.size() > scheme.size()) {
      const std::wstring number = id.substr(scheme.size(), id.find(L';') - scheme.size());
      if (!number.empty()) return text + L" [" + number + L"]";
    }
    return text;
  }
  return type + L", [" + id + L"]";
}

void LocalCallListItem::BuildServerPlacedMoveTo() {
  BuildMoveToLine();
  // The devices are read at sign-in; a later answer changes the choice.
  if (auto* control = GetCallRowServices().callControl) {
    moveStatusConnection_ = control->ConnectOnRegisteredDevicesChanged([this](const auto&) { UpdateGUI(); });
  }
}

void LocalCallListItem::UpdateServerPlacedMoveTo(mdl::IHttpCallChannel& call) {
  if (!moveToSizer_) return;
  const auto* control = GetCallRowServices().callControl;
  std::vector<DeviceEntry> wanted;
  // With a single device there is nowhere to move the call.
  if (control && control->GetRegisteredDevices().size() > 1) {
    const std::wstring current = call.GetSelectedDevice();
    for (const auto& device : control->GetRegisteredDevices()) {
      if (device.deviceType == current) continue;
      wanted.push_back({device.id, device.deviceType, RegisteredDeviceLabel(device.id, device.deviceType, device.subType),
                        device.subType});
    }
  }
  const int selected = moveToChoice_->GetSelection();
  const std::wstring chosen = selected >= 0 && static_cast<std::size_t>(selected) < moveToEntries_.size()
                                  ? moveToEntries_[selected].id
                                  : std::wstring();
  devicechoice::Refill(*moveToChoice_, moveToEntries_, wanted, chosen);
  ShowMoveToLine(call, !wanted.empty());
  // A conference the server runs may be moved, though not transferred.
  const bool movable = (call.CanTransfer() && !call.IsRecording()) || call.IsConference();
  if (!movable || appTransferActive_) moveToButton_->Disable();
}

void LocalCallListItem::MoveServerPlacedCall() {
  const auto call = ServerPlacedCall();
  const int selected = moveToChoice_ != nullptr ? moveToChoice_->GetSelection() : wxNOT_FOUND;
  if (!call || selected < 0 || static_cast<std::size_t>(selected) >= moveToEntries_.size()) return;
  const DeviceEntry& target = moveToEntries_[selected];
  BLOG_INFO(brisol::log_channel::gui) << L"Move the server's call " << call->GetCTICallId() << L" to " << target.type
                                      << L" " << target.id;
  if (target.type == mdl::callcontrol::kDeviceSoft) {
    // This client takes the call over from the device it is on.
    call->PickUp();
  } else {
    call->MoveCall({target.id, target.type, target.subType});
  }
}

// A call of this client under the older call control goes to one of the
// user's answer places by a blind transfer to the place's address. Under
// "ctiv5" the server's CTI call control moves calls instead.
bool LocalCallListItem::MovesToAnswerPlaces() const {
  const auto* remote = GetCallRowServices().remoteSettings;
  return GetKind() != kMonitoredKind && remote != nullptr && !remote->IsFeatureEnabled(mdl::feature::kCtiv5);
}

void LocalCallListItem::BuildAnswerPlaceMoveToPanel() {
  if (!MovesToAnswerPlaces()) return;
  const auto places = GetCallRowServices().remoteSettings->GetAnswerPlaces();
  // A single place is this client itself, or the one the call could not leave.
  if (places.size() <= 1) return;
  for (const auto& place : places) {
    // This client's own place is where the call already is.
    if (place.uri.empty() || place.type == mdl::callcontrol::kDeviceSoft) continue;
    moveToEntries_.push_back({place.uri, place.type, place.label, L""});
  }
  BuildMoveToLine();
  for (const auto& entry : moveToEntries_) moveToChoice_->Append(entry.label);
  if (!moveToEntries_.empty()) moveToChoice_->SetSelection(0);
}

void LocalCallListItem::UpdateAnswerPlaceMoveTo() {
  if (moveToSizer_ == nullptr || !channel_ || !MovesToAnswerPlaces()) return;
  ShowMoveToLine(*channel_, !moveToEntries_.empty());
}

void LocalCallListItem::MoveToAnswerPlace() {
  const auto* remote = GetCallRowServices().remoteSettings;
  if (remote == nullptr || moveToChoice_ == nullptr || !channel_) return;
  const std::wstring label = moveToChoice_->GetStringSelection().ToStdWstring();
  const auto places = remote->GetAnswerPlaces();
  const auto place = std::find_if(places.begin(), places.end(), [&label](const auto& p) { return p.label == label; });
  if (label.empty() || place == places.end()) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Move the call to the answer place " << place->label << L" at "
                                      << place->uri;
  try {
    // The place's address is a URI, not a name-address: its parameters
    // (";aptype=desktop") belong to the URI and must reach the Refer-To.
    resip::NameAddr target(resip::Uri(resip::Data(brisol::WideToUtf8(place->uri))));
    if (target.uri().scheme().empty()) throw std::invalid_argument("no scheme");
    const std::wstring name = remote->GetDisplayName();
    if (!name.empty()) target.displayName() = resip::Data(brisol::WideToUtf8(name));
    const mdl::RemoteId id(target, false);
    // Blind: no bypass of the diversion rules, not to voicemail; wait for
    // the final NOTIFY, holding (with music) first.
    if (channel_->TransferTo(id, false, false, true, true, false) != mdl::ICallControl::OperationNotPossible) return;
    BLOG_INFO(brisol::log_channel::gui) << L"The call cannot be moved now";
  } catch (const std::exception& e) {
    BLOG_INFO(brisol::log_channel::gui) << L"Not moving the call: the answer place's address " << place->uri
                                        << L" does not parse: " << e.what();
  }
  // The user pressed the button: the row says that nothing happened.
  OnFeedbackChanged(FeedbackWarning, devicechoice::Translated("Move failed"));
}

bool LocalCallListItem::FollowsOwnCtiCall() const {
  const auto services = GetCallRowServices();
  return GetKind() != kMonitoredKind && services.ctiCalls != nullptr && services.remoteSettings != nullptr &&
         services.remoteSettings->IsFeatureEnabled(mdl::feature::kCtiv5);
}

// The server names its CTI call in the call's signalling; the CTI call list
// holds the call while it runs here (it is not announced: it has this row).
boost::shared_ptr<mdl::ICTICallChannel> LocalCallListItem::FindOwnCtiCall() const {
  if (!channel_ || !FollowsOwnCtiCall()) return nullptr;
  const std::wstring id = channel_->GetSessionText();
  return id.empty() ? nullptr : GetCallRowServices().ctiCalls->GetCTICallChannel(id);
}

void LocalCallListItem::BuildOwnCtiMoveTo() {
  BuildMoveToLine();
  // The server may report the call after its row exists; a report also
  // changes the device list's use.
  ownCtiCallsConnection_ = std::make_unique<boost::signals2::scoped_connection>(
      GetCallRowServices().ctiCalls->ConnectOnCTICallsChanged([this] {
        if (ownCtiCall_ || !FindOwnCtiCall()) return;
        FollowOwnCtiCall();
        UpdateGUI();
      }));
}

void LocalCallListItem::FollowOwnCtiCall() {
  const auto call = FindOwnCtiCall();
  if (!call || call == ownCtiCall_) return;
  BLOG_INFO(brisol::log_channel::gui) << L"The call " << channel_->GetCallIdText() << L" is the server's CTI call "
                                      << call->GetCTICallId();
  ownCtiCall_ = call;
  ownCtiMoveConnection_ =
      call->ConnectOnMoveStatus([this](const auto&, const std::wstring& event) { OnCtiMoveEvent(event); });
  ownCtiFailedConnection_ = call->ConnectOnRequestFailed([this](mdl::ICTICallChannel::FailedRequest request) {
    if (request != mdl::ICTICallChannel::FailedRequest::Move) return;
    BLOG_INFO(brisol::log_channel::gui) << L"CTI request failed: " << FailureText(request);
    OnFeedbackChanged(FeedbackWarning, devicechoice::Translated("Move failed"));
  });
  if (ucRecording_) {
    // Connected first: attaching reads the call's record and tells it.
    ucUpdateConnection_ = ucRecording_->ConnectOnUpdated([this] { OnUCRecordingUpdate(); });
    ucFailureConnection_ = ucRecording_->ConnectOnFailure([this] { OnUCRecordingFailure(); });
    ucRecording_->AttachCTICall(call);
  }
}

// Shown as the other move lines are, by the state of the call here; only
// once the server knows the call (there is nothing to move through before).
void LocalCallListItem::UpdateOwnCtiMoveTo() {
  if (moveToSizer_ == nullptr || !channel_ || !FollowsOwnCtiCall()) return;
  // The call's answer may name the CTI call after the server reported it.
  if (!ownCtiCall_) FollowOwnCtiCall();
  std::wstring current = ownCtiCall_ ? ownCtiCall_->GetCurrentDeviceId() : std::wstring();
  if (current.empty() && GetCallRowServices().remoteSettings) {
    current = GetCallRowServices().remoteSettings->GetDeviceId();
  }
  const std::vector<DeviceEntry> wanted = ownCtiCall_ ? CtiMoveTargets(current) : std::vector<DeviceEntry>();
  const int selected = moveToChoice_->GetSelection();
  const std::wstring chosen = selected >= 0 && static_cast<std::size_t>(selected) < moveToEntries_.size()
                                  ? moveToEntries_[selected].id
                                  : std::wstring();
  devicechoice::Refill(*moveToChoice_, moveToEntries_, wanted, chosen);
  ShowMoveToLine(*channel_, !wanted.empty());
}

std::vector<LocalCallListItem::DeviceEntry> LocalCallListItem::CtiMoveTargets(
    const std::wstring& currentDeviceId) const {
  mdl::ICTIDeviceInfoManager* devices = GetCallRowServices().ctiDevices;
  const auto list = devices != nullptr ? devices->GetCTIDeviceInfoList() : mdl::ICTIDeviceInfoManager::DeviceList{};
  std::vector<DeviceEntry> wanted;
  if (list.size() < 2) return wanted;
  // The device the call is on is never offered.
  for (const auto& device : list) {
    if (device && device->deviceId != currentDeviceId) {
      wanted.push_back({device->deviceId, device->deviceType, devicechoice::DeviceLabel(*device), L""});
    }
  }
  return wanted;
}

void LocalCallListItem::UpdateDeviceChoices() {
  const auto call = CtiCall();
  if (!call || answerWithSizer_ == nullptr) return;
  UpdateAnswerWithChoice(*call);
  UpdateMoveToChoice(*call);
}

void LocalCallListItem::UpdateAnswerWithChoice(const mdl::ICTICallChannel& call) {
  mdl::ICTIDeviceInfoManager* devices = GetCallRowServices().ctiDevices;
  std::vector<DeviceEntry> wanted;
  for (const std::wstring& id : call.GetAnswerDeviceIds()) {
    mdl::CTIDeviceInfo device;
    if (devices != nullptr && devices->GetCTIDeviceInfoByDeviceId(id, device)) {
      wanted.push_back({id, device.deviceType, devicechoice::DeviceLabel(device), L""});
    } else if (devices == nullptr || devices->GetCTIDeviceInfoList().empty()) {
      // No device list yet: the server's id still answers the call.
      wanted.push_back({id, L"", id, L""});
    }
  }
  // The device the user picked, else the one chosen for call control, else
  // the first that is not this client (where the call rings).
  const auto offered = [&wanted](const std::wstring& id) {
    return !id.empty() && std::any_of(wanted.begin(), wanted.end(), [&id](const DeviceEntry& e) { return e.id == id; });
  };
  std::wstring keep = answerWithDevice_;
  if (!offered(keep)) {
    answerWithDevice_.clear();
    const auto* settings = GetCallRowServices().settings;
    keep = settings != nullptr ? settings->GetString(devicechoice::kCallControlDeviceKey, L"") : std::wstring();
  }
  if (!offered(keep)) {
    const auto other = std::find_if(wanted.begin(), wanted.end(), [devices](const DeviceEntry& e) {
      return devices != nullptr && devices->IsOtherDevice(e.id);
    });
    keep = other != wanted.end() ? other->id : std::wstring();
  }
  devicechoice::Refill(*answerWithChoice_, answerWithEntries_, wanted, keep);
  BLOG_DEBUG(brisol::log_channel::gui) << L"Number of answer device: " << wanted.size();
  const bool ringing = call.GetState() == devicechoice::State::StateRinging && call.IsIncoming();
  detailsSizer_->Show(answerWithSizer_, ringing && !wanted.empty() && IsExpanded(), true);
}

void LocalCallListItem::UpdateMoveToChoice(const mdl::ICTICallChannel& call) {
  const std::vector<DeviceEntry> wanted = CtiMoveTargets(call.GetCurrentDeviceId());
  const std::wstring chosen = moveToChoice_->GetSelection() >= 0 &&
                                      static_cast<std::size_t>(moveToChoice_->GetSelection()) < moveToEntries_.size()
                                  ? moveToEntries_[moveToChoice_->GetSelection()].id
                                  : std::wstring();
  devicechoice::Refill(*moveToChoice_, moveToEntries_, wanted, chosen);
  ShowMoveToLine(call, !wanted.empty());
  if (mdl::ListsAnotherDevice(GetCallRowServices().ctiDevices)) UpdateMoveHereNotice(call);
}

void LocalCallListItem::UpdateMoveHereNotice(const mdl::ICTICallChannel& call) {
  using S = devicechoice::State;
  const int state = call.GetState();
  // Only a call that runs there is spoken on: one that still rings there
  // is answered with "Answer call with: ", and an ended one has gone.
  const bool running = (state >= S::StateConnected && state <= S::StateResuming) ||
                       (state >= S::StateRemoteHold && state <= S::StateBlindTransferring);
  if (!call.IsOnOtherDevice() || !running) {
    moveHereConnection_.reset();
    if (liveAidMoveHereItem_) liveAidMoveHereItem_->Hide();
    return;
  }
  if (!liveAidMoveHereItem_) {
    liveAidMoveHereItem_ = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::StateType, 0);
  }
  const mdl::ICTIDeviceInfoManager* devices = GetCallRowServices().ctiDevices;
  const std::wstring name = devices != nullptr ? devices->GetDeviceDisplayName(call.GetCurrentDeviceId()) : L"";
  std::wstring text = devicechoice::Translated("You are currently speaking on another device");
  if (!name.empty()) {
    wxString format = wxGetTranslation("You are currently speaking on your %1%");
    format.Replace("%1%", name);
    text = format.ToStdWstring();
  }
  moveHereConnection_.reset();
  liveAidMoveHereItem_->ClearMembers();
  liveAidMoveHereItem_->AddMember(text);
  auto& moveHere = liveAidMoveHereItem_->AddMember(devicechoice::Translated("Move here"));
  moveHere.SetToolTip(devicechoice::Translated("Move call here"));
  moveHereConnection_ = moveHere.ConnectOnClicked([this] { MoveCallToVozerudiv(); });
  liveAidMoveHereItem_->Show();
}

void LocalCallListItem::MoveCallToVozerudiv() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Move to";
  const auto call = CtiCall();
  const mdl::ICTIDeviceInfoManager* devices = GetCallRowServices().ctiDevices;
  if (!call || devices == nullptr) return;
  // The device chosen for call control is this client's own.
  const mdl::CTIDeviceInfo selected = devices->GetSelectedDeviceInfo();
  if (selected.deviceId.empty()) {
    BLOG_INFO(brisol::log_channel::gui) << L"Not moving the call here: no device is chosen for call control";
    return;
  }
  call->MoveCall({selected.deviceId, selected.deviceType, L""});
}

// The line shows while the call runs, is not recorded and has somewhere to
// go; its button is disabled while the call is being transferred.
void LocalCallListItem::ShowMoveToLine(const mdl::ILocalCallChannel& call, bool offered) {
  using S = devicechoice::State;
  const int state = call.GetState();
  const bool running = (state >= S::StateConnected && state <= S::StateResuming) ||
                       (state >= S::StateRemoteHold && state <= S::StateBlindTransferring);
  const bool shown = offered && running && !call.IsRecording() && IsExpanded();
  detailsSizer_->Show(moveToSizer_, shown, true);
  moveToButton_->Enable(shown && state != S::StateTransferring && state != S::StateBlindTransferring);
}

std::wstring LocalCallListItem::GetAnswerDevice() const {
  const auto call = CtiCall();
  if (!call) return {};
  if (answerWithChoice_ != nullptr) {
    const int selected = answerWithChoice_->GetSelection();
    if (selected >= 0 && static_cast<std::size_t>(selected) < answerWithEntries_.size()) {
      return answerWithEntries_[selected].id;
    }
  }
  const auto ids = call->GetAnswerDeviceIds();
  return ids.empty() ? std::wstring() : ids.front();
}

void LocalCallListItem::OnAnswerWithChoice(wxCommandEvent&) {
  const int selected = answerWithChoice_->GetSelection();
  if (selected >= 0 && static_cast<std::size_t>(selected) < answerWithEntries_.size()) {
    answerWithDevice_ = answerWithEntries_[selected].id;
  }
}

void LocalCallListItem::OnCtiMoveEvent(const std::wstring& event) {
  // The server's words, exactly.
  if (event == L"MOVE_INITIATED") {
    auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
    notice->AddMember(devicechoice::Translated("Move call started"));
    mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::CustomLifetime,
                                     devicechoice::kMoveStartedNoticeMs);
  } else if (event == L"MOVE_FAILED") {
    auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
    notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
    notice->AddMember(devicechoice::Translated("Move call failed"));
    mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
    OnFeedbackChanged(FeedbackWarning, devicechoice::Translated("Move call failed"));
    if (const auto alerts = GetCallRowServices().alertHandler) {
      alerts->RequestUserAttention();
      alerts->PlayConnectErrorTone(false);
    }
  }
}

void LocalCallListItem::OnMoveToBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Move to";
  if (ServerPlacedCall()) {
    MoveServerPlacedCall();
    return;
  }
  if (MovesToAnswerPlaces()) {
    MoveToAnswerPlace();
    return;
  }
  const auto call = FollowsOwnCtiCall() ? ownCtiCall_ : CtiCall();
  const int selected = moveToChoice_ != nullptr ? moveToChoice_->GetSelection() : wxNOT_FOUND;
  if (!call || selected < 0 || static_cast<std::size_t>(selected) >= moveToEntries_.size()) {
    BLOG_INFO(brisol::log_channel::gui) << L"Not able to move the call with callid "
                                        << (call ? call->GetCTICallId() : channel_ ? channel_->GetSessionText() : L"")
                                        << L", as it is not available in cticallmanager.";
    return;
  }
  const DeviceEntry& target = moveToEntries_[selected];
  call->MoveCall({target.id, target.type, L""});
}

}  // namespace gui
