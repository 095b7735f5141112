// The local call row's making and its life: the call's and the
// application's signals it follows, the caller looked up in the address
// books, the application's transfer mode, and its end.
#include "calls/local_call_row/local_call_list_item.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/format.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "calls/call_list/icall_list_host.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_row_parts.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/http_vcard_fetcher.h"
#include "engine/contact/icontact.h"
#include "engine/iapp_state_manager.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/recording/uca_recording_manager.h"
#include "engine/settings/isettings_manager.h"
#include "engine/sms/isms_manager.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/bitmap_dropdown_button.h"
#include "ui/controls/control_look.h"
#include "ui/lists/list_window.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

using call_row_parts::AdHocConference;
using call_row_parts::IsIntercom;
using call_row_parts::State;
using call_row_parts::kShowTargetKey;

namespace {

const wchar_t* const kTransferBypassKey = L"/configuration/transferDiversionBypass";

}  // namespace

// The parts are summed before they are split again, so they may exceed their ranges or differ in
// sign: 0, 75, 90 makes 4590 seconds and reads 01:16:30, and 0, -1, 5 makes -55 and reads
// -00:00:55. Hours from 100 on keep all their digits.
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

// The order of the steps matters: the caller is looked up first, then the lines are built, then
// the state is applied, and only then are the signals connected. A null channel leaves the window
// name without a call id.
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
  // Holds back painting until the constructor returns, so the lines do not appear one by one.
  wxWindowUpdateLocker freeze(this);
  normalBackground_ = ControlLook().GetStyleColour(L"localcalllistitem-normal-background", wxColour(255, 255, 255));
  SetNormalBackgroundColour(normalBackground_);
  // A transfer already running announced its start before this row existed, so the state is read
  // here instead of waiting for the signal.
  if (mdl::IAppStateManager* states = GetCallRowServices().appStateManager) {
    appTransferActive_ = states->GetTransferChannel() != nullptr;
  }
  // Done before the lines are built, so that a match found at once is already there for the first
  // UpdateGUI.
  IdentifyCaller();
  initialTargetName_ = TargetInfoPanel::PartyNameOf(GetInitialTargetUserId());
  targetLayout_ = GetCallRowServices().targetLayout;
  BuildHeader();
  BuildDetails();
  BuildDeviceChoices();
  PlaceRecordingLine();
  // Last, below the recording's lines: the caller's record often comes
  // after the row is on screen (the server's vCard, the address book's
  // match, the engine's record), and its line above the buttons moved
  // every button of the call down under the pointer; opened, the card
  // grows where nothing is below it.
  BuildContactDetails();
  // No spacer under the lines: the row ends 5 pixels below its last line
  // as it starts 5 above its first, collapsed or open (a spacer here stood
  // as an empty band under every row).
  GetSizer()->Show(detailsSizer_, false);
  // Starting values for the lock and the quality, shown until the channel's signals bring others.
  UpdateLockImage(mdl::NotNegotiated);
  OnLevelsChanged(0);
  UpdateGUI();
  Layout();
  // The row runs the handler itself in place of the signal it was too late for. Either handler
  // sets the flag and goes through the whole state handling.
  if (appTransferActive_) {
    OnAppStateTransferStart();
  } else {
    OnAppStateTransferFinished();
  }
  OnStateChanged(channel_);
  // Connected only now because the handlers work on the controls built above.
  Connect();
  BindServerRecording();
  // Stands after Connect, which runs OnTargetSettingChanged once, so the setting is not tested
  // before that.
  if (targetLayout_ && showTargetSetting_) {
    ExpandTargetContactDetails(true);
    UpdateGUI();
  }
  // The window takes ownership of the drop target and deletes it.
  SetDropTarget(new DropTarget(this));
  Bind(wxEVT_LEFT_DOWN, &LocalCallListItem::OnLeftDown, this);
  Bind(wxEVT_MOTION, &LocalCallListItem::OnMouseMotion, this);
}

