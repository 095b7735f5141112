/*
 * Shows one contact as a row: avatar with presence badge, name, activity, note, buttons and, when
 * expanded, a contact card. The controls are made once in the constructor, and ShowRow fills them
 * for whichever row it is given. It keeps only a pointer to that row, which must stay alive until
 * the next ShowRow. Photo, badge and background colour are kept apart and joined in ComposeAvatar,
 * which runs again when one of them changes. Clicks and buttons change nothing here themselves but
 * ask the list, which works on the contact or its key.
 */
#include "contactlist/contact_list_item.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "contactlist/contact_card.h"
#include "contactlist/contact_list_window.h"
#include "controls/bitmap_button_ex.h"
#include "controls/control_look.h"
#include "controls/look_helpers.h"
#include "controls/static_text.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/list_contact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/subscription/presentity.h"
#include "presencelook/presence_status_info.h"

namespace gui {

namespace {

const wxBitmap& Picture(const std::wstring& name) { return ControlLook().GetBitmap(name); }

// `base` is a picture name without its ending: "chat_small" loads "chat_small_n.png" here, and the
// button is given the base name too.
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
  wxWindowUpdateLocker freeze(this);
  auto* main = new wxBoxSizer(wxHORIZONTAL);
  GetSizer()->Add(main, 0, wxEXPAND | wxALL, 5);
  chevron_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  // Keeps the space of the arrow while the bitmap is empty, so the row's content doesn't move
  // sideways on hover.
  chevron_->SetMinSize(Picture(L"chevron_up.png").GetSize());
  main->Add(chevron_, 0, wxALIGN_CENTER | wxLEFT, 3);
  avatar_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(kAvatarSize, kAvatarSize), 0,
                               "avatar");
  main->Add(avatar_, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);

  auto* column = new wxBoxSizer(wxVERTICAL);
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
  column->Add(note_, 0, wxEXPAND | wxTOP, 2);

  // The buttons sit in a window of their own, so UpdateButtons can show or hide them as a group.
  buttons_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "buttonPanel");
  auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
  buttons_->SetSizer(buttonSizer);
  chat_ = SmallButton(buttons_, kChatId, L"chat_small", _("Start chat"), "ChatButton");
  buttonSizer->Add(chat_, 0, wxALIGN_CENTER_VERTICAL);
  dial_ = SmallButton(buttons_, kDialId, L"phone_small", _("Call"), "DialButton");
  buttonSizer->Add(dial_, 0, wxALIGN_CENTER_VERTICAL);
  transfer_ = SmallButton(buttons_, kTransferId, L"transfer_small", _("Transfer to here"), "TransferToHereButton");
  buttonSizer->Add(transfer_, 0, wxALIGN_CENTER_VERTICAL);
  main->Add(buttons_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  buttons_->Hide();

  // Stays empty until the row is first expanded; ShowRow makes the card then and uses it again
  // afterwards.
  cardArea_ = new wxBoxSizer(wxVERTICAL);
  GetSizer()->Add(cardArea_, 0, wxEXPAND | wxLEFT | wxRIGHT, 70);
  GetSizer()->AddSpacer(4);

  // Mouse events go to the child under the pointer and don't travel up to the row, so each of
  // these children passes its clicks on. The buttons are left out because they have actions of
  // their own.
  for (wxWindow* child : std::initializer_list<wxWindow*>{chevron_, avatar_, name_, activity_, note_, status_}) {
    ForwardMouse(child);
  }
  dial_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DialContact(); });
  chat_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChatWithContact(); });
  transfer_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TransferToContact(); });
}

ContactListItem::~ContactListItem() = default;

void ContactListItem::ForwardMouse(wxWindow* child) {
  child->Bind(wxEVT_LEFT_DOWN, &ContactListItem::OnChildLeftDown, this);
  child->Bind(wxEVT_LEFT_UP, &ContactListItem::OnChildLeftUp, this);
}

// Fills the controls from the row. Without a row or contact the other controls keep their old
// content, and the methods that can be called at such a time check row_ themselves. UpdateName and
// UpdatePhoto don't, and rely on the check here.
void ContactListItem::ShowRow(const ContactRow* row) {
  row_ = row;
  if (!row_ || !row_->contact) {
    // The card lets its contact go with the row.
    if (card_) {
      card_->ShowContact(nullptr);
      card_->Hide();
    }
    return;
  }
  wxWindowUpdateLocker freeze(this);
  UpdateName();
  // Before UpdatePresence, which composes the avatar from the photo loaded here.
  UpdatePhoto();
  UpdatePresence();
  if (card_) card_->Show(false);
  if (IsExpanded()) {
    if (!card_) {
      card_ = new ContactCard(this, list_);
      cardArea_->Add(card_, 0, wxEXPAND | wxBOTTOM, 4);
    }
    card_->ShowContact(row_->contact);
    card_->Show(true);
  }
  UpdateChevron();
  Layout();
}

void ContactListItem::UpdateName() { name_->SetLabel(row_->contact->GetDisplayName()); }

// Prefers the picture of the full record and falls back to the standard avatar when there is none
// or it can't be decoded. The result is scaled to a square of kAvatarSize whatever its
// proportions.
void ContactListItem::UpdatePhoto() {
  photo_ = wxImage();
  if (const mdl::ContactInfo* record = row_->contact->GetContactInfo(mdl::Contact::Full)) {
    if (!record->image.empty()) {
      // Keeps wxWidgets from reporting a picture it can't decode; the IsOk check below deals with
      // it.
      wxLogNull quiet;
      wxMemoryInputStream stream(record->image.data(), record->image.size());
      photo_.LoadFile(stream);
    }
  }
  if (!photo_.IsOk()) photo_ = Picture(L"avatar_user.png").ConvertToImage();
  if (photo_.IsOk()) photo_.Rescale(kAvatarSize, kAvatarSize, wxIMAGE_QUALITY_HIGH);
  // An invalid colour marks the shown avatar as outdated, so the next valid background colour
  // composes it again.
  avatarBackground_ = wxColour();
}

