#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <wx/bitmap.h>

#include "calls/call_row/call_list_item.h"
#include "engine/call/iadhoc_conf_channel.h"

class wxBitmapButtonEx;
class wxBoxSizer;
class wxContextMenuEvent;
class wxStaticText;

namespace gui {

class HangupParticipant;
class LocalCallSizer;

// The call list's row of the user's own ad-hoc conference: how many calls
// are in the meeting, the conference call's state, hold/resume and hang up
// all, and a line per participant with its own hang-up button. The list
// removes the row when the conference ends. GUI thread.
class LocalConfCallListItem : public CallListItem {
 public:
  enum Ids { IdHangupAll = 7199, IdHold = 7299, IdFirstLine = 7256 };
  static constexpr int kConferenceKind = 1;

  LocalConfCallListItem(ListWindow* list, wxWindow* parent,
                        boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference, wxWindowID id = wxID_ANY,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxTAB_TRAVERSAL, const wxString& name = "LocalConfCallListItem");
  ~LocalConfCallListItem() override;

  // One participant's hang-up (its line's button or menu).
  void HangupClick(const mdl::adhocconf::AdHocConfParticipant& participant);
  // The user leaves; with more than two participants the user is asked
  // whether the others talk on.
  void HangupConference();
  // "sip:<user id>@<domain>" of the signed-in user.
  static std::wstring OwnAddress();

  bool SetBackgroundColour(const wxColour& colour) override;

  // What a test (and a person reading a screenshot) looks at.
  wxStaticText* GetTitleText() const { return titleText_; }
  wxStaticText* GetStateText() const { return stateText_; }
  wxBitmapButtonEx* GetHoldButton() const { return holdButton_; }
  wxBitmapButtonEx* GetHangupAllButton() const { return hangupAllButton_; }
  std::vector<LocalCallSizer*> GetLines() const;
  void FillContextMenu(wxMenu& menu) const;

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool expand) override;

 private:
  using Bitmaps = std::array<wxBitmap, 5>;
  using Participant = mdl::adhocconf::AdHocConfParticipant;
  using Participants = mdl::adhocconf::AdHocConfParticipants;

  void OnHangupBtn(wxCommandEvent& event);
  void OnHoldBtn(wxCommandEvent& event);
  void OnMenuClicked(wxCommandEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnParticipantsUpdated(const Participants& added, const Participants& removed);
  void OnStateChanged();
  void OnTerminated();
  void OnConferenceTransferYesBtn();
  void OnConferenceTransferNoBtn();
  void AddParticipant(const Participant& participant);
  void RemoveParticipant(const Participant& participant);
  void UpdateTitle();
  void UpdateStateText();
  void HoldOrResume();
  void Relayout();

  boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference_;
  int conferenceState_ = 16;
  // Line buttons take ids that no line had before, so a click always
  // reaches its own participant.
  int nextLineId_ = IdFirstLine;

  wxStaticText* titleText_ = nullptr;
  wxStaticText* stateText_ = nullptr;
  wxBitmapButtonEx* holdButton_ = nullptr;
  wxBitmapButtonEx* hangupAllButton_ = nullptr;
  wxBoxSizer* participantsSizer_ = nullptr;
  Bitmaps holdBitmaps_;
  Bitmaps resumeBitmaps_;
  // By the participant's entity.
  std::map<std::wstring, LocalCallSizer*> participantLines_;
  std::unique_ptr<HangupParticipant> pendingHangup_;

  mdl::adhocconf::IAdHocConfChannel::ConfSignal::Connection stateChangedConnection_;
  mdl::adhocconf::IAdHocConfChannel::ConfSignal::Connection terminatedConnection_;
  mdl::adhocconf::IAdHocConfChannel::ConfSignal::Connection recordRequestConnection_;
  mdl::adhocconf::IAdHocConfChannel::ParticipantsSignal::Connection participantsUpdatedConnection_;
  boost::signals2::scoped_connection transferYesConnection_;
  boost::signals2::scoped_connection transferNoConnection_;
};

}  // namespace gui