LocalCallListItem::~LocalCallListItem() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"LocalCallListItem  destroyed: " << rowId_;
  // The dragged row is a static bare pointer. Left in place, GetDraggedRow would hand out a
  // destroyed row.
  if (draggedRow_ == this) draggedRow_ = nullptr;
  // Connections end with their members; the notices leave the live aid
  // area with theirs.
}

boost::shared_ptr<mdl::ILocalCallChannel> LocalCallListItem::GetChannel() const { return channel_; }

// Decides whether transfers may bypass a diversion. Without a settings manager, or with nothing
// stored under the key, the answer is false.
bool LocalCallListItem::IsAdvancedTransferEnabled() const {
  const auto* settings = GetCallRowServices().settings;
  const bool bypass = settings && settings->GetBool(kTransferBypassKey, false);
  // The server's call control is not built: a monitored row never splits.
  return bypass && GetKind() != kMonitoredKind;
}

wxWindow* LocalCallListItem::GetTransferButton() const {
  // The dropdown button wins when it was built. The casts give both branches the common type the
  // conditional needs; the result is null while neither button exists.
  return advancedTransferButton_ ? static_cast<wxWindow*>(advancedTransferButton_)
                                 : static_cast<wxWindow*>(transferButton_);
}

bool LocalCallListItem::IsFeedbackShown() const { return GetSizer()->IsShown(feedbackSizer_); }

wxWindow* LocalCallListItem::GetTransferToHereButton() const { return transferToHereButton_; }

// Follows the call and whatever services are there. Each slot captures the bare row pointer, so
// each connection is kept in a member and ends with the row; a connection that is dropped or kept
// elsewhere could call into a destroyed row. Without a channel nothing is connected, not even the
// application's signals.
void LocalCallListItem::Connect() {
  mdl::ILocalCallChannel* channel = channel_.get();
  if (!channel) return;
  stateChangedConnection_ = channel->ConnectOnStateChanged([this](auto c) { OnStateChanged(c); });
  terminatedConnection_ = channel->ConnectOnTerminated([this](mdl::ICallControl&, int, int) { OnTerminated(); });
  // Of the values the signal carries only the last, the quality, is passed on.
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
  if (services.localCallManager) {
    // A second call to the same party, or its end, changes how this call's
    // hold notice is told apart from that one's.
    const auto sibling = [this](const mdl::ILocalCallChannel::Ptr& call) {
      // The row's own call is skipped, and only a call on local hold has its notice renewed.
      if (call != channel_ && channel_ && channel_->IsOnLocalHold()) ShowHoldNotice();
    };
    siblingAddedConnection_ = services.localCallManager->ConnectOnChannelAdded(sibling);
    siblingRemovedConnection_ = services.localCallManager->ConnectOnChannelRemoved(sibling);
  }
  if (services.appStateManager) {
    appTransferStartConnection_ = services.appStateManager->ConnectOnTransferStart([this] { OnAppStateTransferStart(); });
    appTransferFinishedConnection_ =
        services.appStateManager->ConnectOnTransferFinished([this] { OnAppStateTransferFinished(); });
  }
  // Run once by hand, because the connection below reports only later changes. It stands outside
  // the check for settings, so it also runs when there is no settings manager.
  OnTargetSettingChanged();
  if (services.settings) {
    targetSettingConnection_ = services.settings->ConnectOnChanged(kShowTargetKey, [this] { OnTargetSettingChanged(); });
  }
  if (services.queues) {
    queuesConnection_ = services.queues->ConnectOnQueuesChanged([this] { UpdateGUI(); });
  }
  if (services.sms) smsRunningConnection_ = services.sms->ConnectOnRunningChanged([this](bool) { UpdateGUI(); });
  // Follows the conference that exists at this moment; with none, nothing is connected here.
  if (const auto conference = AdHocConference()) {
    adHocConfStateConnection_ = conference->ConnectOnStateChanged([this](auto) {
      BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle AdHoc Conf State Changed";
      UpdateGUI();
    });
  }
}

// Null when the default item is unset or is not a wxBitmapButtonEx.
wxWindow* LocalCallListItem::GetDefaultItem() const { return dynamic_cast<wxBitmapButtonEx*>(defaultItem_); }

