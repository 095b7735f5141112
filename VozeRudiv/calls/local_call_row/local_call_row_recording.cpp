// The recording the telephony server makes of the call: its status and
// time beside the address, the notice that a recording waits to be saved,
// and the four buttons that ask the server to discard, save, resume or
// pause it (mdl::UCARecordingManager carries the requests).
#include <memory>

#include <boost/signals2/connection.hpp>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/mycalls/ihttp_call_channel.h"
#include "engine/recording/uca_recording_manager.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/lists/list_window.h"

namespace gui {

namespace serverrecording {

struct Action {
  int id;
  mdl::UC_RECORDING_ACTIONS code;
  const wchar_t* name;
};
// In the order of the row's buttons (ucButtons_).
constexpr Action kActions[] = {
    {LocalCallListItem::IdUcDiscard, mdl::UC_RECORDING_DISCARD, L"DISCARD"},
    {LocalCallListItem::IdUcSave, mdl::UC_RECORDING_SAVE, L"SAVE"},
    {LocalCallListItem::IdUcResume, mdl::UC_RECORDING_RESUME, L"RESUME"},
    {LocalCallListItem::IdUcPause, mdl::UC_RECORDING_PAUSE, L"PAUSE"},
};

std::wstring Translated(const std::wstring& text) { return wxGetTranslation(text).ToStdWstring(); }

}  // namespace serverrecording

bool LocalCallListItem::IsRecordingNoticeShown() const {
  return recordingNoticeSizer_ && detailsSizer_->IsShown(recordingNoticeSizer_) && recordingNoticeText_->IsShown();
}

void LocalCallListItem::BuildServerRecording() {
  recordingLabel_ = serverrecording::Translated(L"Recording") + L" ";
  // Grey like the address (the row's background is white).
  const wxColour grey = ControlLook().GetStyleColour(L"localcalllistitem-remoteaddress", wxColour(100, 100, 100));
  // Two lines: the state and time, then the notice; on one line the row
  // was wider than the list at large text and the narrowest window.
  recordingNoticeSizer_ = new wxBoxSizer(wxVERTICAL);
  auto* stateLine = new wxBoxSizer(wxHORIZONTAL);
  auto* noticeLine = new wxBoxSizer(wxHORIZONTAL);
  recordingNoticeSizer_->Add(stateLine, 0);
  recordingNoticeSizer_->Add(noticeLine, 0);
  // The call's own recording (the record button's): its state in a word.
  remoteAddressRightText_ =
      new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  remoteAddressRightText_->SetForegroundColour(grey);
  stateLine->Add(remoteAddressRightText_, 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, 12);
  ForwardClicks(remoteAddressRightText_);
  recordingTimeText_ = new wxStaticText(this, wxID_ANY, recordingLabel_ + L"00:00:00", wxDefaultPosition,
                                        wxDefaultSize, 0, "RecordingTimeText");
  recordingTimeText_->SetForegroundColour(grey);
  stateLine->Add(recordingTimeText_, 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, 12);
  ForwardClicks(recordingTimeText_);
  recordingNoticeText_ =
      new wxStaticText(this, wxID_ANY, serverrecording::Translated(L"To save recording, press") + L" ",
                       wxDefaultPosition, wxDefaultSize, 0, "RecordingNoticeText");
  noticeLine->Add(recordingNoticeText_, 0, wxALIGN_CENTRE_VERTICAL);
  recordingNoticeImage_ = new wxStaticBitmap(this, wxID_ANY, ScreenPicture(*this, L"recstart_small.png"),
                                             wxDefaultPosition, wxDefaultSize, 0, "RecordingNoticeImage");
  noticeLine->Add(recordingNoticeImage_, 0, wxALIGN_CENTRE_VERTICAL);
  ForwardClicks(recordingNoticeText_);
  ForwardClicks(recordingNoticeImage_);
  // Above the lines; filled by the row's buttons (all hidden until the
  // server offers them, which leaves the line without height).
  ucButtonsSizer_ = new wxBoxSizer(wxHORIZONTAL);

  if (mdl::IUserAccount* account = GetCallRowServices().account) {
    ucRecording_ = std::make_unique<mdl::UCARecordingManager>(account, *GetCallRowServices().timers);
  }
}

void LocalCallListItem::PlaceRecordingLine() {
  // The buttons first, their state, time and notice below them: each word
  // of the server's changes those lines ("save" takes the notice away),
  // and above the buttons they moved them under the pointer.
  detailsSizer_->Add(ucButtonsSizer_, 0, wxEXPAND);
  detailsSizer_->Add(recordingNoticeSizer_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
  detailsSizer_->Show(recordingNoticeSizer_, false, true);
}

void LocalCallListItem::BindServerRecording() {
  if (!ucRecording_ || !channel_) return;
  if (GetKind() == kMonitoredKind) {
    // The server's own record of its call: the CTI call, or the dialog of
    // the call the server placed.
    if (const auto cti = CtiCall()) {
      ucUpdateConnection_ = ucRecording_->ConnectOnUpdated([this] { OnUCRecordingUpdate(); });
      ucFailureConnection_ = ucRecording_->ConnectOnFailure([this] { OnUCRecordingFailure(); });
      ucRecording_->AttachCTICall(cti);
    } else if (const auto placed = ServerPlacedCall()) {
      FollowServerRecording(placed->GetRemoteCallChannel());
    }
    return;
  }
  // Under "ctiv5" the server's CTI call of this call carries the recording.
  FollowOwnCtiCall();
  mdl::IMyCallsManager* myCalls = GetCallRowServices().myCalls;
  if (!myCalls) return;
  const std::wstring callId = channel_->GetCallIdText();
  for (const auto& call : myCalls->GetRemoteCalls()) {
    if (call && !callId.empty() && !ownCtiCall_ && call->GetCallId() == callId) {
      FollowServerRecording(call);
      break;
    }
  }
  // The dialog list may report the call only after its row exists.
  remoteCallCreatedConnection_ = myCalls->ConnectRemoteCallCreated([this](const mdl::IRemoteCallChannel::Ptr& call) {
    BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Remote Call Created " << (call ? call->GetId() : L"");
    if (call && channel_ && !ownCtiCall_ && call->GetCallId() == channel_->GetCallIdText()) {
      FollowServerRecording(call);
      UpdateGUI();
    }
  });
}

void LocalCallListItem::FollowServerRecording(const boost::shared_ptr<mdl::IRemoteCallChannel>& call) {
  if (!ucRecording_ || !call) return;
  // Connected first: attaching reads the call's record and tells it.
  ucUpdateConnection_ = ucRecording_->ConnectOnUpdated([this] { OnUCRecordingUpdate(); });
  ucFailureConnection_ = ucRecording_->ConnectOnFailure([this] { OnUCRecordingFailure(); });
  ucRecording_->AttachRemoteCall(call);
}

void LocalCallListItem::OnUCRecordingActionBtn(wxCommandEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"OnUCRecordingActionBtn";
  for (std::size_t i = 0; i < std::size(serverrecording::kActions); ++i) {
    const serverrecording::Action& action = serverrecording::kActions[i];
    if (action.id != event.GetId()) continue;
    // Until the server's next word: one press, one request.
    ucButtons_[i]->Disable();
    if (ucRecording_) ucRecording_->PerformAction(action.code);
    return;
  }
}

void LocalCallListItem::OnUCRecordingUpdate() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"OnUCRecordingUpdate";
  UpdateUCAnalyticsRecordingUI(IsExpanded());
}

void LocalCallListItem::OnUCRecordingFailure() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"OnUCRecordingFailure";
  UpdateUCAnalyticsRecordingUI(IsExpanded());
}

