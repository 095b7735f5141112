#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "calls/call_row/call_list_item.h"
#include "engine/cti/iadhoc_cti_conf_channel.h"

class wxBitmapButtonEx;
class wxBoxSizer;
class wxContextMenuEvent;
class wxMenu;
class wxStaticText;

namespace gui {

// The row of the ad-hoc conference the server runs for the user's desk
// phone calls: how many are in, its state, hold and hang up all, and one
// line per party with its own hang-up. Every action goes to the server; the
// lines change with its next report. GUI thread.
class CTIConfCallListItem : public CallListItem {
 public:
  static constexpr int kConferenceKind = 1;
  static constexpr int kHangupAllId = 7199;
  static constexpr int kHoldId = 7299;
  static constexpr int kFirstLineHangupId = 7255;

  CTIConfCallListItem(ListWindow* list, wxWindow* parent,
                      const boost::shared_ptr<mdl::adhocconf::IAdHocCTIConfChannel>& conference,
                      wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                      const wxString& name = "CTIConfCallListItem");
  ~CTIConfCallListItem() override;

  bool SetBackgroundColour(const wxColour& colour) override;

  // Hangs one party up: the user's own leg, or any party of a conference
  // of two, ends the conference (asking first when others would stay).
  void HangupClick(const mdl::AdHocCTIConfParticipant& participant);
  void HangupConference();
  // The menu a right click shows over the header.
  wxMenu* MakeContextMenu();

  // For tests: what the row shows.
  wxStaticText* GetTitleText() const { return titleText_; }
  wxStaticText* GetStateText() const { return stateText_; }
  wxBitmapButtonEx* GetHoldButton() const { return holdButton_; }
  wxBitmapButtonEx* GetHangupAllButton() const { return hangupAllButton_; }
  // The lines' names top to bottom, and a line's hang-up button.
  std::vector<std::wstring> GetLineNames() const;
  wxBitmapButtonEx* GetLineHangupButton(const std::wstring& partyId) const;

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool expanded) override;

 private:
  struct Line;
  void UpdateTitle();
  void UpdateStateText();
  void OnStateChanged(const boost::shared_ptr<mdl::adhocconf::IAdHocCTIConfChannel>& conference);
  void OnParticipantsUpdated(const mdl::AdHocCTIConfParticipants& added, const mdl::AdHocCTIConfParticipants& removed);
  void OnTerminated();
  void OnResult(long status, const char* failureText);
  void AddParticipant(const mdl::AdHocCTIConfParticipant& participant);
  void RemoveParticipant(const mdl::AdHocCTIConfParticipant& participant);
  void OnHoldBtn(wxCommandEvent& event);
  void OnHangupBtn(wxCommandEvent& event);
  void OnMenuClicked(wxCommandEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnConferenceTransferYesBtn();
  void OnConferenceTransferNoBtn();
  void ToggleHold();
  void Relayout();
  int NextLineNumber() const;

  boost::shared_ptr<mdl::adhocconf::IAdHocCTIConfChannel> conference_;
  Signal<void(mdl::adhocconf::IAdHocCTIConfChannel::CTIPtr)>::Connection stateChangedConnection_;
  Signal<void(mdl::adhocconf::IAdHocCTIConfChannel::CTIPtr)>::Connection terminatedConnection_;
  mdl::adhocconf::IAdHocCTIConfChannel::CTIParticipantsSignal::Connection participantsUpdatedConnection_;
  Signal<void(boost::shared_ptr<mdl::ILocalCallChannel>, long)>::Connection removeFailedConnection_;
  Signal<void(boost::shared_ptr<mdl::ILocalCallChannel>, long)>::Connection leaveFailedConnection_;
  boost::signals2::scoped_connection transferYesConnection_;
  boost::signals2::scoped_connection transferNoConnection_;
  wxStaticText* titleText_ = nullptr;
  wxStaticText* stateText_ = nullptr;
  wxBitmapButtonEx* holdButton_ = nullptr;
  wxBitmapButtonEx* hangupAllButton_ = nullptr;
  wxBoxSizer* participantsSizer_ = nullptr;
  std::map<mdl::AdHocCTIConfParticipant, std::unique_ptr<Line>> participantLines_;
  std::unique_ptr<wxMenu> contextMenu_;
  bool leaving_ = false;
};

}  // namespace gui
