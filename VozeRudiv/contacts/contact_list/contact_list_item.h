#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/weak_ptr.hpp>
#include <wx/image.h>

#include "brisolutils/signal.h"
#include "contacts/contact_list/contact_list_rules.h"
#include "ui/lists/list_item.h"

class wxBitmapButtonEx;
class wxBoxSizer;
class wxSizer;
class wxStaticBitmap;
class wxStaticText;
class wxStaticTextEx;

namespace mdl {
class IOneShotTimer;
class ListContact;
}

namespace gui {

class AfterFrame;
class CalendarPopupOpener;
class ContactCard;
class ContactListWindow;
class TextEditControl;
struct ContactRow;

// The window of a contact row in view, bound to one contact's row model at
// a time (the list keeps a few and binds them as rows scroll into view).
// Collapsed: the chevron (under the pointer), the picture with its presence
// badge, the name, the activity (with its end time) and the note, the busy
// lamp (the in-call status while the contact is in a call), and, while the
// row is hovered or selected, its buttons: chat, dial, and "Transfer to
// here" while a call waits for a target. Expanded: the contact's card and
// the edit line (the contact's state with its menu, edit, delete, as the
// presence allows them). A click on the row selects it, a second click
// opens it.
class ContactListItem : public ListItem {
 public:
  static constexpr int kDialId = 6999;
  static constexpr int kChatId = 7000;
  static constexpr int kTransferId = 7001;
  static constexpr int kSmsId = 7002;
  static constexpr int kIntercomId = 7003;
  static constexpr int kInfoSmsId = 7009;
  static constexpr int kInfoEmailId = 7010;
  static constexpr int kContactStatusId = 7004;
  static constexpr int kEditContactId = 7005;
  static constexpr int kDeleteContactId = 7007;
  static constexpr int kCalendarId = 7008;
  static constexpr int kAvatarSize = 48;

  explicit ContactListItem(ContactListWindow& list);
  ~ContactListItem() override;

  // Shows the row's contact; null: shows nothing.
  void ShowRow(const ContactRow* row);
  const ContactRow* GetRow() const { return row_; }
  // The presence, the busy lamp and the buttons that depend on them.
  void UpdatePresence();
  // After a presence or call-state change: draws again only what the row
  // shows differently (the lamp, the activity, the note; the buttons and
  // the rest laid out anew only when they differ). Most presence documents
  // a list receives change nothing a row shows. True when the row may have
  // changed its size.
  bool ApplyPresenceChange();

  wxStaticTextEx* GetNameText() const { return name_; }
  wxStaticText* GetActivityText() const { return activity_; }
  wxStaticText* GetNoteText() const { return note_; }
  // Shown instead of the note while the contact's presence lets the user
  // change it; a committed edit is sent as the contact's note.
  TextEditControl* GetNoteEdit() const { return noteEdit_; }
  wxStaticBitmap* GetStatusImage() const { return status_; }
  // The compact layout ("/general/compact-contact-list" 1, the row closed):
  // one line of the presence mark, the name, the activity and the note, no
  // picture.
  bool IsCompact() const { return compact_; }
  wxStaticTextEx* GetCompactNameText() const { return compactName_; }
  wxStaticText* GetCompactActivityText() const { return compactActivity_; }
  wxStaticText* GetCompactNoteText() const { return compactNote_; }
  TextEditControl* GetCompactNoteEdit() const { return compactNoteEdit_; }
  wxStaticBitmap* GetCompactStatusImage() const { return compactStatus_; }
  wxStaticBitmap* GetAvatar() const { return avatar_; }
  wxBitmapButtonEx* GetDialButton() const { return dial_; }
  wxBitmapButtonEx* GetChatButton() const { return chat_; }
  wxBitmapButtonEx* GetSmsButton() const { return sms_; }
  wxBitmapButtonEx* GetTransferButton() const { return transfer_; }
  // Shown while the contact's presence names an intercom address.
  wxBitmapButtonEx* GetIntercomButton() const { return intercom_; }
  // "Place on queue": instead of "Transfer to here" while the waiting call
  // can camp on and the contact is in a call.
  wxBitmapButtonEx* GetCampOnButton() const { return campOn_; }
  // "SMS/Email <name> about this call": while a message about a call can
  // be sent (an attendant with a call) to a contact with a way to take it.
  wxBitmapButtonEx* GetInfoSmsButton() const { return infoSms_; }
  wxBitmapButtonEx* GetInfoEmailButton() const { return infoEmail_; }
  // The device look the dial button shows.
  const std::wstring& GetDialImage() const { return dialImage_; }
  ContactCard* GetCard() const { return card_; }
  // Shown while the contact is busy now or soon (its calendar); opens the
  // day's calendar.
  wxBitmapButtonEx* GetCalendarButton() const { return calendar_; }
  const contact_rules::CalendarLook& GetCalendarLook() const { return calendarLook_; }
  CalendarPopupOpener* GetCalendarOpener() const { return calendarOpener_.get(); }
  // The edit line's buttons; null until the row was first opened.
  wxBitmapButtonEx* GetContactStatusButton() const { return statusButton_; }
  wxBitmapButtonEx* GetEditButton() const { return editButton_; }
  wxBitmapButtonEx* GetDeleteButton() const { return deleteButton_; }
  // The picture set the state button shows ("favorite", "heart", ...).
  const std::wstring& GetContactStatusImage() const { return statusImage_; }
  // The picture file the busy lamp shows, and the avatar badge.
  const std::wstring& GetStatusIconName() const { return statusIcon_; }
  int GetBadge() const { return badge_; }
  bool AreButtonsShown() const;
  // Under the pointer, selected, with the keyboard on the row or its
  // buttons, or while a transfer waits for its target.
  bool AreButtonsWanted() const;
  // Whether the activity opens the contact's presence menu.
  bool IsPresenceChangeable() const;
  // That menu under the activity shown; false while the presence lets the
  // user change nothing.
  bool OpenActivityMenuHere();

