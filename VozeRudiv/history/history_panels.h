#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <wx/panel.h>

#include "history/history_services.h"

class MessageDialog;
class wxBitmapButtonEx;
class wxBoxSizer;
class wxToggleButton;

namespace gui {

class CommHistoryListWindow;
class MediaPlayer;

// What the Log and the Voicemail panel share: the delete button, the media
// player of their rows, the list, and showing as activation. The delete
// question is asked without blocking and goes away when the panel hides, so
// an answer never deletes under a filter the user no longer sees.
class HistoryPanelBase : public wxPanel {
 public:
  ~HistoryPanelBase() override;

  CommHistoryListWindow* GetListWindow() const { return list_; }
  wxBitmapButtonEx* GetDeleteButton() const { return delete_; }
  const boost::shared_ptr<MediaPlayer>& GetMediaPlayer() const { return player_; }
  MessageDialog* GetDeleteQuestion() const { return question_; }
  // Deletes, on the server, the entries of the manager's current filter.
  void ClearLog();
  // Into the page from the tab strip (Return): the keyboard goes on to the
  // list's first row shown, as from the dial field with Down.
  void SetFocus() override;

 protected:
  HistoryPanelBase(wxWindow* parent, HistoryServices services);
  // The bar (its toggles first, then the delete button), the line and the list.
  void Build(wxBoxSizer* bar);
  void OnClearLogButton();
  void OnHistoryItemsChanged();
  // Stops the entry that plays and drops a delete question.
  void OnHidden();

  HistoryServices services_;
  wxBitmapButtonEx* delete_ = nullptr;
  boost::shared_ptr<MediaPlayer> player_;
  CommHistoryListWindow* list_ = nullptr;
  MessageDialog* question_ = nullptr;
  boost::signals2::scoped_connection questionClosed_;
  boost::shared_ptr<boost::signals2::scoped_connection> items_;
};

// The content of the "Log" tab: the All, Missed calls and Inbox toggles, the
// delete button and the history list. Showing it chooses the manager's
// filter (missed calls while new missed calls wait) and activates the list;
// hiding it marks the entries of the filter seen.
class CommHistoryPanel : public HistoryPanelBase {
 public:
  CommHistoryPanel(wxWindow* parent, HistoryServices services);

  bool Show(bool show = true) override;
  // Presses the toggle of the filter (1 all, 2 missed calls, 3 inbox; any
  // other is all), names the delete button after it and, when the manager
  // has another filter, sets it there.
  void SetFilter(int filter, bool refresh);
  void ShowInbox() { SetFilter(3, false); }
  void ShowMissedCalls() { SetFilter(2, false); }
  // For the next hide only.
  void SetMarkSeenOnHide(bool markSeen) { markSeen_ = markSeen; }
  void FocusList();

  wxToggleButton* GetAllToggle() const { return all_; }
  wxToggleButton* GetMissedToggle() const { return missed_; }
  wxToggleButton* GetInboxToggle() const { return inbox_; }

 private:
  void ShowFilter(int filter);

  wxToggleButton* all_;
  wxToggleButton* missed_;
  wxToggleButton* inbox_;
  bool markSeen_ = true;
};

// The content of the "Voicemail" tab: the delete button and the voice
// messages (filter 4). Leaving it never marks messages seen.
class VoicemailPanel : public HistoryPanelBase {
 public:
  VoicemailPanel(wxWindow* parent, HistoryServices services);

  bool Show(bool show = true) override;
  void SetFilterVoicemail();
  void OnSearch(const std::wstring& text);
};

}  // namespace gui
