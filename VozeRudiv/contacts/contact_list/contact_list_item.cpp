/*
 * Shows one contact of the list as a row, opened or closed, in a full or a compact layout. The
 * window is pooled: ShowRow binds it to a contact and refreshes everything, so handlers read row_
 * when they run instead of keeping a contact. Presence changes come in through
 * ApplyPresenceChange, which compares a fresh PresenceShown with the one in shown_ and touches
 * only what differs, or falls back to UpdatePresence. Clicks and edits are passed to list_, which
 * carries them out. Several helpers use row_->contact untested and rely on their callers having
 * checked it.
 */
#include "contacts/contact_list/contact_list_item.h"

#include <tuple>
#include <utility>

#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_validators.h"
#include "brisolutils/timer_source.h"
#include "contacts/calendar_popup/calendar_popup_opener.h"
#include "contacts/contact_list/contact_card.h"
#include "contacts/contact_list/contact_list_operations.h"
#include "contacts/contact_list/contact_list_window.h"
#include "contacts/contact_list/contact_status.h"
#include "contacts/personal_contact/contact_status_menu.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/list_contact.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/subscription/presentity.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/after_frame.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/static_text.h"
#include "ui/controls/text_edit_control.h"
#include "ui/presence_look/presence_status_info.h"

namespace gui {

namespace {

const wxBitmap& Picture(const std::wstring& name) { return ControlLook().GetBitmap(name); }

// A record that has arrived and names no number but a SIP address that is
// not one leaves nothing to send an SMS to; a record still on its way
// counts as having one (asked for here it would start a fetch per row).
bool HasSmsNumber(mdl::ListContact& contact) {
  // The preferred number counts unless it is just the SIP address again and that address doesn't
  // look like a phone number. A SIP address made up of a phone number therefore still passes.
  if (contact.GetRecordState() != mdl::ListContact::VcardRecord) return true;
  const mdl::ContactInfo* record = contact.GetContactInfo(mdl::Contact::Full);
  if (!record) return true;
  const std::wstring number = record->GetPreferredNumber();
  return !number.empty() && (number != record->sipAddress || brisol::IsPhoneNumber(number));
}

wxBitmapButtonEx* SmallButton(wxWindow* parent, int id, const std::wstring& base, const wxString& tip,
                              const wxString& label) {
  auto* button = new wxBitmapButtonEx(parent, id, Picture(base + L"_n.png"), wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_NONE, wxDefaultValidator, "button");
  button->SetBitmapName(base);
  button->SetToolTip(tip);
  button->SetLabel(label);
  return button;
}

}  // namespace

ContactListItem::ContactListItem(ContactListWindow& list)
    : ListItem(&list, &list, wxVERTICAL, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
               "ContactListItem"),
      list_(list) {
  // Holds back painting until the constructor is done, so the half-built row is not seen.
  wxWindowUpdateLocker freeze(this);
  spotCall_ = std::make_unique<AfterFrame>(*this, [this] { LogSpotNow(); });
  buttonSpotsCall_ = std::make_unique<AfterFrame>(*this, [this] { LogButtonSpots(); });
  editLineSpotsCall_ = std::make_unique<AfterFrame>(*this, [this] { LogEditLineSpots(); });
  auto* main = new wxBoxSizer(wxHORIZONTAL);
  GetSizer()->Add(main, 0, wxEXPAND | wxALL, 5);
  chevron_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  // The arrow is shown only under the pointer. Its room is reserved here so that the row's
  // contents don't shift when it comes and goes.
  chevron_->SetMinSize(Picture(L"chevron_up.png").GetSize());
  main->Add(chevron_, 0, wxALIGN_CENTER | wxLEFT, 3);
  avatar_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(kAvatarSize, kAvatarSize), 0,
                               "avatar");
  main->Add(avatar_, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);

