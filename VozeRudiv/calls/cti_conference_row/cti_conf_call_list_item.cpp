/*
 * Shows one server-run conference as a list row and turns clicks into requests to its channel. The
 * constructor builds the header, connects to the channel's signals, then adds a line for each
 * participant already in and applies the current state. From then on reports drive the display:
 * participant updates add and erase entries in participantLines_, state changes relabel the hold
 * button and move the result handlers to the current host call, and termination removes the row.
 * Buttons and menus share HangupClick, HangupConference and ToggleHold, which ask the channel and
 * leave the labels and lines to its next report.
 */
#include "calls/cti_conference_row/cti_conf_call_list_item.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/conference_row/leave_meeting.h"
#include "calls/local_call_row/call_row_services.h"
#include "engine/cti/icti_call_channel.h"
#include "ui/base/style_colour.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"
#include "ui/lists/list_window.h"

namespace gui {

namespace {

wxString Tr(const char* text) { return wxGetTranslation(text); }

// The user's own leg of the conference, as the server lists it.
constexpr wchar_t kOwnLegId[] = L"-1";

void SetImages(wxBitmapButtonEx* button, const std::wstring& stem) { button->SetBitmapName(stem); }

}  // namespace

// The controls and sizer of one participant, held by plain pointers. The row is the parent of the
// windows and participantsSizer_ holds the sizer, so erasing a Line from the map frees none of
// them; RemoveParticipant has to do that first.
struct CTIConfCallListItem::Line {
  mdl::AdHocCTIConfParticipant participant;
  int number = 0;
  wxBoxSizer* sizer = nullptr;
  wxStaticLine* separator = nullptr;
  wxStaticText* nameText = nullptr;
  wxStaticText* stateText = nullptr;
  wxBitmapButtonEx* hangupButton = nullptr;

  // Leaves the sizer alone, because RemoveParticipant deletes it through participantsSizer_.
  void Destroy() {
    separator->Destroy();
    nameText->Destroy();
    stateText->Destroy();
    hangupButton->Destroy();
  }
};

CTIConfCallListItem::CTIConfCallListItem(ListWindow* list, wxWindow* parent,
                                         const boost::shared_ptr<mdl::adhocconf::IAdHocCTIConfChannel>& conference,
                                         wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                         const wxString& name)
    : CallListItem(list, kConferenceKind, parent, wxVERTICAL, id, pos, size, style, name), conference_(conference) {
  {
    // Holds back repainting until the block ends, so the header does not appear piece by piece.
    wxWindowUpdateLocker freeze(this);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    GetSizer()->Add(header, 0, wxEXPAND);
    titleText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "TitleText");
    header->Add(titleText_, 1, wxEXPAND | wxALL, 5);
    auto* right = new wxBoxSizer(wxHORIZONTAL);
    header->Add(right, 2, wxEXPAND);
    stateText_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "StateText");
    right->Add(stateText_, 1, wxEXPAND | wxALL, 5);
    const auto button = [this, right](int buttonId, const std::wstring& stem, const wxString& tip, const char* n) {
      auto* b = new wxBitmapButtonEx(this, buttonId, ScreenPicture(*this, stem + L"_n.png"), wxDefaultPosition,
                                     wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, n);
      SetImages(b, stem);
      b->SetToolTip(tip);
      right->Add(b, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
      return b;
    };
    holdButton_ = button(kHoldId, L"pause", Tr("Hold"), "HoldButton");
    hangupAllButton_ = button(kHangupAllId, L"hangup", Tr("Hang up all"), "HangupAllButton");
    holdButton_->Bind(wxEVT_BUTTON, &CTIConfCallListItem::OnHoldBtn, this);
    hangupAllButton_->Bind(wxEVT_BUTTON, &CTIConfCallListItem::OnHangupBtn, this);
    // Mouse events do not travel up to the parent window, so a click on either label would be lost
    // to the row unless it is passed on here.
    for (wxWindow* text : {static_cast<wxWindow*>(titleText_), static_cast<wxWindow*>(stateText_)}) {
      text->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
    }
    participantsSizer_ = new wxBoxSizer(wxVERTICAL);
    GetSizer()->Add(participantsSizer_, 0, wxEXPAND | wxALL, 3);
  }
  Bind(wxEVT_CONTEXT_MENU, &CTIConfCallListItem::OnContextMenu, this);
  // The header menu pops up on the row, so its choices arrive here. The header buttons use the
  // same two ids but send wxEVT_BUTTON, which keeps the two paths apart.
  Bind(wxEVT_MENU, &CTIConfCallListItem::OnMenuClicked, this, kHangupAllId);
  Bind(wxEVT_MENU, &CTIConfCallListItem::OnMenuClicked, this, kHoldId);
  UpdateTitle();
  if (conference_) {
    // Connected before the current participants are read. A party that comes through both ways
    // still gets one line, since AddParticipant ignores one it already has.
    participantsUpdatedConnection_ = conference_->ConnectOnCTIParticipantsUpdated(
        [this](auto, const auto& added, const auto& removed, const auto&) { OnParticipantsUpdated(added, removed); });
    stateChangedConnection_ = conference_->ConnectOnCTIStateChanged([this](const auto& c) { OnStateChanged(c); });
    terminatedConnection_ = conference_->ConnectOnCTITerminated([this](auto) { OnTerminated(); });
    for (const auto& participant : conference_->GetCTIParticipants()) AddParticipant(participant);
  }
  SetBackgroundColour(GetStyleColour(L"localconfcalllistitem-normal-background", *wxWHITE));
  // Called by hand for the first state, since the signal only tells of later changes. This also
  // connects the result handlers to the host call.
  if (conference_) OnStateChanged(conference_);
  Relayout();
}

