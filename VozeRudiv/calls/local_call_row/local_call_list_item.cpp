#include "calls/local_call_row/local_call_list_item.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <tuple>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/format.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "calls/call_list/icall_list_host.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "brisolutils/timer_source.h"
#include "calls/services/failed_call.h"
#include "ui/dial_pad/dial_pad_view.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/bitmap_dropdown_button.h"
#include "ui/controls/bitmap_gauge.h"
#include "ui/controls/control_look.h"
#include "ui/controls/drag_data_objects.h"
#include "ui/controls/message_dialog.h"
#include "engine/call/call_again.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/ialert_handler.h"
#include "engine/call/icall_manager.h"
#include "engine/call/iintercom_channel.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/http_vcard_fetcher.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/icontact.h"
#include "engine/iapp_state_manager.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/recording/uca_recording_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/sms/isms_manager.h"
#include "ui/base/imain_view.h"
#include "engine/settings/isettings_manager.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/lists/list_window.h"
#include "calls/local_call_row/call_row_services.h"

namespace gui {

namespace {

// What a caller's name or address keeps of its width, in pixels at 96 DPI,
// when the row is too narrow for all of it.
constexpr int kShortestNameWidth = 40;

using State = mdl::ILocalCallChannel::State;

const wchar_t* const kTransferBypassKey = L"/configuration/transferDiversionBypass";
const wchar_t* const kShowTargetKey = L"/general/show-ext-target";

std::wstring Tr(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

// The account's ad-hoc conference; empty outside the program.
boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> AdHocConference() {
  mdl::ILocalCallManager* calls = GetCallRowServices().localCallManager;
  return calls ? calls->GetAdHocConfChannel() : nullptr;
}

// A translated text with one "%1%"; a catalogue entry with the wrong number
// of placeholders is logged and gives the text without the name.
std::wstring Format(const char* text, const std::wstring& argument) {
  const std::wstring pattern = Tr(text);
  try {
    return (boost::wformat(pattern) % argument).str();
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
    return pattern;
  }
}

// Why the transfer's target refused, in the user's words, with the code the
// server gave (a support call asks for it).
std::wstring TransferFailureReason(long code) {
  struct Reason {
    long code;
    const char* text;
  };
  static const Reason kReasons[] = {
      {403, "refused"},    {404, "not found"}, {408, "no answer"}, {480, "not available"}, {481, "call ended"},
      {486, "busy"},       {487, "cancelled"}, {600, "busy"},      {603, "declined"},      {604, "not found"},
  };
  for (const Reason& reason : kReasons) {
    if (reason.code == code) return Tr(reason.text) + L" (" + std::to_wstring(code) + L")";
  }
  return Format("error %1%", std::to_wstring(code));
}

// The picture for the row's screen (the @2x form on a high-DPI one).
const wxBitmap& Picture(const wxWindow& row, const std::wstring& name) { return ScreenPicture(row, name); }

std::wstring DisplayName(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  const auto contact = channel ? channel->GetContact() : nullptr;
  return contact ? contact->GetDisplayName() : std::wstring();
}

bool IsIntercom(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  return dynamic_cast<const mdl::IIntercomChannel*>(channel.get()) != nullptr;
}

// The hold toggle treats a call held for a transfer as held.
bool IsHeldState(int state) { return state == State::StateOnHold || state == State::StateTransferring; }

bool CanHold(mdl::ILocalCallChannel& channel) {
  return channel.CanHold() == mdl::ICallControl::OperationPending;
}

bool CanResume(const mdl::ILocalCallChannel& channel) { return channel.IsOnLocalHold(); }

// The transfer flags of the next transfer's target pick.
void SetTransferFlags(bool bypassDiversion, bool toVoicemail) {
  if (mdl::ICallManager* calls = GetCallRowServices().callManager) {
    mdl::NextCallOptions& options = calls->GetNextCallOptions();
    options.transferBypassDiversion = bypassDiversion;
    options.transferToVoicemail = toVoicemail;
  }
}

// The call waiting for its transfer target, if it is a call of this device.
boost::shared_ptr<mdl::ILocalCallChannel> TransferringCall() {
  mdl::IAppStateManager* states = GetCallRowServices().appStateManager;
  auto* call = states ? dynamic_cast<mdl::ILocalCallChannel*>(states->GetTransferChannel()) : nullptr;
  if (!call) return {};
  try {
    return call->shared_from_this();
  } catch (const boost::bad_weak_ptr&) {
    return {};
  }
}

}  // namespace

LocalCallListItem* LocalCallListItem::draggedRow_ = nullptr;

// Another row's call dropped here. The data names the call by id; the call
// is looked up again, so one that ended during the drag is not found.
class LocalCallListItem::DropTarget : public wxDropTarget {
 public:
  explicit DropTarget(LocalCallListItem* row) : row_(row) { SetDataObject(new TransferDataObject()); }

  wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult proposed) override {
    return draggedRow_ == row_ ? wxDragNone : (proposed == wxDragNone ? wxDragNone : wxDragMove);
  }
  bool OnDrop(wxCoord, wxCoord) override {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Drop";
    return draggedRow_ != row_;
  }
  wxDragResult OnData(wxCoord, wxCoord, wxDragResult proposed) override {
    if (!GetData()) return wxDragNone;
    const auto* data = dynamic_cast<const TransferDataObject*>(GetDataObject());
    if (!data || data->GetId().empty()) return wxDragNone;
    row_->TransferDroppedCall(data->GetId());
    return proposed;
  }

 private:
  LocalCallListItem* row_;
};

std::wstring FormatDuration(long hours, long minutes, long seconds) {
  const boost::posix_time::time_duration duration = boost::posix_time::hours(hours) +
                                                    boost::posix_time::minutes(minutes) +
                                                    boost::posix_time::seconds(seconds);
  const long total = duration.total_seconds();
  const long magnitude = total < 0 ? -total : total;
  return (boost::wformat(L"%1%%2$02d:%3$02d:%4$02d") % (total < 0 ? L"-" : L"") % (magnitude / 3600) %
          (magnitude / 60 % 60) % (magnitude % 60))
      .str();
}

LocalCallListItem::LocalCallListItem(ListWindow* list, wxWindow* parent,
                                     const boost::shared_ptr<mdl::ILocalCallChannel>& channel, bool monitored,
                                     wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                     const wxString& name)
    : CallListItem(list, monitored ? kMonitoredKind : kLocalKind, parent, wxVERTICAL, id, pos, size, style,
                   name + (channel ? wxString(channel->GetCallIdText()) : wxString())),
      channel_(channel),
      rowId_(brisol::Utf8ToWide(boost::uuids::to_string(boost::uuids::random_generator()()))),
      liveAidCallItem_(std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::ActivityType, 0)),
      liveAidStateItem_(std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::ActivityType, 0)),
      liveAidActionItem_(std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::StateType, 0)) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Created LocalCallListItem - id: " << rowId_;
  wxWindowUpdateLocker freeze(this);
  normalBackground_ = ControlLook().GetStyleColour(L"localcalllistitem-normal-background", wxColour(255, 255, 255));
  SetNormalBackgroundColour(normalBackground_);
  if (mdl::IAppStateManager* states = GetCallRowServices().appStateManager) {
    appTransferActive_ = states->GetTransferChannel() != nullptr;
  }
  IdentifyCaller();
  initialTargetName_ = TargetInfoPanel::PartyNameOf(GetInitialTargetUserId());
  targetLayout_ = GetCallRowServices().targetLayout;
  BuildHeader();
  BuildDetails();
  BuildDeviceChoices();
  // No spacer under the lines: the row ends 5 pixels below its last line
  // as it starts 5 above its first, collapsed or open (a spacer here stood
  // as an empty band under every row).
  GetSizer()->Show(detailsSizer_, false);
  UpdateLockImage(mdl::NotNegotiated);
  OnLevelsChanged(0);
  UpdateGUI();
  Layout();
  if (appTransferActive_) {
    OnAppStateTransferStart();
  } else {
    OnAppStateTransferFinished();
  }
  OnStateChanged(channel_);
  Connect();
  BindServerRecording();
  if (targetLayout_ && showTargetSetting_) {
    ExpandTargetContactDetails(true);
    UpdateGUI();
  }
  SetDropTarget(new DropTarget(this));
  Bind(wxEVT_LEFT_DOWN, &LocalCallListItem::OnLeftDown, this);
  Bind(wxEVT_MOTION, &LocalCallListItem::OnMouseMotion, this);
}

LocalCallListItem::~LocalCallListItem() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"LocalCallListItem  destroyed: " << rowId_;
  if (draggedRow_ == this) draggedRow_ = nullptr;
  // Connections end with their members; the notices leave the live aid
  // area with theirs.
}

boost::shared_ptr<mdl::ILocalCallChannel> LocalCallListItem::GetChannel() const { return channel_; }

bool LocalCallListItem::IsAdvancedTransferEnabled() const {
  const auto* settings = GetCallRowServices().settings;
  const bool bypass = settings && settings->GetBool(kTransferBypassKey, false);
  // The server's call control is not built: a monitored row never splits.
  return bypass && GetKind() != kMonitoredKind;
}

wxWindow* LocalCallListItem::GetTransferButton() const {
  return advancedTransferButton_ ? static_cast<wxWindow*>(advancedTransferButton_)
                                 : static_cast<wxWindow*>(transferButton_);
}