void ContactListItem::ComposeAvatar() {
  if (!photo_.IsOk()) return;
  // Remembers the colour the avatar was composed on, so SetBackgroundColour can skip the work when
  // the colour is the same.
  avatarBackground_ = GetBackgroundColour();
  avatar_->SetBitmap(LoadBitmapWithAlpha(wxBitmap(photo_), avatarBackground_, badge_));
}

bool ContactListItem::SetBackgroundColour(const wxColour& colour) {
  const bool changed = ListItem::SetBackgroundColour(colour);
  if (colour != avatarBackground_) ComposeAvatar();
  return changed;
}

// Takes badge, status icon and text from the presence look, then brings the avatar and buttons
// into line. It does nothing without a contact, so it may be called while the row is empty.
void ContactListItem::UpdatePresence() {
  if (!row_ || !row_->contact) return;
  mdl::ListContact& contact = *row_->contact;
  const auto settings = list_.Services().remoteSettings ? list_.Services().remoteSettings() : nullptr;
  const bool inCall = contact.HasActiveDialogs();
  const auto presentity = contact.GetPresentity();
  const PresenceLook look = LookOfPresence(presentity, inCall, settings.get(), list_.Services().settings);
  badge_ = look.badge;
  statusIcon_ = look.statusIcon;
  try {
    // An icon name without a picture must not stop the update; the empty 18x18 picture takes its
    // place.
    status_->SetBitmap(Picture(statusIcon_));
  } catch (const std::invalid_argument&) {
    statusIcon_ = L"empty_18x18.png";
    status_->SetBitmap(Picture(statusIcon_));
  }
  const std::wstring& text = look.text;
  BLOG_DEBUG(brisol::log_channel::gui) << L"Update Presence of " << contact.GetDisplayName() << L": " << text;
  activity_->SetLabel(text);
  note_->SetLabel(presentity ? presentity->GetNote() : std::wstring());
  // An empty note is hidden, so it takes no height in the row.
  note_->Show(!note_->GetLabel().empty());
  ComposeAvatar();
  UpdateButtons();
  Layout();
}

// Chat needs an openChat service, a presence whose address has a host, and the message capability.
// The whole group shows while the row is hovered or selected, or while a call waits for a transfer
// target.
void ContactListItem::UpdateButtons() {
  if (!row_ || !row_->contact) return;
  const auto presentity = row_->contact->GetPresentity();
  const bool chat = list_.Services().openChat && presentity && !presentity->GetUri().host().empty() &&
                    presentity->HasMessageCapability();
  chat_->Show(chat);
  transfer_->Show(list_.IsTransferWaiting());
  dial_->Show(true);
  buttons_->Show(IsHovered() || IsSelected() || list_.IsTransferWaiting());
  buttons_->Layout();
  buttons_->Fit();
  // The row's main action is to transfer while a call waits for a target, else to dial.
  wxWindow* action = list_.IsTransferWaiting() ? transfer_ : dial_;
  SetLinkedWindow(action);
  // Only a focused row sets the default item, and only when it differs from the one set last.
  if (IsFocused() && defaultItem_ != action) SetDefaultItem(action);
}

wxWindow* ContactListItem::SetDefaultItem(wxWindow* window) {
  // Kept so that UpdateButtons can compare it with the action it wants.
  defaultItem_ = window;
  return ListItem::SetDefaultItem(window);
}

bool ContactListItem::AreButtonsShown() const { return buttons_->IsShown(); }

void ContactListItem::UpdateChevron() {
  if (IsHovered()) {
    chevron_->SetBitmap(Picture(IsExpanded() ? L"chevron_down.png" : L"chevron_up.png"));
  } else {
    chevron_->SetBitmap(wxNullBitmap);
  }
}

// The argument isn't needed, because UpdateButtons asks IsSelected() itself.
void ContactListItem::DoSetSelected(bool) {
  UpdateButtons();
  Layout();
}

void ContactListItem::DoSetExpanded(bool) {
  // Refilling the row shows or hides the card; the list is told afterwards, when the row has its
  // new content.
  ShowRow(row_);
  list_.RowSizeChanged(*this);
}

void ContactListItem::ApplyHoverColour() {
  // The base class goes first, because ComposeAvatar reads the background colour it leaves behind.
  ListItem::ApplyHoverColour();
  UpdateChevron();
  UpdateButtons();
  ComposeAvatar();
  Layout();
}

void ContactListItem::RestoreNormalColour() {
  ListItem::RestoreNormalColour();
  UpdateChevron();
  UpdateButtons();
  ComposeAvatar();
  Layout();
}

void ContactListItem::OnChildLeftDown(wxMouseEvent& event) {
  // One flag serves all children, so a press on the name released over the avatar still counts as
  // a click, while a release without such a press is ignored.
  leftDownOnChild_ = true;
  event.Skip();
}

void ContactListItem::OnChildLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (!leftDownOnChild_) return;
  leftDownOnChild_ = false;
  if (!row_ || !row_->contact) return;
  const auto key = ContactListWindow::KeyOf(row_->contact.get());
  // A click on an unselected row only selects it; a click on a selected one opens or closes its
  // card.
  if (!IsSelected()) {
    list_.SelectRow(key);
  } else {
    list_.ExpandRow(key, !IsExpanded());
  }
}

void ContactListItem::DialContact() {
  if (!row_ || !row_->contact) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Dial";
  // Passes no number, unlike the links in the card, which name the one to call.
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