// The handlers hold a bare pointer to this row, so they are cut before any member goes. The two
// dialog connections are scoped and end with their members, so an answer given after that does not
// reach the row.
CTIConfCallListItem::~CTIConfCallListItem() {
  stateChangedConnection_.reset();
  terminatedConnection_.reset();
  participantsUpdatedConnection_.reset();
  removeFailedConnection_.reset();
  leaveFailedConnection_.reset();
}

bool CTIConfCallListItem::SetBackgroundColour(const wxColour& colour) {
  if (holdButton_ != nullptr) holdButton_->SetBackgroundColour(colour);
  if (hangupAllButton_ != nullptr) hangupAllButton_->SetBackgroundColour(colour);
  return CallListItem::SetBackgroundColour(colour);
}

// Works from the inside out: the row places its children, then the parent fits the row, then the
// list refreshes its item. Needed after any change to a label's text or to the set of lines.
void CTIConfCallListItem::Relayout() {
  Layout();
  if (GetParent() != nullptr) GetParent()->Layout();
  if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
  Refresh();
}

void CTIConfCallListItem::UpdateTitle() {
  wxString title = Tr("%1% call(s) in meeting");
  // The number goes in after translation, so a translated text can put %1% wherever its grammar
  // wants it. The count is the channel's own, not the size of participantLines_.
  title.Replace("%1%", wxString::Format("%d", conference_ ? conference_->GetCTIParticipantCount() : 0));
  titleText_->SetLabel(title);
}

void CTIConfCallListItem::UpdateStateText() {
  stateText_->SetLabel(TranslateStatusText(conference_->GetStateText()));
}

void CTIConfCallListItem::OnStateChanged(const boost::shared_ptr<mdl::adhocconf::IAdHocCTIConfChannel>& conference) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call State changed";
  // A null report keeps the channel the row already has.
  if (conference) conference_ = conference;
  UpdateStateText();
  // The button shows what a click would do, not the present state: "play" when the call can be
  // resumed, otherwise "pause", greyed out if it cannot be held either.
  if (conference_->CanResume()) {
    SetImages(holdButton_, L"play");
    holdButton_->SetToolTip(Tr("Resume"));
    holdButton_->Enable(true);
  } else {
    SetImages(holdButton_, L"pause");
    holdButton_->SetToolTip(Tr("Hold"));
    holdButton_->Enable(conference_->CanHold());
  }
  // Each report brings a new host call: its answers to a leave or a removal
  // are the ones that count.
  removeFailedConnection_.reset();
  leaveFailedConnection_.reset();
  // Without a host call both connections stay empty and no failure is reported until a later state
  // change brings one.
  if (const auto host = conference_->GetHostChannel()) {
    removeFailedConnection_ = host->ConnectOnRemoveFromConferenceResult(
        [this](auto, long status) { OnResult(status, "Failed to remove conference call participant."); });
    leaveFailedConnection_ = host->ConnectOnLeaveConferenceResult(
        [this](auto, long status) { OnResult(status, "Failed to leave conference call."); });
  }
  Relayout();
}

