#include "contacts/contact_list/contact_card.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "contacts/contact_list/contact_list_window.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/labels/iphone_label_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/subscription/presentity.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/after_frame.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/link_button.h"
#include "ui/controls/static_text.h"
#include "ui/controls/throbber_control.h"

namespace gui {

namespace {

// The narrowest a value is squeezed to in a narrow row.
constexpr int kShortestValue = 60;

// The presence's fields that a search matched (the others carry no range).
mdl::Presentity::Fields MatchesOf(mdl::ListContact& contact, bool highlighting) {
  mdl::Presentity::Fields fields;
  const auto presentity = contact.GetPresentity();
  if (highlighting && presentity) presentity->GetFields(fields);
  std::erase_if(fields, [](const auto& field) { return field.second.GetRanges().empty(); });
  return fields;
}

bool Matched(const ContactCard::Line& line, const mdl::Presentity::Fields& matches) {
  for (const auto& [field, start] : line.fields) {
    if (matches.count(field)) return true;
  }
  return false;
}

}  // namespace

bool ContactCard::HasTextMatches(mdl::ListContact& contact) {
  const mdl::Presentity::Fields matches = MatchesOf(contact, true);
  if (matches.empty()) return false;
  const mdl::ContactInfo* record = contact.GetContactInfo(mdl::Contact::Basic);
  for (const Line& line : LinesOf(record)) {
    if (Matched(line, matches)) return true;
  }
  return false;
}

ContactCard::ContactCard(wxWindow* parent, ContactListWindow& list)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "ContactInfoControl"),
      list_(list) {
  auto* grid = new wxFlexGridSizer(3, wxSize(12, 2));
  grid->AddGrowableCol(1);
  SetSizer(grid);
  // Consumed: a right-click on the card outside a value opens no menu, and
  // the row's own menu does not come up from inside the card either.
  Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
  menuSpotsCall_ = std::make_unique<AfterFrame>(*this, [this] { LogMenuSpots(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    LogMenuSpotsAfterFrame();
  });
}

ContactCard::~ContactCard() = default;

void ContactCard::LogMenuSpotsAfterFrame() { menuSpotsCall_->Request(); }

void ContactCard::LogMenuSpots() const {
  if (!IsShownOnScreen()) return;
  // Where each value's menu button is on the screen: what a test driving
  // the program from outside clicks.
  for (std::size_t i = 0; i < menuButtons_.size() && i < shown_.lines.size(); ++i) {
    const wxRect area = menuButtons_[i]->GetScreenRect();
    const wxPoint centre = area.GetPosition() + wxPoint(area.width / 2, area.height / 2);
    BLOG_DEBUG(brisol::log_channel::gui) << L"Contact card menu \"" << shown_.lines[i].value << L"\" at " << centre.x << L","
                                         << centre.y;
  }
}

std::vector<ContactCard::MenuEntry> ContactCard::MenuOf(const Line& line) {
  std::vector<MenuEntry> entries;
  if (line.action == kDial) entries.push_back({kDial, _("Dial").ToStdWstring()});
  if (line.action == kEmail) entries.push_back({kEmail, _("Email").ToStdWstring()});
  if (!entries.empty()) entries.push_back({kSeparator, {}});
  entries.push_back({kSearch, _("Search").ToStdWstring()});
  entries.push_back({kSeparator, {}});
  entries.push_back({kCopy, _("Copy to clipboard").ToStdWstring()});
  return entries;
}

void ContactCard::RunMenuEntry(const std::wstring& value, int id) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Card menu " << id << L" on " << value;
  switch (id) {
    case kDial:
      OnNumber(value);
      break;
    case kEmail:
      list_.SendEmailTo(value);
      break;
    case kSearch:
      if (mdl::IContactListManager* contacts = list_.Services().contacts) contacts->Search(value);
      break;
    case kCopy:
      if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(value));
        wxTheClipboard->Close();
        // Kept after the program ends.
        wxTheClipboard->Flush();
      }
      break;
    default:
      break;
  }
}

void ContactCard::ShowFieldMenu(std::size_t index) {
  if (index >= shown_.lines.size()) return;
  // A copy: a presence or record coming while the menu is open makes the
  // card (and its lines) again.
  const Line line = shown_.lines[index];
  wxMenu menu;
  menu.Append(wxID_ANY, line.value)->Enable(false);
  menu.AppendSeparator();
  for (const MenuEntry& entry : MenuOf(line)) {
    if (entry.id == kSeparator) {
      menu.AppendSeparator();
    } else {
      menu.Append(entry.id, entry.text);
    }
  }
  const int chosen = GetPopupMenuSelectionFromUser(menu);
  if (chosen != wxID_NONE) RunMenuEntry(line.value, chosen);
}

