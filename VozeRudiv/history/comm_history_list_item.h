#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/commhistory/history_item.h"
#include "ui/lists/list_item.h"

class wxBitmapButtonEx;
class wxMenu;
class wxSizerItem;
class wxStaticBitmap;
class wxStaticText;
class wxStaticTextEx;
class wxBoxSizer;
class wxPairedTextCtrl;

namespace gui {

class CommHistoryListWindow;
class FaxPanel;
class MediaPlayButton;
class MediaPlayerPanel;
struct CommHistoryRow;

// The window of a history row in view, bound to one entry's row model at a
// time (the list keeps a few and binds them as rows scroll into view).
// Collapsed: the chevron (under the pointer), the party's presence and
// name, the entry's kind and time, and at the right the media button of a
// voicemail, fax or recording, the dial button and, while a call waits for
// a transfer target, "Transfer to here". Expanded: the time in full with
// the duration and number, the media strip or the fax area, and the delete
// button. A click on its labels selects and expands it; a right click
// offers "Copy number".
class CommHistoryListItem : public ListItem {
 public:
  // Window ids within the row.
  static constexpr int kDialId = 6999;
  static constexpr int kDeleteId = 7099;
  static constexpr int kCreateContactId = 7100;
  static constexpr int kTransferId = 7299;
  static constexpr int kContactStatusId = 7799;
  static constexpr int kCopyNumberId = 6024;

  explicit CommHistoryListItem(CommHistoryListWindow& list);
  ~CommHistoryListItem() override;

  // Shows the row (its entry, name and state); null: shows nothing.
  void ShowRow(CommHistoryRow* row);
  CommHistoryRow* GetRow() const { return row_; }
  mdl::commhist::HistoryItemPtr GetHistoryItem() const;

  // The media button and strip follow the player.
  void UpdateMedia();
  // The entry's download ended: the busy animations stop.
  void OnDownloadEnded();

  wxStaticTextEx* GetNameText() const { return nameText_; }
  wxStaticText* GetTimeText() const { return timeText_; }
  wxPairedTextCtrl* GetNumberText() const { return numberText_; }
  wxStaticBitmap* GetTypeBitmap() const { return typeBitmap_; }
  MediaPlayButton* GetPlayButton() const { return playButton_; }
  wxBitmapButtonEx* GetDialButton() const { return dialButton_; }
  // The picture it shows: the device calls are made with.
  const std::wstring& GetDialImage() const { return dialImage_; }
  wxBitmapButtonEx* GetTransferButton() const { return transferButton_; }
  wxBitmapButtonEx* GetDeleteButton() const { return deleteButton_; }
  wxBitmapButtonEx* GetCreateContactButton() const { return createContactButton_; }
  wxBitmapButtonEx* GetContactStatusButton() const { return contactStatusButton_; }
  wxStaticBitmap* GetPresenceBitmap() const { return presenceBitmap_; }
  // The pictures the presence and the state button show (for tests).
  const std::wstring& GetPresenceIconName() const { return presenceIcon_; }
  const std::wstring& GetContactStatusPicture() const { return statusPicture_; }
  MediaPlayerPanel* GetMediaPanel() const { return mediaPanel_; }
  FaxPanel* GetFaxPanel() const { return faxPanel_; }
  wxMenu* GetContextMenu() const { return contextMenu_.get(); }
  // The picture file the kind icon shows (for tests of the table).
  const std::wstring& GetTypeIconName() const { return typeIcon_; }

  // The row's actions, as its buttons start them.
  void DialDestination();
  void TransferToHere();
  void AskToDelete();
  void OnPlayButton();
  void CopyNumber();
  // The state menu (favourite, contact, VIP, blocked) below the state
  // button, and the create menu below the create button.
  void OpenContactStatusMenu();
  void OpenCreateContactMenu();

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool expanded) override;
  void ApplyHoverColour() override;
  void RestoreNormalColour() override;

 private:
  void BuildDetails();
  void BuildMediaArea();
  void UpdateName();
  void UpdatePresence();
  void UpdateContactButtons();
  void PopUpStates(wxWindow* below, bool create);
  void UpdateTimeText();
  void UpdateButtons();
  void UpdateChevron();
  void ShowDetails();
  void OnChildLeftDown(wxMouseEvent& event);
  void OnChildLeftUp(wxMouseEvent& event);
  void OnRightUp(wxMouseEvent& event);
  void ForwardMouse(wxWindow* child, bool rightToo);

  CommHistoryListWindow& list_;
  CommHistoryRow* row_ = nullptr;
  wxStaticBitmap* expandBitmap_;
  wxStaticBitmap* presenceBitmap_;
  wxStaticTextEx* nameText_;
  wxStaticBitmap* typeBitmap_;
  wxStaticText* timeText_;
  wxBoxSizer* detailLine_;
  // Made when the row is first opened.
  wxPairedTextCtrl* numberText_ = nullptr;
  MediaPlayButton* playButton_;
  wxSizerItem* mediaSpacer_;
  wxBitmapButtonEx* dialButton_;
  // The picture the dial button shows (the device calls are made with).
  std::wstring dialImage_;
  wxBitmapButtonEx* transferButton_;
  wxSizerItem* dialSpacer_;
  wxBoxSizer* rowButtons_;
  wxBoxSizer* details_;
  wxBoxSizer* media_;
  MediaPlayerPanel* mediaPanel_ = nullptr;
  FaxPanel* faxPanel_ = nullptr;
  wxBoxSizer* actions_;
  wxBoxSizer* detailButtons_ = nullptr;
  wxBitmapButtonEx* createContactButton_ = nullptr;
  wxBitmapButtonEx* contactStatusButton_ = nullptr;
  wxBitmapButtonEx* deleteButton_ = nullptr;
  std::wstring presenceIcon_;
  // The name's weight and colour as last set (bold, red).
  std::optional<std::pair<bool, bool>> nameLook_;
  std::wstring statusPicture_;
  std::unique_ptr<wxMenu> contextMenu_;
  std::wstring typeIcon_;
  bool leftDownOnChild_ = false;
};

}  // namespace gui