  // Kept as a member because ApplyLayout shows or hides the whole column at once.
  fullColumn_ = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* column = fullColumn_;
  main->Add(column, 1, wxALIGN_CENTER_VERTICAL, 0);
  auto* nameLine = new wxBoxSizer(wxHORIZONTAL);
  column->Add(nameLine, 0, wxEXPAND);
  name_ = new wxStaticTextEx(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "nameText");
  name_->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
  nameLine->Add(name_, 1, wxALIGN_CENTER_VERTICAL);
  auto* activityLine = new wxBoxSizer(wxHORIZONTAL);
  column->Add(activityLine, 0, wxEXPAND | wxTOP, 2);
  status_ = new wxStaticBitmap(this, wxID_ANY, Picture(L"empty_18x18.png"), wxDefaultPosition, wxDefaultSize, 0,
                               "statusImage");
  activityLine->Add(status_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
  activity_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "activity");
  activityLine->Add(activity_, 0, wxALIGN_CENTER_VERTICAL);
  note_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END, "note");
  note_->SetForegroundColour(ControlLook().GetStyleColour(L"contactlistitem-notetext", wxColour(80, 80, 80)));
  // An empty note keeps its line while the row is open (UpdateNote).
  note_->SetMinSize(wxSize(-1, note_->GetCharHeight()));
  column->Add(note_, 0, wxEXPAND | wxTOP, 2);
  // MakeNoteEdit copies the colour of note_, so the label has to exist and be coloured before
  // this.
  noteEdit_ = MakeNoteEdit(noteEdited_);
  column->Add(noteEdit_, 0, wxEXPAND | wxTOP, 2);

  // The compact layout: one line of the presence mark, the name, the
  // activity and the note, without the picture.
  compactLine_ = new wxBoxSizer(wxHORIZONTAL);
  main->Add(compactLine_, 1, wxALIGN_CENTER_VERTICAL, 0);
  compactStatus_ = new wxStaticBitmap(this, wxID_ANY, Picture(L"empty_18x18.png"), wxDefaultPosition, wxSize(20, 20),
                                      0, "compactStatusImage");
  compactLine_->Add(compactStatus_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  compactLine_->AddSpacer(10);
  compactName_ = new wxStaticTextEx(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                    "compactNameText");
  compactName_->SetFont(name_->GetFont());
  // Names narrower than this still take 140 pixels, which lines up the activities of neighbouring
  // rows.
  compactName_->SetMinSize(wxSize(140, -1));
  compactLine_->Add(compactName_, 0, wxALIGN_CENTER_VERTICAL);
  compactLine_->AddSpacer(5);
  compactActivity_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                      "compactActivity");
  compactLine_->Add(compactActivity_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  compactLine_->AddSpacer(10);
  compactNote_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END,
                                  "compactNote");
  compactNote_->SetForegroundColour(note_->GetForegroundColour());
  compactLine_->Add(compactNote_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  compactNoteEdit_ = MakeNoteEdit(compactNoteEdited_);
  compactLine_->Add(compactNoteEdit_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  // The row starts in the full layout. ApplyLayout swaps the two when the compact one is wanted.
  main->Show(compactLine_, false);

  // The buttons have a window of their own so that they can be shown, hidden and fitted together.
  buttons_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "buttonPanel");
  auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
  buttons_->SetSizer(buttonSizer);
  sms_ = SmallButton(buttons_, kSmsId, L"sms_small", _("Send SMS"), "SMSButton");
  buttonSizer->Add(sms_, 0, wxALIGN_CENTER_VERTICAL);
  chat_ = SmallButton(buttons_, kChatId, L"chat_small", _("Start chat"), "ChatButton");
  buttonSizer->Add(chat_, 0, wxALIGN_CENTER_VERTICAL);
  dial_ = SmallButton(buttons_, kDialId, L"phone_small", _("Call"), "DialButton");
  buttonSizer->Add(dial_, 0, wxALIGN_CENTER_VERTICAL);
  transfer_ = SmallButton(buttons_, kTransferId, L"transfer_small", _("Transfer to here"), "TransferToHereButton");
  buttonSizer->Add(transfer_, 0, wxALIGN_CENTER_VERTICAL);
  // Has to come before the loop over GetChildren below, which binds the focus handler to the
  // buttons that exist by then.
  CreateActionButtons(buttons_, buttonSizer);
  main->Add(buttons_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  buttons_->Hide();
  // The buttons show while the keyboard is on the row or one of them, as
  // under the pointer: a row reached with Down shows what Return and the
  // arrows reach. Looked at once the keyboard has moved.
  const auto keyboardMoved = [this](wxFocusEvent& event) {
    // Lets the normal focus handling go on.
    event.Skip();
    // While the event runs the focus may still be on its way, and AreButtonsWanted asks where it
    // is. The call is put off until the move is over.
    CallAfter([this] {
      if (buttons_->IsShown() == AreButtonsWanted()) return;
      UpdateButtons();
      Layout();
    });
  };
  Bind(wxEVT_SET_FOCUS, keyboardMoved);
  Bind(wxEVT_KILL_FOCUS, keyboardMoved);
  // Leaving a button may take the keyboard out of the row altogether, and the row itself gets no
  // event for that.
  for (wxWindow* button : buttons_->GetChildren()) button->Bind(wxEVT_KILL_FOCUS, keyboardMoved);
  // At the right end: it stays where it is when the buttons come and go.
  calendar_ = SmallButton(this, kCalendarId, L"calendar_busy", wxString(), "CalendarButton");
  main->Add(calendar_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  calendar_->Hide();
  calendar_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenCalendar(); });

  cardArea_ = new wxBoxSizer(wxVERTICAL);
  GetSizer()->Add(cardArea_, 0, wxEXPAND | wxLEFT | wxRIGHT, 70);
  GetSizer()->AddSpacer(4);

  // These windows receive the mouse in place of the row beneath them, so their presses have to be
  // passed on. The buttons and the note fields are left out because they act on their own clicks.
  for (wxWindow* child : std::initializer_list<wxWindow*>{chevron_, avatar_, name_, activity_, note_, status_,
                                                          compactStatus_, compactName_, compactActivity_,
                                                          compactNote_}) {
    ForwardMouse(child);
  }
  dial_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DialContact(); });
  chat_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChatWithContact(); });
  sms_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    BLOG_INFO(brisol::log_channel::userinteraction) << L"Clicked on Button SMS";
    if (row_ && row_->contact) list_.SendSms(*row_->contact);
  });
  transfer_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenTransferMenu(); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    // Taken in screen coordinates, so that a press on the row and one on a child can be compared
    // alike.
    pressedAt_ = wxGetMousePosition();
    list_.RowPressed(*this, ContactListWindow::PressedPart::Row);
    event.Skip();
  });
}

// Makes the note field of one layout. Its text goes to the contact that was shown when the field
// got the focus, not to the one shown when the change is reported, since the row may have been
// bound anew in between.
TextEditControl* ContactListItem::MakeNoteEdit(Signal<void(std::wstring)>::Connection& edited) {
  auto* edit = new TextEditControl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                   "TextEditControl");
  edit->SetUserFlag(false);
  edit->SetForegroundColour(note_->GetForegroundColour());
  edit->SetUnfocusedText(_("Click to change this person's note"));
  edit->Hide();
  edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    // Held weakly: if the contact is gone by the time the text is committed, nothing is sent.
    noteContact_ = row_ ? row_->contact : nullptr;
  });
  // The connection is handed to the caller's member, one for each of the two fields.
  edited = edit->ConnectTextChanged([this](std::wstring text) {
    if (const auto contact = noteContact_.lock()) list_.SetContactNote(contact, text);
  });
  return edit;
}