void LocalCallListItem::UpdateUCAnalyticsRecordingUI(bool show) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"UpdateUCAnalyticsRecordingUI : Show ? : " << show;
  wxWindowUpdateLocker freeze(this);
  mdl::UCARecordingManager* recording = ucRecording_.get();
  if (show && recording) {
    for (std::size_t i = 0; i < std::size(serverrecording::kActions); ++i) {
      const bool offered = recording->IsActionAllowed(serverrecording::kActions[i].name);
      ucButtons_[i]->Enable(offered);
      ucButtons_[i]->Show(offered);
    }
    const bool canSave = recording->CanSave() && !recording->IsSaved();
    const bool failed = recording->IsFailed();
    recordingNoticeText_->SetLabel(serverrecording::Translated(recording->GetHintText()) + L" ");
    // A failure shows its text without the save picture.
    recordingNoticeShown_ = canSave || failed;
    recordingImageShown_ = canSave && !failed;
    const unsigned server = recording->GetDuration();
    if (static_cast<long>(server) > ucRecordingState_ + 1L) ucRecordingState_ = static_cast<int>(server);
    recordingLabel_ = serverrecording::Translated(recording->GetStatusText()) + L" ";
    recordingTimeText_->SetLabel(recordingLabel_ + FormatDuration(0, 0, ucRecordingState_));
    recordingTimeShown_ = recording->HasDuration();
    ShowAddressLine();
    // What the user sees of the server's word, once per change.
    std::wstring shown = recordingLabel_;
    for (std::size_t i = 0; i < std::size(serverrecording::kActions); ++i) {
      if (ucButtons_[i]->IsShown()) shown += std::wstring(L"[") + serverrecording::kActions[i].name + L"]";
    }
    if (canSave || failed) shown += L" " + recordingNoticeText_->GetLabel().ToStdWstring();
    if (shown != shownRecording_) {
      shownRecording_ = shown;
      BLOG_INFO(brisol::log_channel::gui) << L"Server recording shown: " << shown;
    }
  } else {
    for (wxBitmapButtonEx* button : ucButtons_) {
      button->Disable();
      button->Hide();
    }
    recordingTimeShown_ = false;
    recordingNoticeShown_ = false;
    recordingImageShown_ = false;
    ShowAddressLine();
  }
  Layout();
  headerSizer_->Layout();
  Refresh();
  if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
  // The buttons offered changed: where they stand is told again.
  if (IsExpanded()) LogButtonSpotsLater();
}

// The shown time follows the call's own ticks between the server's
// reports; a report more than a second ahead sets it.
void LocalCallListItem::AdvanceRecordingTime(const boost::posix_time::time_duration& elapsed) {
  if (!ucRecording_ || !ucRecording_->HasDuration() || ucRecording_->IsPaused()) return;
  const long next = ucRecordingState_ + 1L;
  const long seconds = elapsed.total_seconds();
  ucRecordingState_ = static_cast<int>(next > seconds || seconds - next == 1 ? seconds : next);
  recordingTimeText_->SetLabel(recordingLabel_ + FormatDuration(0, 0, ucRecordingState_));
  recordingTimeText_->Refresh();
}

}  // namespace gui
