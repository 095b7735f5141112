/*
 * Shows the user's ad-hoc conference as one row and turns clicks into calls on the conference
 * channel. The constructor builds a header and an empty participant area, subscribes to the
 * channel's signals and then fills in what the channel already holds. From then on participant
 * updates add, remove and refresh lines, while state changes refresh the state text and the hold
 * button. Hanging up a single participant goes through a HangupParticipant kept in pendingHangup_;
 * leaving the whole meeting goes through HangupConference, which may first put up a modeless
 * question.
 */
#include "calls/conference_row/local_conf_call_list_item.h"

#include <boost/format.hpp>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "calls/conference_row/hangup_participant.h"
#include "calls/conference_row/leave_meeting.h"
#include "calls/conference_row/local_call_sizer.h"
#include "calls/local_call_row/call_row_services.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/base/translate.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"
#include "ui/lists/list_window.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

namespace {

using State = mdl::ILocalCallChannel::State;

const wxBitmap& Picture(const std::wstring& name) { return ControlLook().GetBitmap(name); }

// The order is a contract with SetImages, which reads the array by index: normal, pressed,
// disabled, hover, focus. The stem "pause" gives "pause_n.png" first and "pause_f.png" last.
std::array<wxBitmap, 5> LoadBitmaps(const std::wstring& stem) {
  return {Picture(stem + L"_n.png"), Picture(stem + L"_p.png"), Picture(stem + L"_d.png"), Picture(stem + L"_o.png"),
          Picture(stem + L"_f.png")};
}

void SetImages(wxBitmapButtonEx* button, const std::array<wxBitmap, 5>& images) {
  button->SetBitmapLabel(images[0]);
  button->SetBitmapPressed(images[1]);
  button->SetBitmapDisabled(images[2]);
  button->SetBitmapCurrent(images[3]);
  button->SetBitmapFocus(images[4]);
}

}  // namespace