bool LocalCallListItem::IsFeedbackShown() const { return GetSizer()->IsShown(feedbackSizer_); }

LocalCallListItem::Bitmaps LocalCallListItem::LoadBitmaps(const std::wstring& stem) const {
  return {Picture(*this, stem + L"_n.png"), Picture(*this, stem + L"_p.png"), Picture(*this, stem + L"_d.png"),
          Picture(*this, stem + L"_o.png"), Picture(*this, stem + L"_f.png")};
}

void LocalCallListItem::SetButtonImages(wxBitmapButton* button, const Bitmaps& images) {
  button->SetBitmapLabel(images[0]);
  button->SetBitmapPressed(images[1]);
  button->SetBitmapDisabled(images[2]);
  button->SetBitmapCurrent(images[3]);
  button->SetBitmapFocus(images[4]);
}

void LocalCallListItem::ForwardClicks(wxWindow* child) {
  child->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  // A drag may start on any of the row's texts and pictures.
  child->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { OnLeftDown(event); });
  child->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { OnMouseMotion(event); });
}

wxWindow* LocalCallListItem::GetTransferToHereButton() const { return transferToHereButton_; }

void LocalCallListItem::BuildHeader() {
  headerSizer_ = new wxBoxSizer(wxHORIZONTAL);
  GetSizer()->Add(headerSizer_, 0, wxEXPAND);
  topLeftSizer_ = new wxBoxSizer(wxHORIZONTAL);
  headerSizer_->Add(topLeftSizer_, 1, wxEXPAND);
  // The name gives way (ends in "...") rather than push the state badge
  // past the row's edge when the text is large or the name long: the
  // badge's state and time are what the user must read.
  callerText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_END, "staticText");
  callerText_->SetFont(callerText_->GetFont().Bold());
  callerText_->SetMinSize(wxSize(FromDIP(kShortestNameWidth), -1));
  topLeftSizer_->Add(callerText_, 1, wxALL, 5);
  ForwardClicks(callerText_);

  topRightSizer_ = new wxBoxSizer(wxHORIZONTAL);
  headerSizer_->Add(topRightSizer_, 0);
  headerSizer_->AddSpacer(20);
  intercomImage_ = new wxStaticBitmap(this, wxID_ANY, Picture(*this, L"intercom.png"), wxDefaultPosition, wxDefaultSize,
                                      0, "staticBitmap");
  topRightSizer_->Add(intercomImage_, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  ForwardClicks(intercomImage_);
  intercomImage_->Hide();
  durationText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  topRightSizer_->Add(durationText_, 1, wxTOP | wxALIGN_CENTRE_VERTICAL, 5);
  ForwardClicks(durationText_);

  transferToHereSizer_ = new wxBoxSizer(wxHORIZONTAL);
  topRightSizer_->Add(transferToHereSizer_, 0, wxALIGN_CENTRE_VERTICAL);
  transferToHereButton_ =
      new wxBitmapButtonEx(this, IdTransferToHere, Picture(*this, L"transfer_small_n.png"), wxDefaultPosition,
                           wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "TransferButon");
  transferToHereButton_->SetBitmapPressed(Picture(*this, L"transfer_small_p.png"));
  transferToHereButton_->SetBitmapFocus(Picture(*this, L"transfer_small_f.png"));
  transferToHereButton_->SetBitmapCurrent(Picture(*this, L"transfer_small_o.png"));
  transferToHereButton_->SetToolTip(_("Transfer to here"));
  transferToHereSizer_->Add(transferToHereButton_, 0, wxALL, 5);
  topRightSizer_->Show(transferToHereSizer_, false);

  feedbackSizer_ = new wxBoxSizer(wxHORIZONTAL);
  GetSizer()->Add(feedbackSizer_, 0, wxEXPAND);
  feedbackIcon_ = new wxStaticBitmap(this, wxID_ANY, Picture(*this, L"liveaid_exclamation.png"), wxDefaultPosition,
                                     wxDefaultSize, 0, "staticBitmap");
  feedbackSizer_->Add(feedbackIcon_, 0, wxALL, 5);
  feedbackText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  feedbackSizer_->Add(feedbackText_, 1, wxALL, 6);
  ForwardClicks(feedbackIcon_);
  ForwardClicks(feedbackText_);
  GetSizer()->Show(feedbackSizer_, false);
}

void LocalCallListItem::BuildDetails() {
  detailsSizer_ = new wxBoxSizer(wxVERTICAL);
  GetSizer()->Add(detailsSizer_, 1, wxEXPAND);

  const wxColour grey = ControlLook().GetStyleColour(L"localcalllistitem-remoteaddress", wxColour(100, 100, 100));
  addressRowSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(addressRowSizer_, 0, wxEXPAND);
  addressLeftSizer_ = new wxBoxSizer(wxHORIZONTAL);
  addressRowSizer_->Add(addressLeftSizer_, 1, wxEXPAND);
  remoteAddressText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxST_ELLIPSIZE_END, "staticTextEx");
  remoteAddressText_->SetMinSize(wxSize(FromDIP(kShortestNameWidth), -1));
  remoteAddressText_->SetForegroundColour(grey);
  addressLeftSizer_->Add(remoteAddressText_, 1, wxLEFT | wxRIGHT | wxEXPAND, 6);
  ForwardClicks(remoteAddressText_);
  auto* addressRight = new wxBoxSizer(wxHORIZONTAL);
  addressRowSizer_->Add(addressRight, 0);
  // Right-aligned and never wrapped: the recording word beside the address.
  remoteAddressRightText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                             wxALIGN_RIGHT | wxST_NO_AUTORESIZE, "staticText");
  remoteAddressRightText_->SetForegroundColour(grey);
  addressRight->Add(remoteAddressRightText_, 0, wxALL | wxEXPAND, 5);
  ForwardClicks(remoteAddressRightText_);
  addressRight->AddSpacer(20);

  metaInfoText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticTextEx");
  metaInfoText_->SetForegroundColour(
      ControlLook().GetStyleColour(L"localcalllistitem-metainfo", wxColour(100, 100, 100)));
  detailsSizer_->Add(metaInfoText_, 0, wxALL | wxEXPAND, 6);
  ForwardClicks(metaInfoText_);
  metaInfoText_->Hide();
  BuildInfoMessageLine();
  BuildContactDetails();
  BuildTargetDetails();
  callInfoText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticTextEx");
  callInfoText_->SetForegroundColour(
      ControlLook().GetStyleColour(L"localcalllistitem-callinfo", wxColour(100, 100, 100)));
  detailsSizer_->Add(callInfoText_, 0, wxALL | wxEXPAND, 6);
  ForwardClicks(callInfoText_);
  callInfoText_->Hide();

  recordBitmaps_ = LoadBitmaps(L"record");
  stopBitmaps_ = LoadBitmaps(L"stop");
  holdBitmaps_ = LoadBitmaps(L"pause");
  resumeBitmaps_ = LoadBitmaps(L"play");
  silenceBitmaps_ = LoadBitmaps(L"mute_ring");
  unsilenceBitmaps_ = LoadBitmaps(L"unmute_ring");
  BuildServerRecording();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(buttons, 0, wxEXPAND);
  BuildButtons(buttons);

  BuildCampOnLine();

  // The indicator column sits at the right end of the button row.
  auto* column = new wxBoxSizer(wxVERTICAL);
  buttons->Add(column, 1, wxALIGN_BOTTOM, 5);
  auto* right = new wxBoxSizer(wxHORIZONTAL);
  column->Add(right, 0, wxALIGN_RIGHT, 5);
  indicatorSizer_ = new wxBoxSizer(wxHORIZONTAL);
  right->Add(indicatorSizer_, 0, wxALL, 5);
  placeholderImage_ = new wxStaticBitmap(this, wxID_ANY, Picture(*this, L"empty_20x20.png"), wxDefaultPosition,
                                         wxDefaultSize, 0, "staticBitmap");
  lockImage_ = new wxStaticBitmap(this, wxID_ANY, Picture(*this, L"empty_20x20.png"), wxDefaultPosition, wxDefaultSize,
                                  0, "staticBitmap");
  levelGauge_ = new wxBitmapGauge(this, wxID_ANY, 18, Picture(*this, L"antenna_layer2.png"),
                                  Picture(*this, L"antenna_layer1.png"), wxDefaultPosition, wxDefaultSize,
                                  wxBORDER_NONE, "bitmapGauge");
  indicatorSizer_->Add(placeholderImage_);
  indicatorSizer_->AddSpacer(2);
  indicatorSizer_->Add(lockImage_);
  indicatorSizer_->AddSpacer(2);
  // The server reports no media of its calls: no quality to show (kept out
  // of the sizer, which shows its items again when the row expands).
  if (GetKind() == kMonitoredKind) {
    levelGauge_->Hide();
  } else {
    indicatorSizer_->Add(levelGauge_);
  }
  ForwardClicks(placeholderImage_);
  ForwardClicks(lockImage_);
  ForwardClicks(levelGauge_);
}