// Tells the user about failures only: 200 returns silently, while 300 or 486 posts the translated
// text.
void CTIConfCallListItem::OnResult(long status, const char* failureText) {
  // 299 and below: done.
  if (status < 300) return;
  PostMeetingNotice(Tr(failureText).ToStdWstring());
}

void CTIConfCallListItem::OnParticipantsUpdated(const mdl::AdHocCTIConfParticipants& added,
                                                const mdl::AdHocCTIConfParticipants& removed) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Participants Updated";
  // Additions come first, so a party named in both lists ends up without a line.
  for (const auto& participant : added) AddParticipant(participant);
  for (const auto& participant : removed) RemoveParticipant(participant);
  UpdateTitle();
  Relayout();
}

void CTIConfCallListItem::OnTerminated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle AdHoc Conference Terminated";
  // leaving_ lets the removal be asked for once, however often the end is reported.
  if (leaving_) return;
  leaving_ = true;
  RemoveRowLater(*this);
}

int CTIConfCallListItem::NextLineNumber() const {
  // No two lines present at once share a number (nor a button id).
  int number = 1;
  for (bool taken = true; taken; ++number) {
    taken = false;
    for (const auto& [participant, line] : participantLines_) taken = taken || line->number == number;
    if (!taken) return number;
  }
  return number;
}

void CTIConfCallListItem::AddParticipant(const mdl::AdHocCTIConfParticipant& participant) {
  // A second line for the same party would replace the first in the map and leave its controls on
  // screen with nothing to remove them.
  if (participantLines_.count(participant) != 0) return;
  wxWindowUpdateLocker freeze(this);
  UpdateTitle();
  auto line = std::make_unique<Line>();
  line->participant = participant;
  line->number = NextLineNumber();
  line->sizer = new wxBoxSizer(wxVERTICAL);
  line->separator = new wxStaticLine(this, wxID_ANY);
  line->sizer->Add(line->separator, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
  auto* parts = new wxBoxSizer(wxHORIZONTAL);
  line->sizer->Add(parts, 0, wxEXPAND);
  parts->AddSpacer(10);
  const bool own = participant.id == kOwnLegId;
  const wxString name = own ? wxString(participant.displayName) + " " + Tr("(You)") : wxString(participant.displayName);
  line->nameText = new wxStaticText(this, wxID_ANY, name, wxDefaultPosition, wxDefaultSize, 0, "ParticipantName");
  parts->Add(line->nameText, 1, wxALL, 5);
  line->stateText = new wxStaticText(this, wxID_ANY, Tr("Ongoing"), wxDefaultPosition, wxDefaultSize, 0,
                                     "ParticipantState");
  parts->Add(line->stateText, 1, wxEXPAND | wxALL, 5);
  const int buttonId = kFirstLineHangupId + line->number;
  line->hangupButton = new wxBitmapButtonEx(this, buttonId, ScreenPicture(*this, L"hangup_n.png"), wxDefaultPosition,
                                            wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "ParticipantHangup");
  SetImages(line->hangupButton, L"hangup");
  line->hangupButton->SetToolTip(Tr("Hang up"));
  parts->Add(line->hangupButton, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
  parts->AddSpacer(5);
  // Captures the participant by value, because the reference belongs to the caller and the click
  // comes long after this call.
  line->hangupButton->Bind(wxEVT_BUTTON, [this, participant](wxCommandEvent&) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup";
    HangupClick(participant);
  });
  participantsSizer_->Add(line->sizer, 1, wxEXPAND);
  participantLines_[participant] = std::move(line);
  Relayout();
}

void CTIConfCallListItem::RemoveParticipant(const mdl::AdHocCTIConfParticipant& participant) {
  wxWindowUpdateLocker freeze(this);
  UpdateTitle();
  const auto found = participantLines_.find(participant);
  if (found == participantLines_.end()) return;
  // Removing a sizer deletes the sizer but not the windows in it, so the windows are destroyed
  // first. The map entry goes last because both steps read from it.
  found->second->Destroy();
  participantsSizer_->Remove(found->second->sizer);
  participantLines_.erase(found);
  Relayout();
}

// The map is ordered by participant, not by place on screen, so the names are sorted by their
// vertical position. The positions are only meaningful once the row has been laid out.
std::vector<std::wstring> CTIConfCallListItem::GetLineNames() const {
  std::vector<std::pair<int, std::wstring>> lines;
  for (const auto& [participant, line] : participantLines_) {
    lines.emplace_back(line->nameText->GetPosition().y, line->nameText->GetLabel().ToStdWstring());
  }
  std::sort(lines.begin(), lines.end());
  std::vector<std::wstring> names;
  for (const auto& [y, name] : lines) names.push_back(name);
  return names;
}

wxBitmapButtonEx* CTIConfCallListItem::GetLineHangupButton(const std::wstring& partyId) const {
  for (const auto& [participant, line] : participantLines_) {
    if (participant.partyId == partyId) return line->hangupButton;
  }
  return nullptr;
}

// With four in the meeting, a click on another party removes just that one, while a click on the
// user's own leg asks what to do with the rest. With two left, either click ends the conference,
// as one party alone is no meeting.
void CTIConfCallListItem::HangupClick(const mdl::AdHocCTIConfParticipant& participant) {
  if (participant.id == kOwnLegId || conference_->GetCTIParticipantCount() <= 2) {
    HangupConference();
    return;
  }
  conference_->RemoveParticipant(participant.id);
}

void CTIConfCallListItem::HangupConference() {
  if (conference_->GetCTIParticipantCount() <= 2) {
    conference_->Disconnect(false);
    return;
  }
  // The question does not hold up this method; the answer comes later through one of the two
  // signals. Assigning to the scoped connections also drops those of an earlier question.
  MessageDialog* question = AskToKeepMeeting(this);
  transferYesConnection_ = question->okSignal.connect([this] { OnConferenceTransferYesBtn(); });
  transferNoConnection_ = question->cancelSignal.connect([this] { OnConferenceTransferNoBtn(); });
}

void CTIConfCallListItem::OnConferenceTransferYesBtn() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button ConferenceTransferYes";
  // The others talk on without the user.
  conference_->LeaveConference();
}