// Without settings, or with the value never set, the row uses the full layout.
bool ContactListItem::IsCompactSetting() const {
  const mdl::ISettingsManager* settings = list_.Services().settings;
  return settings && settings->GetInt(L"/general/compact-contact-list", 0) == 1;
}

void ContactListItem::ApplyLayout() {
  // An opened row shows everything, whatever the setting. The windows are
  // shown and hidden only when the layout changes (a rebind keeps them).
  const bool compact = IsCompactSetting() && !IsExpanded();
  if (compact == compact_) return;
  compact_ = compact;
  // The avatar sits directly in the main sizer, which is not kept as a member.
  wxSizer* main = avatar_->GetContainingSizer();
  main->Show(avatar_, !compact_);
  main->Show(fullColumn_, !compact_);
  main->Show(compactLine_, compact_);
}

ContactListItem::~ContactListItem() {
  // Its pop-up is a child of the calendar button.
  calendarOpener_.reset();
}

void ContactListItem::ForwardMouse(wxWindow* child) {
  child->Bind(wxEVT_LEFT_DOWN, &ContactListItem::OnChildLeftDown, this);
  child->Bind(wxEVT_LEFT_UP, &ContactListItem::OnChildLeftUp, this);
  child->Bind(wxEVT_MOTION, &ContactListItem::OnDragMotion, this);
}

// Each kind of line brings its own `last`, so only direct repeats are dropped: A, A, B, A writes
// A, B, A.
void ContactListItem::LogOnce(std::wstring& last, std::wstring line) {
  if (line == last) return;
  BLOG_DEBUG(brisol::log_channel::gui) << line;
  last = std::move(line);
}

// Binds the window to a row, or to none when null. The focus is dealt with before row_ changes,
// the layout is chosen before the parts are filled, and a row without a contact leaves early.
// DoSetExpanded calls it with the row it already has, to build everything for the new state.
void ContactListItem::ShowRow(const ContactRow* row) {
  // A note being typed is committed to its own contact before the window
  // shows another.
  wxWindow* focus = wxWindow::FindFocus();
  // The same person listed again as a new contact object is no other
  // contact: the note goes on being typed, and is sent with the new object.
  const bool samePerson = row && row_ && row->person == row_->person;
  if ((focus == noteEdit_ || focus == compactNoteEdit_) && (!row || row->contact != noteContact_.lock())) {
    if (samePerson) {
      noteContact_ = row->contact;
    } else {
      // Taking the focus away makes the field commit its text while noteContact_ still names the
      // old contact.
      SetFocus();
    }
  }
  row_ = row;
  // Dropped with the old contact: a snapshot of one person must not be compared with the presence
  // of another.
  shown_.reset();
  spotLogged_ = false;
  // Another person's calendar is not this one's; the same person's stays
  // open while the row is shown again.
  std::wstring shown = row_ && row_->contact ? row_->person : std::wstring();
  // The person is compared, not the contact object, so a new object for the same person leaves the
  // pop-up alone.
  if (shown != calendarPerson_) calendarOpener_.reset();
  calendarPerson_ = std::move(shown);
  if (!row_ || !row_->contact) {
    // A recheck still pending belongs to the contact that was shown before.
    calendarTimer_.reset();
    // The card lets its contact go with the row.
    if (card_) {
      card_->ShowContact(nullptr);
      card_->Hide();
    }
    // The edit line exists only once the row has been opened.
    if (editLine_) GetSizer()->Show(editLine_, false, true);
    return;
  }
  wxWindowUpdateLocker freeze(this);
  // Comes first because UpdateNote shows its fields according to compact_.
  ApplyLayout();
  UpdateName();
  // The picture has to be loaded before UpdatePresence, which draws it together with the badge.
  UpdatePhoto();
  UpdatePresence();
  // Asks for a rebuild because a card already showing may still hold the contact of the previous
  // binding.
  UpdateCard(true);
  // The edit buttons are made at the first opening, so rows that stay closed do without those
  // windows.
  if (IsExpanded()) CreateContactEditButtons();
  if (editLine_) GetSizer()->Show(editLine_, IsExpanded(), true);
  UpdateContactEditButtons();
  UpdateChevron();
  Layout();
}

void ContactListItem::UpdateName() {
  name_->SetLabel(row_->contact->GetDisplayName());
  compactName_->SetLabel(row_->contact->GetDisplayName());
  AddSearchMatches();
}

// Marks the matched parts of the name in both layouts. The mark is taken off again when the search
// is over, there is no presence or no usable range is found.
void ContactListItem::AddSearchMatches() {
  const auto presentity = row_->contact->GetPresentity();
  mdl::Presentity::Field match;
  bool first = true;
  if (list_.IsHighlighting() && presentity && presentity->GetField(L"vCard:FN", match)) {
    for (const auto& [start, end] : match.GetRanges()) {
      // A range that ends before it starts is skipped and doesn't count as the first.
      if (end < start) continue;
      name_->SetHighlight(true, start, end, first);
      compactName_->SetHighlight(true, start, end, first);
      // True goes along with the first usable range only. If it is still true after the loop,
      // nothing was marked.
      first = false;
    }
  }
  if (first) {
    name_->SetHighlight(false, 0, 0, true);
    compactName_->SetHighlight(false, 0, 0, true);
  }
}