wxBitmapButtonEx* LocalCallListItem::AddButton(wxBoxSizer* row, int id, const std::wstring& stem,
                                               const wxString& toolTip, const wxString& name, bool withDefaultImages) {
  auto* button = new wxBitmapButtonEx(this, id, Picture(*this, stem + L"_n.png"), wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_NONE, wxDefaultValidator, name);
  button->SetBitmapName(stem);
  if (withDefaultImages) {
    button->SetBitmapNormal(Picture(*this, stem + L"_default_n.png"));
    button->SetBitmapHover(Picture(*this, stem + L"_default_o.png"));
    button->SetBitmapPressed(Picture(*this, stem + L"_default_p.png"));
  }
  if (!toolTip.empty()) button->SetToolTip(toolTip);
  row->Add(button, 0, wxTOP | wxBOTTOM | wxLEFT, 5);
  return button;
}

// Between the button groups. The row must fit the calls tab at the main
// window's narrowest (400): its buttons and the indicators at its right end
// take about 330 pixels with these gaps, and the indicator column, which
// stretches, keeps its distance from the last group on a wider row.
constexpr int kGroupGap = 8;

void LocalCallListItem::BuildButtons(wxBoxSizer* row) {
  recordButton_ = AddButton(row, IdRecord, L"record", _("Start Record"), "RecordButton", false);
  dialPadButton_ = AddButton(row, IdDialPad, L"dialpad", _("Keypad"), "DialPadButton", false);
  silenceButton_ = new wxBitmapButtonEx(this, IdSilence, silenceBitmaps_[0], wxDefaultPosition, wxDefaultSize,
                                        wxBORDER_NONE, wxDefaultValidator, "SilenceRingerButton");
  row->Add(silenceButton_, 0, wxTOP | wxBOTTOM | wxLEFT, 5);
  ShowMuteRingerButton();
  launchButton_ = AddButton(row, IdLaunch, L"launch", _("Launch application"), "LaunchApplicationButton", false);
  row->AddSpacer(kGroupGap);

  if (IsAdvancedTransferEnabled()) {
    MenuContent bypass;
    bypass.text = Tr("Bypass Diversion Rules");
    bypass.tag = 1;
    advancedTransferButton_ = new wxBitmapDropdownButton(
        this, IdTransfer, Picture(*this, L"transfer_advanced_n.png"), Picture(*this, L"dropdown_n.png"), {bypass},
        wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "AdvancedTransferButton");
    for (auto [set, suffix] : {std::pair{&wxBitmapDropdownButton::SetBitmapsDisabled, L"_d.png"},
                               std::pair{&wxBitmapDropdownButton::SetBitmapsPressed, L"_p.png"},
                               std::pair{&wxBitmapDropdownButton::SetBitmapsHover, L"_o.png"},
                               std::pair{&wxBitmapDropdownButton::SetBitmapsFocus, L"_f.png"}}) {
      (advancedTransferButton_->*set)(Picture(*this, std::wstring(L"transfer_advanced") + suffix),
                                      Picture(*this, std::wstring(L"dropdown") + suffix));
    }
    advancedTransferButton_->SetTopToolTip(_("Activate Transfer"));
    advancedTransferButton_->SetDropdownToolTip(_("Transfer Options"));
    row->Add(advancedTransferButton_, 0, wxTOP | wxBOTTOM | wxLEFT, 5);
    advancedTransferButton_->Bind(wxEVT_BITMAP_DROPDOWN_MENU, &LocalCallListItem::OnTransferMenuClicked, this);
  } else {
    transferButton_ = AddButton(row, IdTransfer, L"transfer", _("Activate Transfer"), "TransferButton", false);
  }
  conferenceButton_ = AddButton(row, IdConference, L"plus", _("Add Call to Meet"), "AddToConferenceButton", false);
  if (advancedTransferButton_) row->GetItem(conferenceButton_)->SetFlag(wxTOP | wxBOTTOM);
  parkButton_ = AddButton(row, IdPark, L"park", _("Park Call"), "ParkButton", false);
  row->AddSpacer(kGroupGap);
  answerButton_ = AddButton(row, IdAnswer, L"phone", _("Answer Call"), "AnswerButton", true);
  holdButton_ = AddButton(row, IdHold, L"pause", _("Hold Call"), "HoldButton", false);
  hangupButton_ = AddButton(row, IdHangup, L"hangup", _("Hang up Call"), "HangupButton", true);
  // The server's recording of the call: shown while it offers the action,
  // on their own line (with them the row would not fit the narrowest
  // window).
  const std::array<std::tuple<int, const wchar_t*, const char*, const char*>, 4> uc = {{
      {IdUcDiscard, L"recdiscard", "Discard the recording", "UCDiscardButton"},
      {IdUcSave, L"recstart", "Save the recording", "UCSaveButton"},
      {IdUcResume, L"recresume", "Resume the recording", "UCResumeButton"},
      {IdUcPause, L"recpause", "Pause the recording", "UCPauseButton"},
  }};
  for (std::size_t i = 0; i < uc.size(); ++i) {
    const auto& [id, stem, tip, name] = uc[i];
    ucButtons_[i] = AddButton(ucButtonsSizer_, id, stem, wxGetTranslation(tip), name, false);
    ucButtons_[i]->Disable();
    ucButtons_[i]->Hide();
  }

  Bind(wxEVT_BUTTON, &LocalCallListItem::OnAnswerBtn, this, IdAnswer);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnHangupBtn, this, IdHangup);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnHoldBtn, this, IdHold);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnSilenceBtn, this, IdSilence);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnTransferBtn, this, IdTransfer);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnTransferToBtn, this, IdTransferToHere);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnRecordBtn, this, IdRecord);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnDialPadBtn, this, IdDialPad);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnConferenceBtn, this, IdConference);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnParkBtn, this, IdPark);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnLaunchApplicationBtn, this, IdLaunch);
  Bind(wxEVT_MENU, &LocalCallListItem::OnLaunchApplicationMenu, this, kFirstLaunchEntry, kLastLaunchEntry);
  Bind(wxEVT_BUTTON, &LocalCallListItem::OnUCRecordingActionBtn, this, IdUcSave, IdUcPause);
  for (int menuId : {IdAnswer, IdHangup, IdHold, IdConference}) {
    Bind(wxEVT_MENU, &LocalCallListItem::OnMenuClicked, this, menuId);
  }
  Bind(wxEVT_CONTEXT_MENU, &LocalCallListItem::OnContextMenu, this);
}

void LocalCallListItem::Connect() {
  mdl::ILocalCallChannel* channel = channel_.get();
  if (!channel) return;
  stateChangedConnection_ = channel->ConnectOnStateChanged([this](auto c) { OnStateChanged(c); });
  terminatedConnection_ = channel->ConnectOnTerminated([this](mdl::ICallControl&, int, int) { OnTerminated(); });
  levelsChangedConnection_ =
      channel->ConnectOnLevelsChanged([this](auto, int, int, int quality) { OnLevelsChanged(quality); });
  durationChangedConnection_ =
      channel->ConnectOnDurationChanged([this](auto c, const auto& elapsed) { OnDurationChanged(c, elapsed); });
  if (const auto contact = channel->GetContact()) {
    contactChangedConnection_ = contact->ConnectChanged([this] {
      BLOG_DEBUG(brisol::log_channel::eventhandler)
          << L"Handle Contact updated for call " << (channel_ ? channel_->GetCallIdText() : std::wstring());
      UpdateGUI();
    });
  }
  encryptionConnection_ =
      channel->ConnectOnEncryptionChanged([this](auto c, const auto& level) { OnEncryptionChanged(c, level); });
  recordingRequestConnection_ = channel->ConnectOnRecordingRequestCompleted(
      [this](auto c, bool enable, bool success, long code) { OnRecordingRequestCompleted(c, enable, success, code); });
  channelUpdatedConnection_ = channel->ConnectOnChannelUpdated([this](auto) { UpdateGUI(); });
  micLevelConnection_ = channel->ConnectOnMicLevelTooLow([this](auto c, bool low) { OnMicLevelTooLow(c, low); });
  holdRemindConnection_ = channel->ConnectOnHoldReminder([this](auto c) { OnHoldRemindTimer(c); });
  incompatibleMediaConnection_ =
      channel->ConnectOnIncompatibleMedia([this](auto c, const auto& text) { OnIncompatibleMediaError(c, text); });
  transferCompletedConnection_ = channel->ConnectOnTransferCompleted(
      [this](auto c, long code, const std::wstring& to) { OnTransferCompleted(c, code, to); });
  const CallRowServices services = GetCallRowServices();
  if (services.appStateManager) {
    appTransferStartConnection_ = services.appStateManager->ConnectOnTransferStart([this] { OnAppStateTransferStart(); });
    appTransferFinishedConnection_ =
        services.appStateManager->ConnectOnTransferFinished([this] { OnAppStateTransferFinished(); });
  }
  OnTargetSettingChanged();
  if (services.settings) {
    targetSettingConnection_ = services.settings->ConnectOnChanged(kShowTargetKey, [this] { OnTargetSettingChanged(); });
  }
  if (services.queues) {
    queuesConnection_ = services.queues->ConnectOnQueuesChanged([this] { UpdateGUI(); });
  }
  if (services.sms) smsRunningConnection_ = services.sms->ConnectOnRunningChanged([this](bool) { UpdateGUI(); });
  if (const auto conference = AdHocConference()) {
    adHocConfStateConnection_ = conference->ConnectOnStateChanged([this](auto) {
      BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle AdHoc Conf State Changed";
      UpdateGUI();
    });
  }
}

