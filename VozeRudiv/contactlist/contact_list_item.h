#pragma once

#include <string>
#include <vector>

#include <wx/image.h>

#include "lists/list_item.h"

class wxBitmapButtonEx;
class wxBoxSizer;
class wxStaticBitmap;
class wxStaticText;
class wxStaticTextEx;

namespace gui {

class ContactCard;
class ContactListWindow;
struct ContactRow;

// The window of a contact row in view, bound to one contact's row model at
// a time (the list keeps a few and binds them as rows scroll into view).
// Collapsed: the chevron (under the pointer), the picture with its presence
// badge, the name, the activity (with its end time) and the note, the busy
// lamp (the in-call status while the contact is in a call), and, while the
// row is hovered or selected, its buttons: chat, dial, and "Transfer to
// here" while a call waits for a target. Expanded: the contact's card. A
// click on the row selects it, a second click opens it.
class ContactListItem : public ListItem {
 public:
  static constexpr int kDialId = 6999;
  static constexpr int kChatId = 7000;
  static constexpr int kTransferId = 7001;
  static constexpr int kSmsId = 7002;
  static constexpr int kAvatarSize = 48;

  explicit ContactListItem(ContactListWindow& list);
  ~ContactListItem() override;

  // Shows the row's contact; null: shows nothing.
  void ShowRow(const ContactRow* row);
  const ContactRow* GetRow() const { return row_; }
  // The presence, the busy lamp and the buttons that depend on them.
  void UpdatePresence();

  wxStaticTextEx* GetNameText() const { return name_; }
  wxStaticText* GetActivityText() const { return activity_; }
  wxStaticText* GetNoteText() const { return note_; }
  wxStaticBitmap* GetStatusImage() const { return status_; }
  wxStaticBitmap* GetAvatar() const { return avatar_; }
  wxBitmapButtonEx* GetDialButton() const { return dial_; }
  wxBitmapButtonEx* GetChatButton() const { return chat_; }
  wxBitmapButtonEx* GetSmsButton() const { return sms_; }
  wxBitmapButtonEx* GetTransferButton() const { return transfer_; }
  ContactCard* GetCard() const { return card_; }
  // The picture file the busy lamp shows, and the avatar badge.
  const std::wstring& GetStatusIconName() const { return statusIcon_; }
  int GetBadge() const { return badge_; }
  bool AreButtonsShown() const;

  // The avatar's corners take the row's colour (zebra shade, hover,
  // selection).
  bool SetBackgroundColour(const wxColour& colour) override;
  // Enter on the focused row presses it: the dial button, or "Transfer to
  // here" while a call waits for a target.
  wxWindow* SetDefaultItem(wxWindow* window) override;
  wxWindow* GetDefaultItem() const override { return defaultItem_; }

  void DialContact();
  void ChatWithContact();
  void TransferToContact();

 protected:
  void DoSetSelected(bool selected) override;
  void DoSetExpanded(bool expanded) override;
  void ApplyHoverColour() override;
  void RestoreNormalColour() override;

 private:
  void UpdateName();
  void UpdatePhoto();
  void ComposeAvatar();
  void UpdateButtons();
  void UpdateChevron();
  void OnChildLeftDown(wxMouseEvent& event);
  void OnChildLeftUp(wxMouseEvent& event);
  void ForwardMouse(wxWindow* child);

  ContactListWindow& list_;
  const ContactRow* row_ = nullptr;
  wxStaticBitmap* chevron_;
  wxStaticBitmap* avatar_;
  wxStaticTextEx* name_;
  wxStaticText* activity_;
  wxStaticText* note_;
  wxStaticBitmap* status_;
  wxWindow* buttons_;
  wxBitmapButtonEx* sms_;
  wxBitmapButtonEx* chat_;
  wxBitmapButtonEx* dial_;
  wxBitmapButtonEx* transfer_;
  wxBoxSizer* cardArea_;
  ContactCard* card_ = nullptr;
  wxImage photo_;
  wxColour avatarBackground_;
  std::wstring statusIcon_;
  int badge_ = 0;
  bool leftDownOnChild_ = false;
  wxWindow* defaultItem_ = nullptr;
};

}  // namespace gui