// Takes the picture of the record, and the stock avatar when there is no record or its bytes give
// no image. Either is scaled to the avatar's size once here, so ComposeAvatar can redraw without
// scaling again.
void ContactListItem::UpdatePhoto() {
  photo_ = wxImage();
  if (const mdl::ContactInfo* record = row_->contact->GetContactInfo(mdl::Contact::Full)) {
    photo_ = ImageFromBytes(record->image);
  }
  if (!photo_.IsOk()) photo_ = Picture(L"avatar_user.png").ConvertToImage();
  if (photo_.IsOk()) photo_.Rescale(kAvatarSize, kAvatarSize, wxIMAGE_QUALITY_HIGH);
  // An invalid colour equals no real one, so the next SetBackgroundColour composes the new picture
  // even if the row's colour stays the same.
  avatarBackground_ = wxColour();
}

// Draws the photo and the badge onto the row's present colour. The colour is part of the finished
// bitmap, so this has to run again whenever the background, the badge or the photo changes.
void ContactListItem::ComposeAvatar() {
  if (!photo_.IsOk()) return;
  avatarBackground_ = GetBackgroundColour();
  avatar_->SetBitmap(LoadBitmapWithAlpha(wxBitmap(photo_), avatarBackground_, badge_));
}

bool ContactListItem::SetBackgroundColour(const wxColour& colour) {
  const bool changed = ListItem::SetBackgroundColour(colour);
  // The note field reads as the row's text until hovered or focused.
  for (TextEditControl* edit : {noteEdit_, compactNoteEdit_}) {
    if (!edit) continue;
    edit->SetNormalBackgroundColour(colour);
    edit->SetHoverBackgroundColour(MixColours(colour, 15));
    edit->SetFocusBackgroundColour(MixColours(colour, 15));
  }
  // Composing is skipped when the avatar already stands on this colour.
  if (colour != avatarBackground_) ComposeAvatar();
  return changed;
}

// Split in two so that ApplyPresenceChange can ask for the second half alone.
bool ContactListItem::PresenceShown::operator==(const PresenceShown& other) const {
  return statusIcon == other.statusIcon && badge == other.badge && text == other.text &&
         changeable == other.changeable && note == other.note && noteEditable == other.noteEditable &&
         SameBeyondLampTextAndNote(other);
}

// A difference in one of these calls for a full UpdatePresence. The lamp, badge, activity and note
// can be updated one by one.
bool ContactListItem::PresenceShown::SameBeyondLampTextAndNote(const PresenceShown& other) const {
  return buttons == other.buttons && calendarEvent == other.calendarEvent && calendarState == other.calendarState &&
         nameMatches == other.nameMatches;
}

// Collects what the row would show of the presence without touching a window, which makes it cheap
// enough for every change. A value the row takes from the presence has to be included here, or a
// change in it alone goes unnoticed. Needs a bound contact.
ContactListItem::PresenceShown ContactListItem::ShownOfPresence() const {
  PresenceShown shown;
  mdl::ListContact& contact = *row_->contact;
  const auto settings = list_.Services().remoteSettings ? list_.Services().remoteSettings() : nullptr;
  const auto presentity = contact.GetPresentity();
  const PresenceLook look = LookOfPresence(presentity, contact.HasActiveDialogs(), settings.get(), list_.Services().settings);
  shown.statusIcon = look.statusIcon;
  shown.badge = look.badge;
  shown.text = look.text;
  shown.changeable = IsPresenceChangeable();
  if (presentity) {
    shown.note = presentity->GetNote();
    shown.noteEditable = presentity->IsNoteUpdateAllowed() && list_.CanEditPresence();
  }
  // What UpdateButtons and UpdateActionButtons read of the presence.
  resip::Uri intercom;
  // The record is asked for only when it has already arrived, so that taking the snapshot starts
  // no fetch.
  const mdl::ContactInfo* record =
      contact.GetRecordState() == mdl::ListContact::VcardRecord ? contact.GetContactInfo(mdl::Contact::Full) : nullptr;
  const contact_rules::AboutCallMessages about =
      contact_rules::AboutCallMessagesTo(list_.CanSendSms(contact), presentity.get(), record);
  // In order: chat possible, intercom offered, transfer with camp-on possible, SMS and e-mail
  // about a call. They are only compared with the previous set; the buttons work out their own
  // state.
  shown.buttons = {presentity && !presentity->GetUri().host().empty() && presentity->HasMessageCapability(),
                   presentity && presentity->GetIntercomUri(intercom),
                   list_.IsTransferWaiting() && list_.CanCampOn(contact), about.sms, about.email};
  mdl::PidfPresence::CalendarEvent event;
  if (presentity && presentity->GetCalendarEvent(event)) shown.calendarEvent = event;
  shown.calendarState = contact.GetCalendarState();
  mdl::Presentity::Field match;
  if (list_.IsHighlighting() && presentity && presentity->GetField(L"vCard:FN", match)) {
    shown.nameMatches.assign(match.GetRanges().begin(), match.GetRanges().end());
  }
  return shown;
}

void ContactListItem::ShowLamp() {
  // A picture name that isn't known throws, and the row then shows the empty lamp. shown_ keeps
  // the name that was asked for, so the failed name is not tried again at each unchanged update.
  try {
    status_->SetBitmap(Picture(statusIcon_));
  } catch (const std::invalid_argument&) {
    statusIcon_ = L"empty_18x18.png";
    status_->SetBitmap(Picture(statusIcon_));
  }
  // Copied from the full layout's lamp, so the fallback holds for both.
  compactStatus_->SetBitmap(status_->GetBitmap());
}