// --- state handling ---

void LocalCallListItem::OnStateChanged(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  if (!channel) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call State changed: Call: " << channel->GetId()
                                                << L" / State: " << static_cast<int>(channel->GetState());
  callState_ = channel->GetState();
  transferResultText_.clear();
  const std::wstring name = CallerName();
  const auto connectSlot = [this](std::size_t slot, mdl::ILiveAidItemMember& member, const wchar_t* toolTip,
                                  void (LocalCallListItem::*action)()) {
    member.SetToolTip(toolTip);
    liveAidConnections_[slot] = member.ConnectOnClicked([this, action] { (this->*action)(); });
  };
  if (IsIntercom(channel)) {
    const int origin = dynamic_cast<const mdl::IIntercomChannel&>(*channel).GetOrigin();
    liveAidStateItem_->ClearMembers();
    bool shown = true;
    switch (callState_) {
      case State::StateConnecting:
      case State::StateCalling:
        liveAidStateItem_->AddMember(Format("Intercoming to %1%...", name));
        break;
      case State::StateRinging:
        liveAidStateItem_->AddMember(Format("%1% is connecting. ", name));
        break;
      case State::StateConnected:
      case State::StateRemoteHold:
        if (origin == 1) {
          liveAidStateItem_->AddMember(Format("%1% is connected to your intercom. ", name));
        } else {
          liveAidStateItem_->AddMember(Format("%1% is talking in your intercom. ", name));
          liveAidStateItem_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
          connectSlot(0, liveAidStateItem_->AddMember(Tr("Hang up")), Tr("Hang up the intercom call").c_str(),
                      &LocalCallListItem::HandleMenuHangup);
        }
        break;
      case State::StateOnHold:
        liveAidStateItem_->AddMember(Format("%1% is on hold in your intercom. ", name));
        liveAidStateItem_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
        connectSlot(2, liveAidStateItem_->AddMember(Tr("Resume")), Tr("Resume the intercom call").c_str(),
                    &LocalCallListItem::HandleMenuHoldResume);
        break;
      default:
        shown = false;
    }
    if (shown) {
      liveAidStateItem_->Show();
    } else {
      liveAidStateItem_->Hide();
    }
    liveAidCallItem_->Hide();
    UpdateGUI();
    return;
  }

  switch (callState_) {
    case State::StateConnecting:
    case State::StateCalling:
      liveAidStateItem_->ClearMembers();
      liveAidStateItem_->AddMember(Format("Calling %1%...", name));
      connectSlot(0, liveAidStateItem_->AddMember(Tr("Cancel")), Tr("Cancel call").c_str(),
                  &LocalCallListItem::HandleMenuHangup);
      liveAidStateItem_->Show();
      liveAidCallItem_->Hide();
      break;
    case State::StateRinging:
      ShowRingingNotice();
      liveAidCallItem_->Hide();
      break;
    case State::StateFailed:
      HandleFailure();
      break;
    case State::StateTransferring:
      OnFeedbackChanged(FeedbackNone, L"");
      liveAidStateItem_->ClearMembers();
      liveAidStateItem_->AddMember(Format("Transfer of %1% started. ", name));
      connectSlot(3, liveAidStateItem_->AddMember(Tr("Cancel")), Tr("Cancel call transfer").c_str(),
                  &LocalCallListItem::TransferCancelClick);
      liveAidCallItem_->ClearMembers();
      liveAidCallItem_->AddMember(Tr("Please pick a Contact or an active Call and press the "));
      liveAidCallItem_->AddButton(ControlLook().IsBrandingDark() ? L"liveaid_transfer_light.png"
                                                                 : L"liveaid_transfer_dark.png",
                                  L"")
          .SetToolTip(Tr("The symbol to press"));
      liveAidCallItem_->AddMember(Tr(" symbol. "));
      liveAidStateItem_->Show();
      liveAidCallItem_->Show();
      break;
    case State::StateBlindTransferring:
      break;
    case State::StateConnected:
      OnFeedbackChanged(FeedbackNone, L"");
      [[fallthrough]];
    default:
      liveAidStateItem_->Hide();
      liveAidCallItem_->Hide();
  }
  ShowHoldNotice();
  UpdateGUI();
}

void LocalCallListItem::ShowRingingNotice() {
  const auto contact = channel_->GetContact();
  std::wstring caller = CallerName();
  if (caller.empty() && contact) caller = contact->GetNumberOrAddress();
  liveAidStateItem_->ClearMembers();
  liveAidStateItem_->AddMember(Format("%1% is calling. ", caller));
  const auto connect = [this](std::size_t slot, mdl::ILiveAidItemMember& member, const std::wstring& toolTip,
                              void (LocalCallListItem::*action)()) {
    member.SetToolTip(toolTip);
    liveAidConnections_[slot] = member.ConnectOnClicked([this, action] { (this->*action)(); });
  };
  if (channel_->CanAnswer()) {
    connect(0, liveAidStateItem_->AddMember(Tr("Answer")), Tr("Answer call"), &LocalCallListItem::HandleMenuAnswer);
  }
  connect(1, liveAidStateItem_->AddMember(Tr("Decline")), Tr("Decline call"), &LocalCallListItem::HandleMenuHangup);
  liveAidStateItem_->Show();
}

std::wstring LocalCallListItem::CallerName() const {
  // The address books' name for a caller who brought none of its own.
  if (localContactMatch_ && !localContactMatch_->displayName.empty()) return localContactMatch_->displayName;
  return DisplayName(channel_);
}

void LocalCallListItem::ShowHoldNotice() {
  if (channel_ && channel_->IsOnLocalHold()) {
    liveAidActionItem_->ClearMembers();
    liveAidActionItem_->AddMember(Format("%1% on hold", CallerName()));
    auto& resume = liveAidActionItem_->AddMember(Tr("Resume"));
    resume.SetToolTip(Tr("Resume call"));
    liveAidConnections_[2] = resume.ConnectOnClicked([this] { HandleMenuHoldResume(); });
    // Shown again inside the hold, the notice keeps its place: its row only
    // takes the rebuilt members (whose Resume is the one that answers).
    liveAidActionItem_->Show();
  } else {
    liveAidActionItem_->SetIcon(mdl::LiveAidItem::NoIcon);
    liveAidActionItem_->Hide();
  }
}

void LocalCallListItem::HandleFailure() {
  const mdl::FailedCall failed(channel_);
  if (!failed.HasResponse()) return;
  stateInfoText_ = failed.GetTitle();
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->AddMember(failed.GetMessage());
  if (GetKind() != kMonitoredKind) {
    failed.PlayTone(GetCallRowServices().alertHandler.get());
    const int code = failed.GetStatusCode();
    const std::wstring& warning = failed.GetWarningCode();
    if (code == 407 || (code == 403 && (warning == L"701" || warning == L"702"))) {
      auto& again = notice->AddMember(Tr("Log in again"));
      again.SetToolTip(Tr("Please try logging in again"));
      // The notice outlives the row: its action holds nothing of the row.
      again.ConnectOnClicked([] { LocalCallListItem::PostLogInAgainCommand(); });
      wxWindow* owner = GetCallRowServices().mainWindow;
      auto* dialog = new MessageDialog(owner ? owner : wxGetTopLevelParent(this), _("Unauthorized to call"),
                                       _("The call failed because you are unauthorized to make calls.\nThis may be "
                                         "due to licence restrictions or changed credentials.\nWould you like to "
                                         "log in again now?"),
                                       wxYES | wxNO, "wxART_INFORMATION");
      dialog->okSignal.connect([] { LocalCallListItem::PostLogInAgainCommand(); });
    } else {
      auto& retry = notice->AddMember(Tr("Retry"));
      retry.SetToolTip(Tr("Dial the number again"));
      // The channel, not the row: the notice outlives the row.
      retry.ConnectOnClicked([call = channel_] {
        mdl::ILocalCallManager* calls = GetCallRowServices().localCallManager;
        try {
          if (call && calls) mdl::CallAgain(*calls, *call);
        } catch (const std::exception& e) {
          BLOG_DEBUG(brisol::log_channel::gui) << "No address to dial again: " << e.what();
        }
      });
    }
  }
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  if (!failed.GetDetails().empty()) notice->SetMoreInfoUrl(failed.GetDetails());
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
}

void LocalCallListItem::PostLogInAgainCommand() {
  wxWindow* main = GetCallRowServices().mainWindow;
  if (!main) return;
  wxCommandEvent command(wxEVT_MENU, kLogInAgainCommand);
  command.SetEventObject(main);
  wxPostEvent(main, command);
}

std::wstring LocalCallListItem::GetStatusText() {
  std::wstring result;
  if (!transferResultText_.empty()) {
    result = transferResultText_;
  } else if (!stateInfoText_.empty()) {
    result = stateInfoText_;
  } else if (channel_) {
    result = channel_->GetStateText();
    const int record = channel_->GetRecordState();
    remoteAddressRightText_->SetLabel(record == 3   ? _("Recording")
                                      : record == 2 ? _("Record Starting")
                                      : record != 0 ? _("Recording Stopping")
                                                    : wxString());
    ShowAddressLine();
    detailsSizer_->Layout();
  }
  if (IsIntercom(channel_)) {
    intercomImage_->Show();
    if (result != L"Remote hold") result = L"Ongoing";
  } else {
    intercomImage_->Hide();
  }
  return result;
}