void LocalCallListItem::OnLeftUp(wxMouseEvent& event) {
  CallListItem::OnLeftUp(event);
  // Skip lets the event travel on to further handlers after the base class has dealt with it.
  event.Skip();
}

// Searches for a name only when the call brings a number but no name of its own. A display name
// equal to the number counts as none: 123 named 123 is looked up, 123 named Bob is not. A local
// match is used at once; otherwise the host is asked for a reverse lookup, whose answer goes to
// OnLocalSuccess.
void LocalCallListItem::IdentifyCaller() {
  auto* host = dynamic_cast<ICallListHost*>(GetListWindow());
  const auto contact = channel_ ? channel_->GetContact() : nullptr;
  if (!host || !contact) return;
  const std::wstring number = contact->GetNumberOrAddress();
  const std::wstring name = contact->GetDisplayName();
  if (number.empty() || (!name.empty() && name != number)) return;
  const ICallListHost::ContactResults found = host->GetLocalName(number);
  if (found.empty()) {
    // The connection is kept as a member so that an answer arriving after the row's end does not
    // reach it.
    reverseLookupConnection_ = host->ReverseLookup(
        number, [this](const std::wstring& query, unsigned count, const ICallListHost::ContactResults& results) {
          OnLocalSuccess(query, count, results);
        });
  } else {
    // The record is copied because the results end with this method. With several matches, the
    // first in the map's key order is taken.
    localContactMatch_ = std::make_unique<mdl::ContactInfo>(found.begin()->second);
  }
}

void LocalCallListItem::OnLocalSuccess(const std::wstring& query, unsigned,
                                       const std::map<std::wstring, mdl::ContactInfo>& results) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle search local success for query " << query
                                                << L" and for call " << (channel_ ? channel_->GetId() : L"");
  // No result keeps the earlier match.
  if (results.empty()) return;
  // Again the first result in key order, copied because the results belong to the caller. It
  // replaces any earlier match.
  localContactMatch_ = std::make_unique<mdl::ContactInfo>(results.begin()->second);
  UpdateGUI();
  // The answer may come while the call still rings: its notice names the
  // caller as the row does.
  if (channel_ && callState_ == State::StateRinging && !IsIntercom(channel_) && liveAidStateItem_->IsShown()) {
    // Only a notice still on show is renewed, so a late answer does not bring back one that has
    // been hidden.
    ShowRingingNotice();
  }
  // Reads the label after UpdateGUI, so the log holds what the row really displays.
  BLOG_INFO(brisol::log_channel::gui) << L"Caller shown from the contact store: " << callerText_->GetLabel().ToStdWstring();
}

// Clears the call's notices at once, because the row itself may outlive the call for a moment, and
// then asks for its own removal.
void LocalCallListItem::OnTerminated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Call Terminated: " << (channel_ ? channel_->GetCallIdText() : L" (channel already deleted)");
  // These three notices are hidden, not destroyed: they exist from the constructor on, and
  // GetStateNotice, GetTransferNotice and GetHoldNotice dereference them without a check.
  liveAidStateItem_->Hide();
  liveAidCallItem_->Hide();
  liveAidActionItem_->Hide();
  // The connection goes before the notice it belongs to. This notice and the microphone's are made
  // on demand and may be null, so they can be destroyed here.
  moveHereConnection_.reset();
  liveAidMoveHereItem_.reset();
  micLevelItem_.reset();
  // Kept as the last step, so that nothing here touches the row once its removal has been asked
  // for.
  RemoveRowLater(*this);
}

void LocalCallListItem::OnAppStateTransferStart() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle AppStateTransferStart: " << rowId_;
  // Set before the state handling, so that the update it ends in already sees the transfer.
  appTransferActive_ = true;
  // UpdateGUI, at the end of the state handling, shows "Transfer to here"
  // where it belongs.
  OnStateChanged(channel_);
}

void LocalCallListItem::OnAppStateTransferFinished() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle AppStateTransferFinished: " << rowId_;
  appTransferActive_ = false;
  // The flag is cleared first, and the whole state is then worked out again, so whatever the
  // transfer changed in the row is derived afresh from the call.
  OnStateChanged(channel_);
}

}  // namespace gui