void ContactListItem::ShowActivity(const std::wstring& text, bool changeable) {
  const std::wstring name = row_->contact->GetDisplayName();
  // A screen reader reads the row as the list shows it: who, and how.
  SetAccessibleName(*this, name + (text.empty() ? L"" : L", " + text));
  // Every row is updated on every change of the list: only a line that
  // differs from the one this window wrote last is worth writing.
  LogOnce(loggedPresence_, L"Update Presence of " + name + L": " + text);
  // A link while the menu behind it can change something.
  for (wxStaticText* shown : {activity_, compactActivity_}) {
    // Each is set only when it changes: a new font restyles the label, and
    // a pooled row is bound again at every scroll step.
    if (shown->GetLabel() != text) shown->SetLabel(text);
    if (activityLink_ != changeable) {
      shown->SetCursor(changeable ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
      wxFont font = shown->GetFont();
      font.SetUnderlined(changeable);
      shown->SetFont(font);
    }
  }
  // Set after the loop because both labels are compared with the old value. Set inside it, the
  // second would miss the change.
  activityLink_ = changeable;
}

void ContactListItem::LogSpot() { spotCall_->Request(); }

// Asks for the positions to be logged again, but only for the parts now showing. The logging
// itself waits for the frame, when the coordinates are those on the screen.
void ContactListItem::Placed() {
  LogSpot();
  if (buttons_->IsShown()) buttonSpotsCall_->Request();
  if (card_ && card_->IsShown()) card_->LogMenuSpotsAfterFrame();
  if (editLine_ && IsExpanded()) editLineSpotsCall_->Request();
}

void ContactListItem::LogSpotNow() {
  // A row not yet on the screen leaves spotLogged_ false, so ApplyPresenceChange asks again later.
  if (!row_ || !row_->contact || !IsShownOnScreen()) return;
  spotLogged_ = true;
  const wxRect area = name_->GetScreenRect();
  // The middle of the name is logged: a name at x 100 and 50 wide gives 125.
  LogOnce(loggedSpot_, L"Contact row \"" + row_->contact->GetDisplayName() + L"\" at " +
                           std::to_wstring(area.x + area.width / 2) + L"," + std::to_wstring(area.y + area.height / 2));
}

// Redraws everything that depends on the presence. The snapshot is taken first, since badge_ and
// statusIcon_ come from it and are read by ShowLamp and ComposeAvatar.
void ContactListItem::UpdatePresence() {
  if (!row_ || !row_->contact) return;
  shown_ = ShownOfPresence();
  badge_ = shown_->badge;
  statusIcon_ = shown_->statusIcon;
  ShowLamp();
  ShowActivity(shown_->text, shown_->changeable);
  LogSpot();
  UpdateNote();
  ComposeAvatar();
  UpdateButtons();
  UpdateContactEditButtons();
  AddSearchMatches();
  UpdateCalendarFreeBusy();
  // The list measures the row again after a presence change.
  UpdateCard(false);
  Layout();
}

// Answers true when the row was laid out again. False means that nothing changed, or just the lamp
// or the badge, neither of which moves anything.
bool ContactListItem::ApplyPresenceChange() {
  if (!row_ || !row_->contact) return false;
  // An open row's card and a search's marks show far more of the presence
  // than the lamp, the activity and the note: such a row is updated whole.
  if (!shown_ || IsExpanded() || list_.IsHighlighting() || (card_ && card_->IsShown())) {
    UpdatePresence();
    return true;
  }
  PresenceShown now = ShownOfPresence();
  if (now == *shown_) {
    // A row bound before its window showed tells where it is once.
    if (!spotLogged_) LogSpot();
    return false;
  }
  if (!now.SameBeyondLampTextAndNote(*shown_)) {
    UpdatePresence();
    return true;
  }
  // Puts the new snapshot in place and keeps the old one for the comparisons below. Both are
  // needed, as each part is redrawn only if its own values differ.
  const PresenceShown was = std::exchange(*shown_, std::move(now));
  const PresenceShown& is = *shown_;
  if (is.statusIcon != was.statusIcon) {
    statusIcon_ = is.statusIcon;
    ShowLamp();
  }
  if (is.badge != was.badge) {
    badge_ = is.badge;
    ComposeAvatar();
  }
  // The link look is part of the activity line, so a changed permission redraws it even when the
  // text is the same.
  const bool text = is.text != was.text || is.changeable != was.changeable;
  const bool note = is.note != was.note || is.noteEditable != was.noteEditable;
  if (text) ShowActivity(is.text, is.changeable);
  if (note) UpdateNote();
  // The lamp's pictures are of one size: a new one moves nothing.
  if (!text && !note) return false;
  Layout();
  LogSpot();
  return true;
}

// Shows, refreshes or hides the card and answers whether it appeared or disappeared. An open row
// has the full card; a closed one has a card only while search marks are on and a text field
// matched. Without `rebuild`, a visible card of the same kind just follows the presence.
bool ContactListItem::UpdateCard(bool rebuild) {
  const bool wasShown = card_ && card_->IsShown();
  // A closed row shows the text fields a search matched.
  const bool matchesOnly = !IsExpanded() && list_.IsHighlighting() && ContactCard::HasTextMatches(*row_->contact);
  if (!IsExpanded() && !matchesOnly) {
    if (card_) card_->Show(false);
    return wasShown;
  }
  // Made when first needed, then hidden and reused for as long as the window lives.
  if (!card_) {
    card_ = new ContactCard(this, list_);
    cardArea_->Add(card_, 0, wxEXPAND | wxBOTTOM, 4);
  }
  // A card that was hidden may be out of date, and one switching between matches and all lines
  // needs other contents. Both are shown afresh.
  if (rebuild || !wasShown || card_->IsMatchesOnly() != matchesOnly) {
    card_->ShowContact(row_->contact, matchesOnly);
  } else {
    card_->UpdatePresence();
  }
  card_->Show(true);
  return !wasShown;
}

void ContactListItem::UpdateNote() {
  const auto presentity = row_->contact->GetPresentity();
  const std::wstring note = presentity ? presentity->GetNote() : std::wstring();
  const bool editable = presentity && presentity->IsNoteUpdateAllowed() && list_.CanEditPresence();
  // Only the layout shown has its note fields shown (a shown window counts
  // in its sizer's layout even while the sizer is hidden).
  for (auto [text, edit, layout] : {std::tuple{note_, noteEdit_, !compact_},
                                    std::tuple{compactNote_, compactNoteEdit_, compact_}}) {
    // Of the four note windows at most one is visible: the field if the user may edit the note,
    // otherwise the label, and only in the current layout.
    if (text->GetLabel() != note) text->SetLabel(note);
    // An open row keeps the full layout's note line whether a note is
    // there or not: the card below it stays put at every presence change.
    const bool keepLine = text == note_ && IsExpanded();
    // An open row without a note keeps an empty line here, while a closed one gives up the space.
    text->Show(layout && !editable && (!note.empty() || keepLine));
    edit->Show(layout && editable);
    edit->SetEditable(editable);
    edit->SetHintText(editable ? _("<Enter note>") : wxString());
    // What the user is typing stays until they commit it.
    if (editable && wxWindow::FindFocus() != edit) edit->ChangeValue(note);
  }
}

// Decides how the calendar button looks and when to look again. The result depends on the time as
// well as on the presence, so it may start a timer that calls this method once more.
void ContactListItem::UpdateCalendarFreeBusy() {
  // Each decision sets its own recheck, so one left from an earlier decision is dropped first.
  calendarTimer_.reset();
  if (!row_ || !row_->contact) return;
  const auto remote = list_.Services().remoteSettings ? list_.Services().remoteSettings() : nullptr;
  const auto presentity = row_->contact->GetPresentity();
  std::optional<std::pair<std::wstring, std::wstring>> event;
  mdl::PidfPresence::CalendarEvent found;
  // unused
  if (remote && remote->IsFeatureEnabled(mdl::feature::kCalendarIntegration) && presentity &&
      presentity->GetCalendarEvent(found)) {
    event = found;
  }
  // Without remote settings the threshold is 3600.
  const int threshold = remote ? remote->GetExchangeBusyThreshold() : 3600;
  calendarLook_ = contact_rules::DecideCalendar(event, row_->contact->GetCalendarState(),
                                                list_.Now(), threshold);
  LogOnce(loggedCalendar_, L"Calendar of " + row_->contact->GetDisplayName() + L": " +
                               std::to_wstring(static_cast<int>(calendarLook_.kind)));
  if (calendarLook_.kind == contact_rules::CalendarLook::kBusy) {
    calendar_->SetBitmapName(L"calendar_busy");
    calendar_->SetToolTip(_("Exchange: The user is busy.\nClick to open today's calendar."));
  } else if (calendarLook_.kind == contact_rules::CalendarLook::kSoonBusy) {
    calendar_->SetBitmapName(L"calendar_soon_busy");
    calendar_->SetToolTip(contact_rules::SoonBusyText(threshold));
  }
  calendar_->Show(calendarLook_.kind != contact_rules::CalendarLook::kHidden);
  // No value means that time alone won't change the look, and the next presence update decides
  // again.
  if (calendarLook_.recheckMs) {
    calendarTimer_ = list_.Timers().StartOneShot(static_cast<unsigned>(*calendarLook_.recheckMs), [this] {
      UpdateCalendarFreeBusy();
      Layout();
    });
  }
}

void ContactListItem::OpenCalendar() {
  if (!row_ || !row_->contact) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Calendar";
  const auto presentity = row_->contact->GetPresentity();
  if (!presentity) return;
  // Made at the first click and kept for the next ones, until ShowRow binds another person or the
  // list closes it.
  if (!calendarOpener_) {
    calendarOpener_ = std::make_unique<CalendarPopupOpener>(list_.CalendarServices(), list_.Services().settings);
  }
  CalendarOwner owner;
  owner.address = ContactListOperations::AddressOf(*row_->contact);
  owner.name = row_->contact->GetDisplayName();
  presentity->GetTrimmedPersonText(owner.mailbox);
  presentity->GetBracedPersonText(owner.calendarFolder);
  calendarOpener_->Open(*calendar_, owner);
}

void ContactListItem::CloseCalendar() { calendarOpener_.reset(); }

// Adds the line with the state, edit and delete buttons. Further calls do nothing. It goes in just
// before the last item of the row's sizer: with the constructor's three items (main line, card
// area, spacer) that is index 2.
void ContactListItem::CreateContactEditButtons() {
  if (editLine_) return;
  editLine_ = new wxBoxSizer(wxHORIZONTAL);
  editLine_->AddSpacer(20);
  statusButton_ = SmallButton(this, kContactStatusId, L"favorite_hollow", _("Set this contact's state"),
                              "ContactStatusButton");
  editLine_->Add(statusButton_, 0, wxLEFT | wxTOP | wxBOTTOM, 5);
  editButton_ = SmallButton(this, kEditContactId, L"edit_contact_small", _("Edit this contact"), "EditContactButton");
  editLine_->Add(editButton_, 0, wxLEFT | wxTOP | wxBOTTOM, 5);
  deleteButton_ = SmallButton(this, kDeleteContactId, L"remove_small", _("Delete this contact"), "DeleteContactButton");
  editLine_->Add(deleteButton_, 0, wxLEFT | wxTOP | wxBOTTOM, 5);
  editLine_->AddSpacer(5);
  // Below the card, which sits above the closing spacer.
  GetSizer()->Insert(GetSizer()->GetItemCount() - 1, editLine_, 0, wxEXPAND, 0);
  statusButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenContactStatusMenu(); });
  editButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Edit Contact";
    // The contact is looked up at the click, so the button acts on whoever the row shows then.
    if (row_ && row_->contact) list_.Operations().Edit(row_->contact);
  });
  deleteButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Delete Contact";
    if (row_ && row_->contact) list_.Operations().Delete(row_->contact);
  });
}