std::wstring LocalCallListItem::GetStateStatusText() {
  if (!channel_) return {};
  const int state = channel_->GetState();
  const bool shown = (state >= State::StateConnecting && state <= State::StateFailed) ||
                     (state >= State::StateDisconnecting && state <= State::StateDeclining) ||
                     state == State::StateTerminated;
  return shown ? GetStatusText() : std::wstring();
}

void LocalCallListItem::UpdateStatusColours() {
  if (!channel_) return;
  const int state = channel_->GetState();
  if (state == State::StateDisconnecting || state == State::StateTerminated) return;
  if (blinkPlain_) {
    durationText_->SetForegroundColour(GetForegroundColour());
    durationText_->SetBackgroundColour(normalBackground_);
    return;
  }
  durationText_->SetForegroundColour(GetStateTextColour(channel_));
  durationText_->SetBackgroundColour(GetStateBackgroundColour(channel_));
}

namespace {

// A screen reader reads the row as who and the call's state, without its
// running time (a name that changed every second would be read every
// second).
void NameCallRow(wxWindow& row, const wxString& caller, const std::wstring& status) {
  SetAccessibleName(row, status.empty() ? caller : caller + L", " + status);
}

}  // namespace

void LocalCallListItem::OnDurationChanged(const boost::shared_ptr<mdl::ILocalCallChannel>&,
                                          const boost::posix_time::time_duration& elapsed) {
  const std::wstring status = TranslateStatusText(GetStatusText()).ToStdWstring();
  if (!status.empty()) {
    NameCallRow(*this, callerText_->GetLabel(), status);
    UpdateStatusColours();
    durationText_->SetLabel(status + L" " +
                            FormatDuration(elapsed.hours(), elapsed.minutes(), elapsed.seconds()));
    durationText_->Refresh();
  }
  AdvanceRecordingTime(elapsed);
  headerSizer_->Layout();
  if (IsExpanded()) LogButtonSpotsLater();
}

// --- display ---

void LocalCallListItem::UpdateGUI() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Update GUI - id: " << rowId_;
  if (!channel_) return;
  wxWindowUpdateLocker freeze(this);
  mdl::ILocalCallChannel& call = *channel_;
  const auto contact = call.GetContact();

  const std::wstring name = contact ? contact->GetDisplayName() : std::wstring();
  const std::wstring number = contact ? contact->GetNumberOrAddress() : std::wstring();
  if (localContactMatch_ && !localContactMatch_->displayName.empty()) {
    callerText_->SetLabel(localContactMatch_->displayName);
    remoteAddressText_->SetLabel(brisol::IsValidEmailAddress(number) ? std::wstring() : number);
    addressLeftShown_ = !brisol::IsValidEmailAddress(number);
  } else if (name.empty()) {
    callerText_->SetLabel(number);
    addressLeftShown_ = false;
  } else {
    callerText_->SetLabel(name);
    // A party whose name is its number (a desk phone's "tone") reads once.
    const bool sameNumber = name == number || (contact && contact->GetRemoteId().IsAnonymous());
    // An e-mail form address is never shown in the address line.
    const bool email = brisol::IsValidEmailAddress(number);
    if (sameNumber || email) {
      remoteAddressText_->SetLabel(wxEmptyString);
      addressLeftShown_ = false;
    } else {
      remoteAddressText_->SetLabel(number);
      addressLeftShown_ = true;
    }
  }
  ShowAddressLine();
  if (dialPadWindow_ != nullptr && dialPadWindow_->GetTitle() != callerText_->GetLabel()) {
    dialPadWindow_->SetTitle(callerText_->GetLabel());
  }

  if (contact && contact->IsRemoteIdAsserted()) {
    placeholderImage_->SetBitmap(Picture(*this, L"asserted_sign.png"));
    placeholderImage_->SetToolTip(_("The identity is asserted by the server"));
  } else {
    placeholderImage_->SetBitmap(Picture(*this, L"empty_20x20.png"));
    placeholderImage_->UnsetToolTip();
  }

  UpdateMetaInformation();
  UpdateCallInformation();
  UpdateContactDetails();
  // The target's details: their header while there is a target to show.
  const bool target = !GetInitialTargetUserId().empty() && targetLayout_ && showTargetSetting_;
  detailsSizer_->Show(targetDetailsHeaderSizer_, target && IsExpanded(), true);
  detailsSizer_->Show(targetDetailsSizer_, target && targetDetailsOpen_ && IsExpanded(), true);

  const std::wstring text = TranslateStatusText(GetStateStatusText()).ToStdWstring();
  if (!text.empty()) {
    NameCallRow(*this, callerText_->GetLabel(), text);
    if (durationText_->GetLabel().Find(text) == wxNOT_FOUND) {
      UpdateStatusColours();
      durationText_->SetLabel(text);
    }
  } else if (call.GetState() != State::StateIdle) {
    // A call under way says its new state (held, resumed, held by the far
    // end) at once, with its running time: waiting for the next tick left
    // the state before on the line for up to a second.
    OnDurationChanged(channel_, call.GetDuration());
  }
  SetBackgroundColour(normalBackground_);

  // A local call takes DTMF in every state.
  dialPadButton_->Enable(true);
  if (CanResume(call)) {
    SetButtonImages(holdButton_, resumeBitmaps_);
    holdButton_->SetToolTip(_("Resume Call"));
    holdButton_->Enable(true);
  } else {
    SetButtonImages(holdButton_, holdBitmaps_);
    holdButton_->SetToolTip(_("Hold Call"));
    holdButton_->Enable(CanHold(call));
  }
  parkButton_->Enable(call.GetParkState() && !call.IsAdHocConferenceCall());
  if (requeueButton_) requeueButton_->Enable(call.CanRequeue());
  const auto conference = AdHocConference();
  conferenceButton_->Enable(GetKind() != kMonitoredKind && !call.IsRecording() && conference &&
                            conference->CanAddParticipant(channel_));
  if (call.IsRecording()) {
    SetButtonImages(recordButton_, stopBitmaps_);
    recordButton_->SetToolTip(_("Stop Record"));
  } else {
    SetButtonImages(recordButton_, recordBitmaps_);
    recordButton_->SetToolTip(_("Start Record"));
  }
  // The server records through its recording server: without one there
  // is nothing to ask.
  const auto remote = GetCallRowServices().remoteSettings;
  const bool noRecorder = !remote || remote->GetRecordingUri().empty();
  const int recording = call.GetRecordState();
  recordButton_->Enable(!noRecorder && call.GetState() == State::StateConnected && (recording == 0 || recording == 3) &&
                        call.GetRecordingAvailability() != 2);
  BLOG_DEBUG(brisol::log_channel::gui) << L"Should hide record button? " << noRecorder;
  recordButton_->Show(IsExpanded() && !noRecorder);
  UpdateUCAnalyticsRecordingUI(IsExpanded());
  // Shown only with something to launch: the row must fit the narrowest
  // calls tab, and a button that can do nothing would take the gauge's room.
  launchButton_->Show(IsExpanded() && HasLaunchShortcut());
  silenceButton_->Enable(call.IsRinging());
  answerButton_->Enable(call.CanAnswer() || call.IsInitial());
  hangupButton_->Enable(call.CanHangup());

  // A failed transfer blinks the row until the user acts on the call.
  if (call.IsTransferFailed()) {
    if (!delayedAction_) BlinkStep(0);
  } else if (delayedAction_) {
    StopBlinking();
  }

  wxWindow* transfer = GetTransferButton();
  if (appTransferActive_) {
    transfer->Disable();
    const int state = call.GetState();
    const bool target = !call.IsTransferring() &&
                        (state == State::StateConnected || state == State::StateOnHold ||
                         state == State::StateRemoteHold || state == State::StateTransferring) &&
                        GetKind() != kMonitoredKind;
    topRightSizer_->Show(transferToHereSizer_, target, true);
  } else {
    transfer->Enable(call.CanTransfer());
    topRightSizer_->Show(transferToHereSizer_, false, true);
  }
  UpdateDeviceChoices();
  if (const auto placed = ServerPlacedCall()) UpdateServerPlacedMoveTo(*placed);
  UpdateAnswerPlaceMoveTo();
  UpdateOwnCtiMoveTo();
  headerSizer_->Layout();
  Layout();
  Refresh();
  if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
  if (IsExpanded()) LogButtonSpotsLater();
}

void LocalCallListItem::ShowAddressLine() {
  // Only while it says something, the address, the server's recording time
  // or the recording word at its right: an empty line stood as a band
  // between the caller and the rest. The running time asks every second:
  // only a change is shown. Showing the line shows all it holds, so the
  // parts that may be off are set after it.
  const bool recording = !remoteAddressRightText_->GetLabel().empty();
  const bool line = IsExpanded() && (addressLeftShown_ || recording || recordingTimeShown_);
  const bool address = IsExpanded() && addressLeftShown_;
  if (detailsSizer_->IsShown(addressRowSizer_) != line) detailsSizer_->Show(addressRowSizer_, line);
  if (addressRowSizer_->IsShown(addressLeftSizer_) != address) addressRowSizer_->Show(addressLeftSizer_, address);
  const bool time = line && recordingTimeShown_;
  if (recordingTimeText_ && addressRowSizer_->IsShown(recordingTimeText_) != time) {
    addressRowSizer_->Show(recordingTimeText_, time);
  }
}