LocalConfCallListItem::LocalConfCallListItem(ListWindow* list, wxWindow* parent,
                                             boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference,
                                             wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                             const wxString& name)
    : CallListItem(list, kConferenceKind, parent, wxVERTICAL, id, pos, size, style, name),
      conference_(std::move(conference)) {
  wxWindowUpdateLocker freeze(this);
  holdBitmaps_ = LoadBitmaps(L"pause");
  resumeBitmaps_ = LoadBitmaps(L"play");

  auto* header = new wxBoxSizer(wxHORIZONTAL);
  auto* titleSizer = new wxBoxSizer(wxHORIZONTAL);
  header->Add(titleSizer, 1, wxEXPAND);
  titleText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  titleText_->SetFont(titleText_->GetFont().Bold());
  titleSizer->Add(titleText_, 1, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  auto* right = new wxBoxSizer(wxHORIZONTAL);
  header->Add(right, 2, wxEXPAND);
  stateText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  right->Add(stateText_, 1, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  holdButton_ = new wxBitmapButtonEx(this, IdHold, holdBitmaps_[0], wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                     wxDefaultValidator, "HoldButton");
  SetImages(holdButton_, holdBitmaps_);
  holdButton_->SetToolTip(_("Hold"));
  right->Add(holdButton_, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
  hangupAllButton_ = new wxBitmapButtonEx(this, IdHangupAll, Picture(L"hangup_n.png"), wxDefaultPosition,
                                          wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "HangupAllButton");
  SetImages(hangupAllButton_, LoadBitmaps(L"hangup"));
  hangupAllButton_->SetToolTip(_("Hang up all"));
  right->Add(hangupAllButton_, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
  GetSizer()->Add(header, 0, wxEXPAND);
  participantsSizer_ = new wxBoxSizer(wxVERTICAL);
  GetSizer()->Add(participantsSizer_, 1, wxEXPAND | wxALL, 3);

  // The header buttons and the context menu entries share their ids but send different event
  // types, so both types are bound.
  Bind(wxEVT_BUTTON, &LocalConfCallListItem::OnHoldBtn, this, IdHold);
  Bind(wxEVT_BUTTON, &LocalConfCallListItem::OnHangupBtn, this, IdHangupAll);
  Bind(wxEVT_MENU, &LocalConfCallListItem::OnMenuClicked, this, IdHangupAll);
  Bind(wxEVT_MENU, &LocalConfCallListItem::OnMenuClicked, this, IdHold);
  Bind(wxEVT_CONTEXT_MENU, &LocalConfCallListItem::OnContextMenu, this);
  // Mouse events do not propagate to the parent window, so without this forwarding a click on
  // either text would not reach the row's OnLeftUp.
  for (wxWindow* text : {static_cast<wxWindow*>(titleText_), static_cast<wxWindow*>(stateText_)}) {
    text->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  }

  UpdateTitle();
  if (conference_) {
    participantsUpdatedConnection_ = conference_->ConnectOnParticipantsUpdated(
        [this](auto, const Participants& added, const Participants& removed, const Participants&) {
          OnParticipantsUpdated(added, removed);
        });
    terminatedConnection_ = conference_->ConnectOnConfCallTerminated([this](auto) { OnTerminated(); });
    stateChangedConnection_ = conference_->ConnectOnStateChanged([this](auto) { OnStateChanged(); });
    recordRequestConnection_ = conference_->ConnectOnRecordRequest([this](auto) {
      BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Record Request";
      OnStateChanged();
    });
    // A participant who is listed here and also reported as added still gets one line, because
    // AddParticipant ignores an entity it already has.
    for (const Participant& participant : conference_->GetParticipants()) AddParticipant(participant);
  }
  SetBackgroundColour(
      ControlLook().GetStyleColour(L"localconfcalllistitem-normal-background", wxColour(255, 255, 255)));
  // Sets the state text and the hold button for the first time; without it they would wait for the
  // next signal. OnStateChanged dereferences the conference, hence the check.
  if (conference_) OnStateChanged();
  Layout();
}

LocalConfCallListItem::~LocalConfCallListItem() {
  pendingHangup_.reset();
  // The lines destroy their controls, which are the row's children: that
  // must happen while the row still has them.
  participantLines_.clear();
  // Deletes the line sizers, and their destructors destroy the controls. Clearing the map before
  // this only drops its plain pointers, since the sizer owns the lines.
  participantsSizer_->Clear(false);
}

// The lines come in the map's order, sorted by entity, not in the order in which the participants
// joined.
std::vector<LocalCallSizer*> LocalConfCallListItem::GetLines() const {
  std::vector<LocalCallSizer*> lines;
  for (const auto& [entity, line] : participantLines_) lines.push_back(line);
  return lines;
}

// The buttons have to follow the row's colour. They are null until the constructor has made them,
// so a call before that colours the row alone.
bool LocalConfCallListItem::SetBackgroundColour(const wxColour& colour) {
  if (holdButton_) holdButton_->SetBackgroundColour(colour);
  if (hangupAllButton_) hangupAllButton_->SetBackgroundColour(colour);
  return CallListItem::SetBackgroundColour(colour);
}

std::wstring LocalConfCallListItem::OwnAddress() {
  const mdl::IRemoteSettings* remote = GetCallRowServices().remoteSettings;
  // Placeholders that no conference document names.
  const std::wstring user = remote ? remote->GetUserId(L"<no user>") : L"<no user>";
  const std::wstring domain = remote ? remote->GetDomain(L"<no domain>") : L"<no domain>";
  return L"sip:" + user + L"@" + domain;
}

void LocalConfCallListItem::UpdateTitle() {
  const std::size_t count = conference_ ? conference_->GetParticipantCount() : 0;
  titleText_->SetLabel((boost::wformat(Tr("%1% call(s) in meeting")) % count).str());
}

void LocalConfCallListItem::UpdateStateText() {
  stateText_->SetLabel(TranslateStatusText(conference_->GetStateText()));
}

// Adding, removing or hiding lines changes the row's height, so the parent and the list must
// follow the row's own layout.
void LocalConfCallListItem::Relayout() {
  Layout();
  if (GetParent()) GetParent()->Layout();
  if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
  Refresh();
}

void LocalConfCallListItem::AddParticipant(const Participant& participant) {
  // The title counts what the conference reports, not the lines, so it is refreshed even when the
  // early return below is taken.
  UpdateTitle();
  if (participantLines_.count(participant.entity)) return;
  // Adding the line to participantsSizer_ below hands over its ownership; the map keeps a plain
  // pointer for lookup.
  auto* line = new LocalCallSizer(this, participant, nextLineId_++);
  participantLines_[participant.entity] = line;
  participantsSizer_->Add(line, 1, wxEXPAND);
  Relayout();
}

void LocalConfCallListItem::RemoveParticipant(const Participant& participant) {
  UpdateTitle();
  const auto found = participantLines_.find(participant.entity);
  if (found == participantLines_.end()) return;
  // Detach deletes the sizer, whose destructor destroys the line's controls.
  participantsSizer_->Remove(found->second);
  participantLines_.erase(found);
  Relayout();
}

void LocalConfCallListItem::OnParticipantsUpdated(const Participants& added, const Participants& removed) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Participants Updated";
  wxWindowUpdateLocker freeze(this);
  for (const Participant& participant : added) AddParticipant(participant);
  for (const Participant& participant : removed) RemoveParticipant(participant);
  // The changed participants are read again from the updated set.
  const Participants now = conference_->GetParticipants();
  for (auto& [entity, line] : participantLines_) {
    // The line's old record is the search key. The lookup has to match the old and new records of
    // one participant although their status differs, or the line would go on showing the old
    // status. A line that is not found keeps its record and is redrawn from it.
    const auto current = now.find(line->GetParticipant());
    if (current != now.end()) line->SetParticipant(*current);
    line->UpdateGUI();
  }
  UpdateTitle();
}

void LocalConfCallListItem::OnStateChanged() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call State changed";
  // HoldOrResume and FillContextMenu decide by this stored state, so it has to be refreshed with
  // every state signal.
  conferenceState_ = conference_->GetState();
  UpdateStateText();
  // Resuming comes first. If the conference can neither resume nor hold, as while a hold is still
  // under way, the button shows "Hold" and is disabled.
  if (conference_->CanResume()) {
    SetImages(holdButton_, resumeBitmaps_);
    holdButton_->SetToolTip(_("Resume"));
    holdButton_->Enable(true);
  } else {
    SetImages(holdButton_, holdBitmaps_);
    holdButton_->SetToolTip(_("Hold"));
    holdButton_->Enable(conference_->CanHold());
  }
  Relayout();
}

void LocalConfCallListItem::OnTerminated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle AdHoc Conference Terminated";
  // This runs inside the conference's own signal, so the row must not be destroyed here; the
  // removal is left to a later turn.
  RemoveRowLater(*this);
}

void LocalConfCallListItem::HoldOrResume() {
  // In any state but on hold this asks for a hold; the button and the menu entry are disabled when
  // CanHold says no.
  if (conferenceState_ != State::StateOnHold) {
    conference_->Hold();
  } else {
    conference_->Resume();
    if (ListWindow* list = GetListWindow()) list->SelectItem(this);
  }
}

void LocalConfCallListItem::OnHoldBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hold/Resume";
  HoldOrResume();
}