// Sets the buttons by what the presence permits. Without a presence the whole line is hidden,
// since none of the three can be decided.
void ContactListItem::UpdateContactEditButtons() {
  if (!editLine_ || !IsExpanded() || !row_ || !row_->contact) return;
  const auto presentity = row_->contact->GetPresentity();
  if (!presentity) {
    GetSizer()->Show(editLine_, false, true);
    Layout();
    return;
  }
  // A presence that came after the opening brings the line.
  GetSizer()->Show(editLine_, true, true);
  const bool editable = presentity->IsEditable();
  const bool personalApi =
      list_.Services().settings && list_.Services().settings->GetBool(L"/configuration/personalcontactapi", false);
  editButton_->Show(editable);
  // Deleting needs both an editable contact and the personal contact setting, which counts as off
  // when missing. Editing needs only the first.
  deleteButton_->Show(editable && personalApi);
  statusImage_ = ContactStatus::ButtonImageFor(presentity->GetContactStatus(), presentity->GetInList());
  statusButton_->SetBitmapName(statusImage_);
  // The state button is useful if the contact can be either added or removed.
  statusButton_->Show(presentity->IsRemovable() || presentity->IsAddable());
  Layout();
  // Asked for after the layout, as the buttons may just have moved.
  editLineSpotsCall_->Request();
}