bool LocalCallListItem::SetBackgroundColour(const wxColour& colour) {
  const bool changed = CallListItem::SetBackgroundColour(colour);
  if (durationText_) UpdateStatusColours();
  return changed;
}

void LocalCallListItem::DoSetExpanded(bool expand) {
  wxWindowUpdateLocker freeze(GetParent() ? GetParent() : this);
  GetSizer()->Show(detailsSizer_, expand);
  UpdateGUI();
  Layout();
  if (GetParent()) GetParent()->Layout();
}

wxWindow* LocalCallListItem::GetDefaultItem() const { return dynamic_cast<wxBitmapButtonEx*>(defaultItem_); }

void LocalCallListItem::OnLeftUp(wxMouseEvent& event) {
  CallListItem::OnLeftUp(event);
  event.Skip();
}

void LocalCallListItem::UpdateLockImage(const mdl::RTPEncryptionLevel& level) {
  try {
    if (level == mdl::Encrypted) {
      lockImage_->SetBitmap(Picture(*this, L"lock_closed.png"));
      lockImage_->SetToolTip(_("This call is encrypted"));
    } else if (level == mdl::NotEncrypted) {
      lockImage_->SetBitmap(Picture(*this, L"lock_open.png"));
      lockImage_->SetToolTip(_("This call is not encrypted"));
    } else {
      lockImage_->SetBitmap(Picture(*this, L"empty_20x20.png"));
      lockImage_->UnsetToolTip();
    }
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "LocalCallListItem LoadBitmap failed: " << e.what();
  }
}

void LocalCallListItem::OnEncryptionChanged(const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                                            const mdl::RTPEncryptionLevel& level) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Encryption Changed for call " << (channel ? channel->GetCallIdText() : std::wstring());
  UpdateLockImage(level);
}

// --- media notices ---

void LocalCallListItem::OnLevelsChanged(int level) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Levels Changed for call " << (channel_ ? channel_->GetCallIdText() : std::wstring()) << L" : "
      << level;
  struct Step {
    int above;
    const char* word;
    int gauge;
  };
  static const Step steps[] = {{95, "excellent", 18}, {90, "very good", 15}, {85, "good", 11},
                               {80, "fair", 8},       {65, "low", 0},        {-1, "very low", 0}};
  const Step* step = &steps[5];
  for (const Step& s : steps) {
    if (level > s.above) {
      step = &s;
      break;
    }
  }
  levelGauge_->SetValue(step->gauge);
  levelGauge_->SetToolTip(Format("The network quality is %1%.", Tr(step->word)));
}

void LocalCallListItem::OnMicLevelTooLow(const boost::shared_ptr<mdl::ILocalCallChannel>&, bool tooLow) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle MicLevel too low for call " << (channel_ ? channel_->GetId() : std::wstring()) << L": " << tooLow;
  micLevelItem_.reset();
  if (!tooLow) return;
  micLevelItem_ = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::ActivityType, 0);
  micLevelItem_->AddMember(Tr("No microphone signal detected. Please check your microphone."));
  micLevelItem_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  micLevelItem_->Show();
}

void LocalCallListItem::OnIncompatibleMediaError(const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                                                 const std::wstring& message) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle IncompatibleMediaError: Call: "
                                                << (channel ? channel->GetId() : std::wstring()) << L" / " << message;
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  notice->AddMember(wxGetTranslation(message).ToStdWstring());
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::LongLifetime);
}

void LocalCallListItem::OnRecordingRequestCompleted(const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                                                    bool requestToEnable, bool success, long) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle RecordingRequestCompleted for call " << (channel ? channel->GetId() : std::wstring())
      << L". RequestToEnable=" << requestToEnable << L" Success=" << success;
  UpdateGUI();
  if (!requestToEnable || success) return;
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->AddMember(Tr("Start Recording Failed"));
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
}

void LocalCallListItem::OnFeedbackChanged(FeedbackState state, const std::wstring& text) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Feedback Changed for call "
                                                << (channel_ ? channel_->GetId() : std::wstring()) << L"(" << text
                                                << L")";
  if (state == FeedbackNone) {
    feedbackText_->SetLabel(wxEmptyString);
    GetSizer()->Show(feedbackSizer_, false);
  } else {
    feedbackText_->SetLabel(wxGetTranslation(text));
    feedbackIcon_->SetBitmap(Picture(*this, L"liveaid_exclamation.png"));
    GetSizer()->Show(feedbackSizer_, true);
  }
  Layout();
}

// --- actions ---

void LocalCallListItem::HandleMenuCallHandling(int operation) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Menu Call Handling";
  if (!channel_) return;
  switch (operation) {
    case 0:
      if (channel_->CanAnswer()) AnswerCall();
      break;
    case 1:
      HandleMenuHangup();
      break;
    case 2:
      HandleMenuHoldResume();
      break;
    case 3:
    case 4: {
      // Save, else discard; pause, else resume: each while its button is
      // offered.
      if (!ucRecording_) break;
      const auto offered = [this](const wchar_t* action, int id) {
        wxWindow* button = FindWindow(id);
        return ucRecording_->IsActionAllowed(action) && button && button->IsShown();
      };
      int id = 0;
      if (operation == 3) {
        id = offered(L"SAVE", IdUcSave) ? IdUcSave : offered(L"DISCARD", IdUcDiscard) ? IdUcDiscard : 0;
      } else {
        id = offered(L"PAUSE", IdUcPause) ? IdUcPause : offered(L"RESUME", IdUcResume) ? IdUcResume : 0;
      }
      if (id != 0) {
        wxCommandEvent press(wxEVT_BUTTON, id);
        OnUCRecordingActionBtn(press);
      }
      break;
    }
    case 7:
      HandleMenuTransferStart(false, false);
      break;
    case 8:
      HandleMenuTransferStart(true, false);
      break;
    default:
      // Recording, conference, park and re-queue need services not built.
      break;
  }
}

void LocalCallListItem::HandleMenuAnswer() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Answer from Menu/LiveAid";
  if (channel_ && channel_->CanAnswer()) AnswerCall();
}

void LocalCallListItem::HandleMenuHangup() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup from Menu/LiveAid";
  if (channel_ && channel_->CanHangup()) channel_->HangupClick();
}

void LocalCallListItem::HandleMenuHoldResume() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hold/Resume from Menu";
  if (!channel_) return;
  if (IsHeldState(callState_)) {
    channel_->UnholdClick();
  } else {
    channel_->HoldClick();
  }
}

void LocalCallListItem::HandleMenuTransferStart(bool bypassDiversion, bool toVoicemail) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Start transfer from Menu";
  if (!channel_ || !channel_->CanTransfer()) return;
  SetTransferFlags(bypassDiversion, toVoicemail);
  channel_->TransferClick();
}

void LocalCallListItem::AnswerCall() {
  if (channel_) channel_->AnswerClickWithText(GetAnswerDevice());
}

void LocalCallListItem::OnAnswerBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Answer";
  AnswerCall();
}

void LocalCallListItem::OnHangupBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup";
  if (channel_) channel_->HangupClick();
}

void LocalCallListItem::OnHoldBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hold/Resume";
  if (!channel_) return;
  if (IsHeldState(channel_->GetState())) {
    channel_->UnholdClick();
  } else {
    channel_->HoldClick();
  }
}

void LocalCallListItem::OnTransferBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer";
  SetTransferFlags(false, false);
  if (channel_) channel_->TransferClick();
}

void LocalCallListItem::OnDialPadBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button DialPad";
  if (dialPadWindow_ != nullptr) {
    DialPadView* open = dialPadWindow_;
    OnDialPadClosed();
    open->Destroy();
    return;
  }
  dialPadWindow_ = new DialPadView(this, channel_, callerText_->GetLabel(), GetKind() == kMonitoredKind, false);
  dialPadConnection_ = std::make_unique<boost::signals2::scoped_connection>(
      dialPadWindow_->ConnectOnClosed([this] { OnDialPadClosed(); }));
  dialPadWindow_->Show(true);
  dialPadWindow_->PlaceNearParent();
  dialPadWindow_->SetFocus();
}

void LocalCallListItem::OnDialPadClosed() {
  dialPadWindow_ = nullptr;
  dialPadConnection_.reset();
}

void LocalCallListItem::OnRecordBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Record";
  if (channel_ && recordButton_->IsEnabled()) channel_->RequestRecording(!channel_->IsRecording());
  UpdateGUI();
}

void LocalCallListItem::OnSilenceBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Toggle Ring Mute";
  if (!channel_ || !channel_->IsAlerting()) return;
  if (ringerSilenced_) {
    channel_->UnsilenceRingerClick();
    ShowMuteRingerButton();
  } else {
    channel_->SilenceRingerClick();
    ShowUnmuteRingerButton();
  }
}

void LocalCallListItem::ShowMuteRingerButton() {
  SetButtonImages(silenceButton_, silenceBitmaps_);
  silenceButton_->SetToolTip(_("Mute Ringer"));
  ringerSilenced_ = false;
}