void ContactCard::AddMenuButton(std::size_t index) {
  auto* grid = static_cast<wxFlexGridSizer*>(GetSizer());
  auto* button = new wxBitmapButtonEx(this, wxID_ANY, ControlLook().GetBitmap(L"chevron_left_n.png"), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "fieldMenu");
  button->SetBitmapName(L"chevron_left");
  button->SetToolTip(_("More actions"));
  // Each line has one: a screen reader hears which line it acts on.
  if (index < shown_.lines.size()) {
    SetAccessibleName(*button, wxString::Format(_("More actions: %s %s"), wxString(shown_.lines[index].label),
                                                wxString(shown_.lines[index].value)));
  }
  // Known before the button is first shown: the card's width, and with it
  // the row's, is fixed from the sizes of its windows as they are made.
  button->SetMinSize(button->GetBitmap().GetSize());
  button->Bind(wxEVT_BUTTON, [this, index](wxCommandEvent&) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Auxiliary Button";
    ShowFieldMenu(index);
  });
  menuButtons_.push_back(button);
  grid->Add(button, 0, wxALIGN_CENTER);
}

boost::shared_ptr<mdl::IRemoteSettings> ContactCard::RemoteSettings() const {
  return list_.Services().remoteSettings ? list_.Services().remoteSettings() : nullptr;
}

ContactCard::PresenceLook ContactCard::LookOf(mdl::ListContact& contact) const {
  PresenceLook look;
  const auto presentity = contact.GetPresentity();
  const auto remote = RemoteSettings();
  // A role the configuration has no name for is not shown.
  if (!matchesOnly_ && presentity && remote && !presentity->GetRole().empty() &&
      remote->FindRoleText(presentity->GetRole(), look.role)) {
    look.roleLink = presentity->IsRoleUpdateAllowed() && list_.CanEditPresence();
  } else {
    look.role.clear();
  }
  for (const auto& [field, match] : MatchesOf(contact, list_.IsHighlighting())) {
    look.marks += field + L"=" + match.GetText();
    for (const auto& [first, last] : match.GetRanges()) {
      look.marks += L" " + std::to_wstring(first) + L"-" + std::to_wstring(last);
    }
    look.marks += L";";
  }
  return look;
}

void ContactCard::ShowContact(const boost::shared_ptr<mdl::ListContact>& contact, bool matchesOnly) {
  // The same person listed again as a new contact object is the same card.
  const bool again = contact && contact_ && matchesOnly == matchesOnly_ &&
                     (contact == contact_ || ContactListWindow::PersonOf(*contact) == ContactListWindow::PersonOf(*contact_));
  contact_ = contact;
  matchesOnly_ = matchesOnly;
  // The list binds an open row again at each refresh of it (a record's
  // burst, the calendar, a transfer's state): a card that would look the
  // same keeps its windows. Made again, a button the user had pressed and
  // not yet released was gone, and the click with it.
  if (again && ContentOf() == shown_) return;
  Build();
}

ContactCard::Content ContactCard::ContentOf() const {
  Content content;
  if (!contact_) return content;
  content.look = LookOf(*contact_);
  const mdl::ContactInfo* record = contact_->GetContactInfo(mdl::Contact::Full);
  if (!record) record = contact_->GetContactInfo(mdl::Contact::Basic);
  mdl::IUserAccount* account = list_.Services().account;
  content.lines = LinesOf(record, account ? account->GetPhoneLabelManager() : nullptr);
  const mdl::Presentity::Fields matches = MatchesOf(*contact_, list_.IsHighlighting());
  if (matchesOnly_) {
    std::erase_if(content.lines, [&matches](const Line& line) { return !Matched(line, matches); });
  }
  const auto presentity = contact_->GetPresentity();
  // The full record is on its way while the presence names one.
  content.loading = !matchesOnly_ && !contact_->GetContactInfo(mdl::Contact::Full) && presentity &&
                    !presentity->GetVcard().empty();
  return content;
}

void ContactCard::UpdatePresence() {
  if (!contact_) return;
  const PresenceLook look = LookOf(*contact_);
  if (look == shown_.look) return;
  // Only the role changed and its link stays: changed in place, so that a
  // presence coming while the role menu is open leaves the link alive.
  if (roleLink_ && !look.role.empty() && look.marks == shown_.look.marks) {
    roleLink_->SetLabel(look.role);
    roleLink_->SetHoverEffect(!look.roleLink);
    shown_.look = look;
    Layout();
    return;
  }
  Build();
}