void ContactListItem::LogEditLineSpots() {
  // Where the line's buttons are once the screen shows them: what a test
  // driving the program from outside clicks.
  if (!row_ || !row_->contact || !IsExpanded() || !editButton_) return;
  const std::wstring name = row_->contact->GetDisplayName();
  for (const auto& [button, label] : {std::pair<wxWindow*, const wchar_t*>{editButton_, L"Edit"},
                                      {deleteButton_, L"Delete"}}) {
    // Buttons hidden by the contact's permissions have no position worth logging.
    if (!button->IsShownOnScreen()) continue;
    const wxRect area = button->GetScreenRect();
    BLOG_DEBUG(brisol::log_channel::gui) << L"Contact edit line \"" << name << L"\" button \"" << label << L"\" at "
                                         << area.x + area.width / 2 << L"," << area.y + area.height / 2;
  }
}

void ContactListItem::OpenContactStatusMenu() {
  if (!row_ || !row_->contact) return;
  // The row may show another contact once the menu is closed.
  const boost::shared_ptr<mdl::ListContact> contact = row_->contact;
  ContactListWindow& list = list_;
  const auto remote = list.Services().remoteSettings ? list.Services().remoteSettings() : nullptr;
  ContactStatusMenu menu(remote && remote->IsFeatureEnabled(mdl::feature::kContactStatus));
  // The handler holds the contact and the list, not the row. The connection is scoped and ends
  // with this method, as the menu does.
  boost::signals2::scoped_connection chosen = menu.ConnectSelected([&list, contact](int state) {
    list.Operations().Choose(contact, static_cast<ContactStatus::ContactStatusID>(state));
  });
  const wxPoint at = statusButton_->GetPosition();
  // The button is a child of the row, so its position is already in the row's coordinates. Adding
  // its height opens the menu right below it.
  PopupMenu(&menu, at.x, at.y + statusButton_->GetSize().GetHeight());
}

// Decides which buttons the contact offers, whether their panel is visible, and which of them is
// the row's default action. Hovering, selection, focus and presence changes all lead here.
void ContactListItem::UpdateButtons() {
  if (!row_ || !row_->contact) return;
  const auto presentity = row_->contact->GetPresentity();
  const bool chat = list_.Services().openChat && presentity && !presentity->GetUri().host().empty() &&
                    presentity->HasMessageCapability();
  // Chat needs a handler in the services, an address with a host, and a presence that says it
  // takes messages.
  chat_->Show(chat);
  sms_->Show(list_.CanSendSms(*row_->contact) && HasSmsNumber(*row_->contact));
  dial_->Show(true);
  // Goes before the default action is chosen below, which asks whether campOn_ is shown.
  UpdateActionButtons();
  buttons_->Show(AreButtonsWanted());
  buttons_->Layout();
  // The panel takes the size of the buttons left in it, so hidden ones leave no gap.
  buttons_->Fit();
  // With no transfer waiting the default is to dial. With one waiting it is camp-on where that is
  // shown, and a plain transfer otherwise.
  wxWindow* action = !list_.IsTransferWaiting() ? dial_ : campOn_->IsShown() ? campOn_ : transfer_;
  SetLinkedWindow(action);
  // Only the focused row moves its default item, and only if it is a different one.
  if (IsFocused() && defaultItem_ != action) SetDefaultItem(action);
  if (buttons_->IsShown()) {
    if (chat || sms_->IsShown()) buttonSpotsCall_->Request();
  }
}