void LocalCallListItem::ShowUnmuteRingerButton() {
  SetButtonImages(silenceButton_, unsilenceBitmaps_);
  silenceButton_->SetToolTip(_("Unmute Ringer"));
  ringerSilenced_ = true;
}

void LocalCallListItem::OnMenuClicked(wxCommandEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Menu clicked";
  switch (event.GetId()) {
    case IdAnswer:
      HandleMenuAnswer();
      break;
    case IdHangup:
      HandleMenuHangup();
      break;
    case IdHold:
      HandleMenuHoldResume();
      break;
    case IdConference:
      HandleMenuConference();
      break;
    default:
      break;
  }
}

void LocalCallListItem::OnConferenceBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Conference";
  // A call whose recording starts, runs or stops stays out.
  if (!channel_ || channel_->IsRecording()) return;
  HandleMenuConference();
}

void LocalCallListItem::HandleMenuConference() {
  const auto conference = AdHocConference();
  if (channel_ && conference && conference->CanAddParticipant(channel_)) conference->AddParticipant(channel_);
}

void LocalCallListItem::OnContextMenu(wxContextMenuEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Context menu";
  if (!channel_) return;
  wxMenu menu;
  FillContextMenu(menu);
  PopupMenu(&menu);
}

void LocalCallListItem::FillContextMenu(wxMenu& menu) {
  mdl::ILocalCallChannel& call = *channel_;
  menu.Append(IdAnswer, _("Answer"))->Enable(call.CanAnswer() || call.IsInitial());
  // A call held for a transfer still reads "Hold"; the command resumes it.
  if (callState_ == State::StateOnHold) {
    menu.Append(IdHold, _("Resume"))->Enable(CanResume(call));
  } else {
    menu.Append(IdHold, _("Hold"))->Enable(CanHold(call));
  }
  menu.Append(IdHangup, _("Hang up"))->Enable(call.CanHangup());
}

void LocalCallListItem::OnHoldRemindTimer(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Hold Reminder: Call: " << (channel ? channel->GetId() : std::wstring());
  liveAidActionItem_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  liveAidActionItem_->Show();
}

// --- lifecycle ---

void LocalCallListItem::IdentifyCaller() {
  auto* host = dynamic_cast<ICallListHost*>(GetListWindow());
  const auto contact = channel_ ? channel_->GetContact() : nullptr;
  if (!host || !contact) return;
  const std::wstring number = contact->GetNumberOrAddress();
  const std::wstring name = contact->GetDisplayName();
  if (number.empty() || (!name.empty() && name != number)) return;
  const ICallListHost::ContactResults found = host->GetLocalName(number);
  if (found.empty()) {
    reverseLookupConnection_ = host->ReverseLookup(
        number, [this](const std::wstring& query, unsigned count, const ICallListHost::ContactResults& results) {
          OnLocalSuccess(query, count, results);
        });
  } else {
    localContactMatch_ = std::make_unique<mdl::ContactInfo>(found.begin()->second);
  }
}

void LocalCallListItem::OnLocalSuccess(const std::wstring& query, unsigned,
                                       const std::map<std::wstring, mdl::ContactInfo>& results) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle search local success for query " << query
                                                << L" and for call " << (channel_ ? channel_->GetId() : L"");
  // No result keeps the earlier match.
  if (results.empty()) return;
  localContactMatch_ = std::make_unique<mdl::ContactInfo>(results.begin()->second);
  UpdateGUI();
  // The answer may come while the call still rings: its notice names the
  // caller as the row does.
  if (channel_ && callState_ == State::StateRinging && !IsIntercom(channel_) && liveAidStateItem_->IsShown()) {
    ShowRingingNotice();
  }
  BLOG_INFO(brisol::log_channel::gui) << L"Caller shown from the contact store: " << callerText_->GetLabel().ToStdWstring();
}

void LocalCallListItem::OnTerminated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Call Terminated: " << (channel_ ? channel_->GetCallIdText() : L" (channel already deleted)");
  liveAidStateItem_->Hide();
  liveAidCallItem_->Hide();
  liveAidActionItem_->Hide();
  moveHereConnection_.reset();
  liveAidMoveHereItem_.reset();
  micLevelItem_.reset();
  RemoveRowLater(*this);
}

void LocalCallListItem::OnAppStateTransferStart() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle AppStateTransferStart: " << rowId_;
  appTransferActive_ = true;
  // UpdateGUI, at the end of the state handling, shows "Transfer to here"
  // where it belongs.
  OnStateChanged(channel_);
}

void LocalCallListItem::OnAppStateTransferFinished() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle AppStateTransferFinished: " << rowId_;
  appTransferActive_ = false;
  OnStateChanged(channel_);
}

// --- transfer ---

void LocalCallListItem::OnTransferMenuClicked(wxBitmapDropdownMenuEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer menu";
  SetTransferFlags(false, false);
  if (event.GetTag() != 1) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer bypass diversion";
  SetTransferFlags(true, false);
  if (channel_) channel_->TransferClick();
}

void LocalCallListItem::OnTransferToBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer To";
  try {
    const auto source = TransferringCall();
    if (!source || !channel_) return;
    if (source->TransferTo(channel_) == mdl::ICallControl::OperationNotPossible) {
      // Nothing started: the call still waits for a target (or a cancel).
      BLOG_DEBUG(brisol::log_channel::gui) << L"Transfer to " << channel_->GetId() << L" not possible now";
      return;
    }
    if (mdl::IAppStateManager* states = GetCallRowServices().appStateManager) states->SetTransferInProgress();
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
  }
}

void LocalCallListItem::TransferCancelClick() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Cancel transfer from Menu/LiveAid";
  if (channel_) channel_->TransferCancelClick();
}

void LocalCallListItem::OnTransferCompleted(const boost::shared_ptr<mdl::ILocalCallChannel>&, long responseCode,
                                            const std::wstring& destination) {
  if (!channel_) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Transfer Completed for call " << channel_->GetId() << L". ResponseCode=" << responseCode
      << L". Destination=" << destination;
  liveAidStateItem_->ClearMembers();
  liveAidCallItem_->ClearMembers();
  if (responseCode < 400) {
    // A party without a name is shown by its number, never as a blank.
    const auto contact = channel_->GetContact();
    std::wstring name = CallerName();
    if (name.empty() && contact) name = contact->GetNumberOrAddress();
    const std::wstring text = Tr("Transferring %1% to %2%");
    try {
      liveAidStateItem_->AddMember((boost::wformat(text) % name % destination).str());
    } catch (const std::exception& e) {
      BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
      liveAidStateItem_->AddMember(text);
    }
    liveAidCallItem_->Hide();
    transferResultText_ = Format("Transferring to %1%", destination);
    liveAidStateItem_->Show();
  } else {
    // The failure has a notice of its own; an emptied one would stand
    // beside it.
    liveAidStateItem_->Hide();
    liveAidCallItem_->Hide();
    OnTransferFailed(destination, responseCode);
  }
  UpdateGUI();
}

void LocalCallListItem::OnTransferFailed(const std::wstring& destination, long code) {
  std::wstring name = CallerName();
  if (name.empty() && channel_ && channel_->GetContact()) name = channel_->GetContact()->GetNumberOrAddress();
  const std::wstring reason = TransferFailureReason(code);
  std::wstring text;
  std::wstring feedback;
  try {
    text = destination.empty()
               ? (boost::wformat(Tr("Transfer of %1% failed: %2%. ")) % name % reason).str()
               : (boost::wformat(Tr("Transfer of %1% to %2% failed: %3%. ")) % name % destination % reason).str();
    feedback = destination.empty() ? Format("Transfer failed: %1%", reason)
                                   : (boost::wformat(Tr("Transfer to %1% failed: %2%")) % destination % reason).str();
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
    text = Tr(destination.empty() ? "Transfer of %1% failed: %2%. " : "Transfer of %1% to %2% failed: %3%. ");
    feedback = Tr("Transfer failed");
  }
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  notice->AddMember(text);
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);

  OnFeedbackChanged(FeedbackWarning, feedback);
  if (const auto alerts = GetCallRowServices().alertHandler) {
    alerts->RequestUserAttention();
    alerts->PlayConnectErrorTone(false);
  }
}

void LocalCallListItem::BlinkStep(int step) {
  wxWindowUpdateLocker freeze(this);
  blinkPlain_ = step % 2 == 0;
  SetBackgroundColour(normalBackground_);
  if (!blinkPlain_) {
    OnStateChanged(channel_);
  } else {
    UpdateStatusColours();
  }
  durationText_->Refresh();
  Refresh();
  // Replacing the timer may destroy the one running this step: the timer
  // source allows it.
  delayedAction_ = GetCallRowServices().timers->StartOneShot(700, [this, step] { BlinkStep(step + 1); });
}

void LocalCallListItem::StopBlinking() {
  delayedAction_.reset();
  blinkPlain_ = false;
  OnStateChanged(channel_);
}

void LocalCallListItem::OnLeftDown(wxMouseEvent& event) {
  pressedAt_ = wxGetMousePosition();
  event.Skip();
}