  // The avatar's corners take the row's colour (zebra shade, hover,
  // selection).
  bool SetBackgroundColour(const wxColour& colour) override;
  // Enter on the focused row presses it: the dial button, or "Transfer to
  // here" while a call waits for a target.
  wxWindow* SetDefaultItem(wxWindow* window) override;
  wxWindow* GetDefaultItem() const override { return defaultItem_; }
  void Placed() override;

  void DialContact();
  void ChatWithContact();
  void TransferToContact();
  void IntercomContact();
  void CampOnContact();
  // "Transfer to here": at once when the menu would hold one entry, else
  // the menu of the contact's numbers (and voicemail) under the button;
  // returns once the user has chosen.
  void OpenTransferMenu();
  // A call row dropped here (by its call id): camped on or transferred to
  // the contact. False when nothing was done.
  bool TakeDroppedCall(const std::wstring& callId);
  void OpenCalendar();
  void CloseCalendar();
  // The state menu under its button; returns when the user has chosen.
  void OpenContactStatusMenu();

 protected:
  void DoSetSelected(bool selected) override;
  void DoSetExpanded(bool expanded) override;
  void ApplyHoverColour() override;
  void RestoreNormalColour() override;

 private:
  // What a closed row draws of its contact's presence and calls, and what
  // shows or hides its buttons, calendar and name marks.
  struct PresenceShown {
    std::wstring statusIcon;
    int badge = 0;
    std::wstring text;
    bool changeable = false;
    std::wstring note;
    bool noteEditable = false;
    // The parts beyond the lamp, the activity and the note: a change there
    // updates the row whole.
    std::vector<bool> buttons;
    std::optional<std::pair<std::wstring, std::wstring>> calendarEvent;
    int calendarState = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> nameMatches;
    bool operator==(const PresenceShown& other) const;
    bool SameBeyondLampTextAndNote(const PresenceShown& other) const;
  };
  PresenceShown ShownOfPresence() const;
  // The lamp and its compact copy.
  void ShowLamp();
  // The activity labels, their link look, the accessible name and the
  // log's line.
  void ShowActivity(const std::wstring& text, bool changeable);
  // Where the name is on the screen, once the screen shows it there (what
  // a test driving the program from outside clicks).
  void LogSpot();
  void LogSpotNow();
  // Writes `line` unless it is the one `last` holds, and keeps it there.
  static void LogOnce(std::wstring& last, std::wstring line);
  // "<what> of \"<name>\" at x,y", the chat and SMS buttons' middles on
  // the screen, once per place, once the screen shows them there.
  void LogButtonSpots();
  // The edit line's buttons' spots, the same way.
  void LogEditLineSpots();
  bool IsCompactSetting() const;
  // The full or the compact layout, as the setting and the opening say.
  void ApplyLayout();
  TextEditControl* MakeNoteEdit(Signal<void(std::wstring)>::Connection& edited);
  void UpdateName();
  void UpdateNote();
  // The card of an opened row, or of a closed one whose text fields a
  // search matched; `rebuild`: made again from the record. True when it
  // came or went.
  bool UpdateCard(bool rebuild);
  // Marks in the name what the search matched ("vCard:FN" of the presence).
  void AddSearchMatches();
  void UpdatePhoto();
  void ComposeAvatar();
  void UpdateButtons();
  void UpdateChevron();
  // The calendar button's look, and its next look-again.
  void UpdateCalendarFreeBusy();
  void CreateContactEditButtons();
  void UpdateContactEditButtons();
  // The intercom and camp-on buttons (into the button panel's sizer), the
  // drop target and the drag (contact_row_actions.cpp).
  void CreateActionButtons(wxWindow* panel, wxSizer* sizer);
  // The buttons of the intercom, the camp-on and the dial device.
  void UpdateActionButtons();
  void StartDrag();
  void OnDragMotion(wxMouseEvent& event);
  void OnChildLeftDown(wxMouseEvent& event);
  void OnChildLeftUp(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event) override;
  void ForwardMouse(wxWindow* child);