void CTIConfCallListItem::OnConferenceTransferNoBtn() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button ConferenceTransferNo";
  // The user does not want the others to go on, so the whole conference ends, as it does with two
  // parties.
  conference_->Disconnect(false);
}

// Decides by the channel's state at the time of the click. Hold is asked for without checking
// CanHold; the greyed button and menu entry are what keep the user from it.
void CTIConfCallListItem::ToggleHold() {
  if (conference_->CanResume()) {
    conference_->Resume();
    if (ListWindow* list = GetListWindow()) list->SelectItem(this);
  } else {
    conference_->Hold();
  }
}

void CTIConfCallListItem::OnHoldBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hold/Resume";
  ToggleHold();
}

void CTIConfCallListItem::OnHangupBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup";
  HangupConference();
}

wxMenu* CTIConfCallListItem::MakeContextMenu() {
  // The row owns the menu. The returned pointer is good until the next call, which destroys the
  // menu it points to.
  contextMenu_ = std::make_unique<wxMenu>();
  if (conference_->CanResume()) {
    contextMenu_->Append(kHoldId, Tr("Resume"))->Enable(true);
  } else {
    contextMenu_->Append(kHoldId, Tr("Hold"))->Enable(conference_->CanHold());
  }
  contextMenu_->Append(kHangupAllId, Tr("Hang up all"));
  return contextMenu_.get();
}

void CTIConfCallListItem::OnContextMenu(wxContextMenuEvent& event) {
  const wxPoint at = ScreenToClient(event.GetPosition());
  for (const auto& [participant, line] : participantLines_) {
    // A line that has no width yet gets an empty rectangle, which contains no point, so the click
    // falls through to the header menu.
    const wxRect area = line->sizer->GetSize().GetWidth() > 0
                            ? wxRect(line->sizer->GetPosition(), line->sizer->GetSize())
                            : wxRect();
    if (area.Contains(at)) {
      wxMenu menu;
      menu.Append(3, Tr("Hang up"));
      // A copy, because a report handled while the menu is open may erase the map entry that
      // participant refers to.
      const auto party = participant;
      menu.Bind(wxEVT_MENU, [this, party](wxCommandEvent&) { HangupClick(party); }, 3);
      PopupMenu(&menu);
      return;
    }
  }
  PopupMenu(MakeContextMenu());
}

void CTIConfCallListItem::OnMenuClicked(wxCommandEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Menu clicked";
  if (event.GetId() == kHoldId) {
    ToggleHold();
  } else if (event.GetId() == kHangupAllId) {
    HangupConference();
  }
}

void CTIConfCallListItem::DoSetExpanded(bool expanded) {
  // Hiding only takes the lines out of the layout; they stay in participantLines_ and go on
  // following reports.
  GetSizer()->Show(participantsSizer_, expanded, true);
  Relayout();
}

}  // namespace gui