void LocalConfCallListItem::OnHangupBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup";
  HangupConference();
}

void LocalConfCallListItem::OnMenuClicked(wxCommandEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Menu clicked";
  if (event.GetId() == IdHold) {
    HoldOrResume();
  } else if (event.GetId() == IdHangupAll) {
    HangupConference();
  }
}

void LocalConfCallListItem::FillContextMenu(wxMenu& menu) const {
  if (conferenceState_ == State::StateOnHold) {
    // The wording follows the stored state, while the enabling asks the conference at the moment
    // the menu opens.
    menu.Append(IdHold, _("Resume"))->Enable(conference_->CanResume());
  } else {
    menu.Append(IdHold, _("Hold"))->Enable(conference_->CanHold());
  }
  menu.Append(IdHangupAll, _("Hang up all"));
}

void LocalConfCallListItem::OnContextMenu(wxContextMenuEvent& event) {
  // The event carries screen coordinates, while the lines are placed in the row's client
  // coordinates. A point on a line opens that participant's menu, any other point the conference's
  // menu.
  const wxPoint at = ScreenToClient(event.GetPosition());
  for (const auto& [entity, line] : participantLines_) {
    if (wxRect(line->GetPosition(), line->GetSize()).Contains(at)) {
      line->ShowMenu();
      return;
    }
  }
  wxMenu menu;
  FillContextMenu(menu);
  PopupMenu(&menu);
}

void LocalConfCallListItem::HangupConference() {
  if (AsksBeforeLeaving(*conference_)) {
    MessageDialog* question = AskToKeepMeeting(this);
    // Nothing is disconnected until the question is answered. The connections are scoped: they end
    // with the row, so a late answer cannot call into a destroyed one, and asking again drops the
    // connections to the earlier dialog.
    transferYesConnection_ = question->okSignal.connect([this] { OnConferenceTransferYesBtn(); });
    transferNoConnection_ = question->cancelSignal.connect([this] { OnConferenceTransferNoBtn(); });
    return;
  }
  conference_->Disconnect(false);
}

void LocalConfCallListItem::OnConferenceTransferNoBtn() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button ConferenceTransferNo";
  conference_->Disconnect(false);
}

void LocalConfCallListItem::OnConferenceTransferYesBtn() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button ConferenceTransferYes";
  LeaveKeepingOthers(*conference_);
}

void LocalConfCallListItem::HangupClick(const Participant& participant) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup";
  // With two participants, removing one leaves no meeting, so the whole conference ends; from
  // three on, the others can stay. The user's own line means leaving, whatever the count, and with
  // three or more may bring up the question.
  if (participant.entity == OwnAddress() || conference_->GetParticipantCount() < 3) {
    HangupConference();
    return;
  }
  const CallRowServices services = GetCallRowServices();
  if (!services.localCallManager) return;
  // A new hang-up replaces the last one, its call connections and timer.
  pendingHangup_.reset();
  // HangupParticipant takes its participant by value, so it does not depend on the line, which may
  // go while the replacing call is still being set up. The row keeps the object because the call
  // is hung up only after it connects.
  pendingHangup_ = std::make_unique<HangupParticipant>(participant, *services.localCallManager, *services.timers);
  // A participant without a device cannot be reached alone: nothing to
  // say. An address the focus sent that is no SIP address is its fault.
  if (pendingHangup_->Start() == HangupParticipant::BadAddress) {
    PostMeetingNotice((boost::wformat(Tr("%1% cannot be hung up alone")) % participant.displayText).str());
  }
}

void LocalConfCallListItem::DoSetExpanded(bool expand) {
  // The last argument makes the change recursive; it is needed because the controls sit in sizers
  // nested inside the lines.
  GetSizer()->Show(participantsSizer_, expand, true);
  Relayout();
}

}  // namespace gui