void LocalCallListItem::OnMouseMotion(wxMouseEvent& event) {
  event.Skip();
  if (!event.LeftIsDown() || !pressedAt_ || draggedRow_) return;
  // The toolkit runs a drag only from inside the motion handler, and a
  // click that trembles by a pixel is no drag.
  const wxPoint moved = wxGetMousePosition() - *pressedAt_;
  const int dx = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this));
  const int dy = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this));
  if (std::abs(moved.x) < dx && std::abs(moved.y) < dy) return;
  pressedAt_.reset();
  if (channel_ && channel_->CanTransfer()) StartDrag();
}

void LocalCallListItem::StartDrag() {
  const auto call = channel_;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Drag call " << call->GetId();
  TransferDataObject data(call->GetId());
  wxDropSource source(data, this);
  draggedRow_ = this;
  source.DoDragDrop(wxDrag_DefaultMove);
  // The row may be gone by now (its call ended during the drag): the
  // destructor cleared the pointer then.
  draggedRow_ = nullptr;
}

void LocalCallListItem::TransferDroppedCall(const std::wstring& callId) {
  try {
    mdl::ILocalCallManager* calls = GetCallRowServices().localCallManager;
    const auto dragged = calls ? calls->GetChannel(callId) : nullptr;
    if (!dragged || !channel_ || dragged == channel_) return;
    auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
    notice->AddMember((boost::wformat(Tr("Attended transfer: %1% to %2%")) % DisplayName(dragged) %
                       DisplayName(channel_))
                          .str());
    mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
    if (dragged->TransferTo(channel_) == mdl::ICallControl::OperationNotPossible) {
      BLOG_DEBUG(brisol::log_channel::gui) << L"Transfer of " << callId << L" not possible now";
    }
  } catch (const std::exception& e) {
    // Inside the toolkit's drop callback nothing may escape.
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
  }
}

void LocalCallListItem::OnTargetSettingChanged() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle TargetSetting Changed";
  const auto* settings = GetCallRowServices().settings;
  showTargetSetting_ = !settings || settings->GetInt(kShowTargetKey, 1) == 1;
}

}  // namespace gui

namespace gui {

// --- call information, camp-on and the call's first target ---

void LocalCallListItem::UpdateCallInformation() {
  const std::wstring information = channel_ ? channel_->GetCallInformation() : std::wstring();
  callInfoText_->SetLabel(information.empty() ? std::wstring() : Tr("Call information: ") + information);
  callInfoText_->Show(IsExpanded() && !information.empty());
}

void LocalCallListItem::BuildCampOnLine() {
  mdl::RemoteId party;
  std::int32_t waited = -1;
  if (!channel_ || !channel_->GetCampOnInfo(party, waited)) return;
  campOnSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(campOnSizer_, 0, wxEXPAND | wxALL, 5);
  std::wstring name = party.GetDisplayName();
  if (name.empty()) name = party.GetNumberOrAddress();
  std::wstring text;
  try {
    text = waited < 0 ? (boost::wformat(Tr("Waiting for %1%")) % name).str()
                      : (boost::wformat(Tr("Waiting for %1% since %2%")) % name % FormatDuration(0, 0, waited)).str();
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
    text = Tr("Waiting for %1%");
  }
  campOnText_ = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  campOnSizer_->Add(campOnText_, 0, wxLEFT | wxALIGN_CENTRE_VERTICAL, 5);
  ForwardClicks(campOnText_);
  requeueButton_ = AddButton(campOnSizer_, wxID_ANY, L"requeue", _("Re-queue Call"), "RequeueButton", true);
  campOnSizer_->GetItem(requeueButton_)->SetFlag(wxLEFT | wxRIGHT | wxBOTTOM);
  requeueButton_->Bind(wxEVT_BUTTON, &LocalCallListItem::OnRequeueBtn, this);
}

void LocalCallListItem::BuildTargetDetails() {
  chevronBitmaps_ = {Picture(*this, L"chevron_up.png"), Picture(*this, L"chevron_down.png")};
  const int indent = chevronBitmaps_[0].GetWidth() + 10;
  targetDetailsHeaderSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(targetDetailsHeaderSizer_, 0, wxEXPAND);
  targetDetailsChevron_ = new wxStaticBitmap(this, wxID_ANY, chevronBitmaps_[0], wxDefaultPosition, wxDefaultSize, 0,
                                             "TargetDetailsChevron");
  targetDetailsHeaderSizer_->Add(targetDetailsChevron_, 0, wxTOP | wxBOTTOM | wxLEFT | wxALIGN_CENTRE_VERTICAL, 5);
  auto* title = new wxStaticText(this, wxID_ANY, _("Details"), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  targetDetailsHeaderSizer_->Add(title, 1, wxLEFT | wxRIGHT | wxALIGN_CENTRE_VERTICAL, 5);
  for (wxWindow* opener : {static_cast<wxWindow*>(targetDetailsChevron_), static_cast<wxWindow*>(title)}) {
    opener->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnTargetDetailsChevron(); });
  }
  targetDetailsSizer_ = new wxBoxSizer(wxHORIZONTAL);
  detailsSizer_->Add(targetDetailsSizer_, 0, wxEXPAND | wxLEFT | wxRIGHT, indent);
  TargetInfoServices services;
  const CallRowServices rows = GetCallRowServices();
  services.account = rows.account;
  services.settings = rows.settings;
  services.timers = rows.timers;
  services.contacts = rows.targetContacts;
  // A number of the target's card is called, or gets the call waiting for
  // a transfer target.
  services.calls = rows.callManager;
  services.appState = rows.appStateManager;
  services.mainView = dynamic_cast<const IMainView*>(rows.mainWindow);
  targetInfoPanel_ = new TargetInfoPanel(this, this, services, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL);
  targetDetailsSizer_->Add(targetInfoPanel_, 1, wxEXPAND);
  detailsSizer_->Show(targetDetailsHeaderSizer_, false, true);
  detailsSizer_->Show(targetDetailsSizer_, false, true);
}

std::string LocalCallListItem::GetInitialTargetUserId() const {
  return channel_ ? channel_->GetInitialTargetUser() : std::string();
}

void LocalCallListItem::OnTargetDetailsChevron() { ExpandTargetContactDetails(!targetDetailsOpen_); }

void LocalCallListItem::ExpandTargetContactDetails(bool open) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Expand/Collapse target details";
  if (open) {
    targetDetailsChevron_->SetBitmap(chevronBitmaps_[1]);
    targetDetailsOpen_ = true;
    const std::string target = GetInitialTargetUserId();
    if (target.empty()) {
      targetDetailsOpen_ = false;
    } else {
      targetInfoPanel_->Init(target);
    }
    detailsSizer_->Show(targetDetailsSizer_, targetDetailsOpen_ && targetLayout_ && showTargetSetting_, true);
  } else {
    detailsSizer_->Show(targetDetailsSizer_, false, true);
    targetDetailsOpen_ = false;
    targetDetailsChevron_->SetBitmap(chevronBitmaps_[0]);
  }
  {
    wxWindowUpdateLocker freeze(this);
    Layout();
    if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
  }
  KeepButtonsInView();
}

void LocalCallListItem::OnTargetInfoPanelUpdated(TargetInfoPanel*) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle TargetInfoPanelUpdated for call "
                                       << (channel_ ? channel_->GetId() : std::wstring());
  // The row's height follows the panel's.
  const int before = GetSize().GetHeight();
  Layout();
  if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
  // Only a row that grew or shrank moves the list: a presence change
  // leaves where the user scrolled to.
  if (GetSize().GetHeight() != before) KeepButtonsInView();
}

void LocalCallListItem::KeepButtonsInView() {
  ListWindow* list = GetListWindow();
  // Only the row the user works with moves the list.
  if (!list || !IsExpanded() || !IsTargetDetailsShown() || !hangupButton_) return;
  const int view = list->GetClientSize().GetHeight();
  if (GetSize().GetHeight() <= view) {
    list->ScrollToItem(this);
    return;
  }
  // Taller than the pane: the buttons rather than the row's top.
  int unitX = 0, unitY = 0;
  list->GetScrollPixelsPerUnit(&unitX, &unitY);
  if (unitY <= 0) return;
  const int top = GetPosition().y + hangupButton_->GetPosition().y;
  const int bottom = top + hangupButton_->GetSize().GetHeight();
  int x = 0, y = 0;
  list->GetViewStart(&x, &y);
  if (bottom > view) {
    list->Scroll(-1, y + (bottom - view + unitY - 1) / unitY);
  } else if (top < 0) {
    list->Scroll(-1, y - (-top + unitY - 1) / unitY);
  }
  list->Refresh();
}

bool LocalCallListItem::IsTargetDetailsShown() const {
  return GetSizer()->IsShown(detailsSizer_) && detailsSizer_->IsShown(targetDetailsSizer_);
}

bool LocalCallListItem::IsTargetDetailsHeaderShown() const {
  return GetSizer()->IsShown(detailsSizer_) && detailsSizer_->IsShown(targetDetailsHeaderSizer_);
}

void LocalCallListItem::OnParkBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Park";
  if (channel_ && channel_->GetParkState()) channel_->ParkClick();
}

void LocalCallListItem::OnRequeueBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Requeue";
  if (channel_ && channel_->CanRequeue()) channel_->CampOnClick();
}

}  // namespace gui