void ContactListItem::LogButtonSpots() {
  // Where the buttons are once the screen shows the row laid out: what a
  // test driving the program from outside clicks.
  if (!row_ || !row_->contact) return;
  // Each button remembers its own last line, so a move of one doesn't log the other again.
  for (auto [button, logged, what] : {std::tuple<wxWindow*, std::wstring*, const wchar_t*>{chat_, &loggedChatSpot_,
                                                                                          L"Chat button"},
                                      {sms_, &loggedSmsSpot_, L"SMS button"}}) {
    if (!button->IsShownOnScreen()) continue;
    const wxRect area = button->GetScreenRect();
    LogOnce(*logged, std::wstring(what) + L" of \"" + row_->contact->GetDisplayName() + L"\" at " +
                         std::to_wstring(area.x + area.width / 2) + L"," + std::to_wstring(area.y + area.height / 2));
  }
}

wxWindow* ContactListItem::SetDefaultItem(wxWindow* window) {
  // Remembered so that UpdateButtons can tell whether the default has changed.
  defaultItem_ = window;
  return ListItem::SetDefaultItem(window);
}

bool ContactListItem::AreButtonsShown() const { return buttons_->IsShown(); }

// A waiting transfer shows the buttons on every row, so that a target can be picked anywhere.
// Otherwise the pointer, the selection or the keyboard has to be on this row.
bool ContactListItem::AreButtonsWanted() const {
  wxWindow* keyboard = FindFocus();
  const bool keyboardHere = keyboard != nullptr && (keyboard == this || IsDescendant(keyboard));
  return IsHovered() || IsSelected() || keyboardHere || list_.IsTransferWaiting();
}

void ContactListItem::UpdateChevron() {
  // Clearing the bitmap doesn't move the row, as the constructor fixed the minimum size.
  if (IsHovered()) {
    chevron_->SetBitmap(Picture(IsExpanded() ? L"chevron_down.png" : L"chevron_up.png"));
  } else {
    chevron_->SetBitmap(wxNullBitmap);
  }
}

void ContactListItem::DoSetSelected(bool) {
  UpdateButtons();
  Layout();
}

void ContactListItem::DoSetExpanded(bool) {
  // Opening changes the layout, the note line, the card and the edit line, so the same row is
  // bound again as a whole. The list hears of the new size only after that.
  ShowRow(row_);
  list_.RowSizeChanged(*this);
}

void ContactListItem::ApplyHoverColour() {
  ListItem::ApplyHoverColour();
  UpdateChevron();
  UpdateButtons();
  // The base class has just changed the background that the avatar is blended onto.
  ComposeAvatar();
  Layout();
}

// The counterpart of ApplyHoverColour. The buttons go away here unless the selection, the keyboard
// or a waiting transfer still wants them.
void ContactListItem::RestoreNormalColour() {
  ListItem::RestoreNormalColour();
  UpdateChevron();
  UpdateButtons();
  ComposeAvatar();
  Layout();
}

void ContactListItem::OnChildLeftDown(wxMouseEvent& event) {
  pressedAt_ = wxGetMousePosition();
  // The activity label is reported as a part of its own because it can be a link to the presence
  // menu. Both layouts have one.
  const bool activity = event.GetEventObject() == activity_ || event.GetEventObject() == compactActivity_;
  list_.RowPressed(*this, activity ? ContactListWindow::PressedPart::Activity : ContactListWindow::PressedPart::Child);
  event.Skip();
}

void ContactListItem::OnChildLeftUp(wxMouseEvent& event) {
  event.Skip();
  // The list was told of the press and so decides what the release means, wherever in the row it
  // happened.
  list_.RowReleased();
}

void ContactListItem::OnLeftUp(wxMouseEvent& event) {
  // A release on the row that no press of the list's went before (a
  // synthetic one) clicks the row as it did.
  if (!list_.HasRowPress()) {
    ListItem::OnLeftUp(event);
    return;
  }
  list_.RowReleased();
}

// Answers false when there is no menu to offer, so that the caller can treat the press in another
// way.
bool ContactListItem::OpenActivityMenuHere() {
  // The activity of a contact whose presence the user may change is a link
  // to the contact's presence menu.
  if (!row_ || !row_->contact || !IsPresenceChangeable()) return false;
  // A copy of the pointer keeps the contact alive while the menu is open, even if the row is bound
  // to another meanwhile.
  const boost::shared_ptr<mdl::ListContact> contact = row_->contact;
  list_.OpenActivityMenu(contact, compact_ ? *static_cast<wxWindow*>(compactActivity_) : *activity_);
  return true;
}

bool ContactListItem::IsPresenceChangeable() const {
  if (!row_ || !row_->contact || !list_.Services().activityMenus) return false;
  const auto presentity = row_->contact->GetPresentity();
  if (!presentity) return false;
  const std::wstring future = presentity->GetFuturePresencePermission();
  // Being allowed to read the future presences is enough: the menu then has something to show even
  // if the activity can't be changed.
  return presentity->IsActivityUpdateAllowed() || future == L"READ" || future == L"WRITE";
}

void ContactListItem::DialContact() {
  // The window can be without a contact between bindings, so each action tests for one first.
  if (!row_ || !row_->contact) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Dial";
  list_.Dial(*row_->contact);
}

void ContactListItem::ChatWithContact() {
  if (!row_ || !row_->contact) return;
  list_.OpenChat(*row_->contact);
}

void ContactListItem::TransferToContact() {
  if (!row_ || !row_->contact) return;
  list_.TransferTo(*row_->contact);
}

}  // namespace gui