void ContactCard::Build() {
  wxWindowUpdateLocker freeze(this);
  // The record's parts change as a whole: made again, not edited.
  DestroyChildren();
  links_.clear();
  values_.clear();
  menuButtons_.clear();
  marked_.clear();
  roleLink_ = nullptr;
  throbber_ = nullptr;
  auto* grid = static_cast<wxFlexGridSizer*>(GetSizer());
  grid->Clear();
  shown_ = ContentOf();
  const mdl::Presentity::Fields matches =
      contact_ ? MatchesOf(*contact_, list_.IsHighlighting()) : mdl::Presentity::Fields();
  AddRoleLine(shown_.look);
  if (shown_.loading) {
    throbber_ = new wxThrobberControl(this, false);
    throbber_->SetName("throbber");
    throbber_->SetToolTip(_("Loading contact information..."));
    grid->Add(throbber_, 0, wxALL, 10);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    throbber_->Start(true);
  }
  const wxColour grey(90, 96, 104);
  for (std::size_t index = 0; index < shown_.lines.size(); ++index) {
    const Line& line = shown_.lines[index];
    wxWindow* shown = nullptr;
    auto* label = new wxStaticText(this, wxID_ANY, line.label + ":", wxDefaultPosition, wxDefaultSize, 0, "label");
    label->SetForegroundColour(grey);
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    if (line.callable) {
      auto* link = new LinkButton(this, line.value);
      link->SetName("number");
      link->SetToolTip(_("Call this number"));
      const std::wstring number = line.value;
      link->ConnectClicked([this, number] { OnNumber(number); });
      links_.push_back(link);
      shown = link;
    } else if (Matched(line, matches)) {
      auto* value = new wxStaticTextEx(this, wxID_ANY, line.value, wxDefaultPosition, wxDefaultSize, 0, "value");
      bool first = true;
      for (const auto& [field, start] : line.fields) {
        const auto match = matches.find(field);
        if (match == matches.end()) continue;
        for (const auto& [from, to] : match->second.GetRanges()) {
          if (to < from) continue;
          value->SetHighlight(true, start + from, start + to, first);
          first = false;
        }
      }
      marked_.emplace_back(line.label, value);
      shown = value;
    } else {
      shown = new wxStaticText(this, wxID_ANY, line.value, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END,
                               "value");
    }
    // A long value gives way (cut short with an ellipsis) rather than push
    // its menu button out of a narrow row; the menu still copies it whole.
    if (!line.callable) {
      shown->SetMinSize(wxSize(std::min(shown->GetBestSize().x, kShortestValue), -1));
      shown->SetToolTip(line.value);
    }
    // A number keeps its width (and its link only its text); any other
    // value fills its cell.
    const int cell = line.callable ? int{wxALIGN_CENTER_VERTICAL} : int{wxEXPAND};
    grid->Add(shown, 0, cell);
    shown->Bind(wxEVT_RIGHT_UP, [this, index](wxMouseEvent&) {
      BLOG_DEBUG(brisol::log_channel::gui) << L"Got right click event";
      ShowFieldMenu(index);
    });
    values_.push_back(shown);
    AddMenuButton(index);
  }
  InvalidateBestSize();
  Layout();
  Fit();
  LogMenuSpotsAfterFrame();
}

void ContactCard::AddRoleLine(const PresenceLook& look) {
  if (look.role.empty()) return;
  auto* grid = static_cast<wxFlexGridSizer*>(GetSizer());
  auto* label = new wxStaticText(this, wxID_ANY, _("Role") + ":", wxDefaultPosition, wxDefaultSize, 0, "label");
  label->SetForegroundColour(wxColour(90, 96, 104));
  grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
  roleLink_ = new LinkButton(this, look.role);
  roleLink_->SetName("roleLink");
  roleLink_->SetHoverEffect(!look.roleLink);
  if (look.roleLink) {
    roleLink_->SetToolTip(_("Click to change this person's role"));
    roleLink_->ConnectGetMenuContents([this] { return RoleMenuEntries(); });
    roleLink_->ConnectMenuItemSelected([this](int index, const std::wstring&) { ChooseRole(index); });
  }
  grid->Add(roleLink_, 0, wxALIGN_CENTER_VERTICAL);
  grid->AddSpacer(0);
}

std::vector<MenuContent> ContactCard::RoleMenuEntries() const {
  std::vector<MenuContent> entries;
  const auto remote = RemoteSettings();
  if (!remote) return entries;
  for (const auto& role : remote->GetRoles()) {
    MenuContent entry;
    entry.text = role.text;
    entries.push_back(entry);
  }
  return entries;
}

void ContactCard::ChooseRole(int index) {
  const auto remote = RemoteSettings();
  if (!contact_ || !remote || index < 0 || static_cast<std::size_t>(index) >= remote->GetRoles().size()) return;
  list_.SetContactRole(contact_, remote->GetRoles()[static_cast<std::size_t>(index)].id);
}

void ContactCard::OnNumber(const std::wstring& number) {
  if (!contact_) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on number " << number;
  if (list_.IsTransferWaiting()) {
    list_.TransferTo(*contact_, number);
  } else {
    list_.Dial(*contact_, number);
  }
}

}  // namespace gui