  ContactListWindow& list_;
  const ContactRow* row_ = nullptr;
  wxStaticBitmap* chevron_;
  wxStaticBitmap* avatar_;
  wxStaticTextEx* name_;
  wxStaticText* activity_;
  wxStaticText* note_;
  TextEditControl* noteEdit_ = nullptr;
  // Whose note is being typed: the window may be bound to another contact
  // before the edit is committed.
  boost::weak_ptr<mdl::ListContact> noteContact_;
  Signal<void(std::wstring)>::Connection noteEdited_;
  wxStaticBitmap* status_;
  wxBoxSizer* fullColumn_;
  wxBoxSizer* compactLine_;
  wxStaticBitmap* compactStatus_;
  wxStaticTextEx* compactName_;
  wxStaticText* compactActivity_;
  wxStaticText* compactNote_;
  TextEditControl* compactNoteEdit_ = nullptr;
  Signal<void(std::wstring)>::Connection compactNoteEdited_;
  bool compact_ = false;
  // Whether the activity labels show as a link (underlined, hand cursor):
  // their font is set only when that changes.
  std::optional<bool> activityLink_;
  wxWindow* buttons_;
  wxBitmapButtonEx* sms_;
  wxBitmapButtonEx* chat_;
  wxBitmapButtonEx* dial_;
  wxBitmapButtonEx* transfer_;
  wxBitmapButtonEx* intercom_ = nullptr;
  wxBitmapButtonEx* campOn_ = nullptr;
  wxBitmapButtonEx* infoSms_ = nullptr;
  wxBitmapButtonEx* infoEmail_ = nullptr;
  std::wstring dialImage_;
  // Where the left button went down, while a drag may start from there.
  std::optional<wxPoint> pressedAt_;
  class DropTarget;
  wxBoxSizer* cardArea_;
  ContactCard* card_ = nullptr;
  wxBitmapButtonEx* calendar_;
  contact_rules::CalendarLook calendarLook_;
  std::unique_ptr<mdl::IOneShotTimer> calendarTimer_;
  std::unique_ptr<CalendarPopupOpener> calendarOpener_;
  // The person whose calendar the pop-up shows.
  std::wstring calendarPerson_;
  wxBoxSizer* editLine_ = nullptr;
  wxBitmapButtonEx* statusButton_ = nullptr;
  wxBitmapButtonEx* editButton_ = nullptr;
  wxBitmapButtonEx* deleteButton_ = nullptr;
  std::wstring statusImage_;
  wxImage photo_;
  wxColour avatarBackground_;
  std::wstring statusIcon_;
  // What the row last drew of the presence; none until a contact is bound.
  std::optional<PresenceShown> shown_;
  // Whether the name's place was logged since the contact was bound.
  bool spotLogged_ = false;
  // The lines this window last wrote of its presence, calendar and place.
  std::wstring loggedPresence_;
  std::wstring loggedCalendar_;
  std::wstring loggedSpot_;
  std::wstring loggedChatSpot_;
  std::wstring loggedSmsSpot_;
  // The spots are logged after the toolkit's next frame.
  std::unique_ptr<AfterFrame> spotCall_;
  std::unique_ptr<AfterFrame> buttonSpotsCall_;
  std::unique_ptr<AfterFrame> editLineSpotsCall_;
  int badge_ = 0;
  wxWindow* defaultItem_ = nullptr;
};

}  // namespace gui
