/*
 * Turns a contact's record and presence into a two-column grid of labels and values. ShowContact
 * stores the contact and Build makes all the controls; LinesOf, which needs no window, decides
 * which lines there are. Search matches come from the presence and not from the record, so each
 * line remembers which search fields its text holds and where each one starts. UpdatePresence
 * compares a PresenceLook with the one last shown and rebuilds only when a change can't be made in
 * place.
 */
#include "contactlist/contact_card.h"

#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "contactlist/contact_list_window.h"
#include "controls/link_button.h"
#include "controls/static_text.h"
#include "controls/throbber_control.h"
#include "engine/contact/contact_info.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/list_contact.h"
#include "engine/labels/iphone_label_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/subscription/presentity.h"

namespace gui {

namespace {

// The search's names of the card's text fields.
const wchar_t* const kDepartmentField = L"vCard:Orgunit";
const wchar_t* const kCompanyField = L"vCard:Orgname";
// In the same order as `parts` in LinesOf, which uses one index for both.
const wchar_t* const kPlaceFields[] = {L"vCard:Street", L"vCard:Pcode", L"vCard:Locality", L"vCard:Country"};

// Numbers get no search fields, so Matched is false for their lines and a card that shows only
// matches leaves them out.
void AddNumbers(std::vector<ContactCard::Line>& lines, const std::vector<mdl::ContactNumber>& numbers,
                const wxString& kind, bool callable, mdl::labels::IPhoneLabelManager* labels) {
  for (const mdl::ContactNumber& number : numbers) {
    if (number.number.empty()) continue;
    lines.push_back(
        {mdl::labels::PhoneLabelText(labels, number.label, kind.ToStdWstring()), number.number, callable, {}});
  }
}

// Appends `part` to `text` after `separator` (none while empty); answers
// where the part starts.
int Append(std::wstring& text, const std::wstring& part, const wchar_t* separator) {
  // Appending "Sales" to "Manager" with ", " gives "Manager, Sales" and answers 9, the offset by
  // which the highlights of "Sales" are later shifted.
  if (!text.empty()) text += separator;
  const int start = static_cast<int>(text.size());
  text += part;
  return start;
}

// The presence's fields that a search matched (the others carry no range).
mdl::Presentity::Fields MatchesOf(mdl::ListContact& contact, bool highlighting) {
  mdl::Presentity::Fields fields;
  const auto presentity = contact.GetPresentity();
  // Without highlighting or without a presence the map stays empty, which callers read as no
  // match.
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

// Builds the lines in the order the card shows them and leaves out empty values. Only department,
// company and the place parts carry search fields, so only their lines can be highlighted or pass
// the matches-only filter.
std::vector<ContactCard::Line> ContactCard::LinesOf(const mdl::ContactInfo* record,
                                                   mdl::labels::IPhoneLabelManager* labels) {
  std::vector<Line> lines;
  if (!record) return lines;
  // The label is "Department" only when there is no title; with both, the one line is called
  // "Title" and the department follows the title in its value.
  Line role{(record->title.empty() ? _("Department") : _("Title")).ToStdWstring(), record->title, false, {}};
  if (!record->department.empty()) role.fields.emplace_back(kDepartmentField, Append(role.value, record->department, L", "));
  if (!role.value.empty()) lines.push_back(role);
  if (!record->company.empty()) lines.push_back({_("Company").ToStdWstring(), record->company, false, {{kCompanyField, 0}}});
  AddNumbers(lines, record->workNumbers, _("Work"), true, labels);
  AddNumbers(lines, record->mobileNumbers, _("Mobile"), true, labels);
  AddNumbers(lines, record->homeNumbers, _("Home"), true, labels);
  AddNumbers(lines, record->otherNumbers, _("Other"), true, labels);
  // Fax numbers are not callable, so Build shows them as plain text instead of links.
  AddNumbers(lines, record->workFaxNumbers, _("Work fax"), false, labels);
  AddNumbers(lines, record->homeFaxNumbers, _("Home fax"), false, labels);
  for (const std::wstring* mail : {&record->email, &record->email2, &record->email3}) {
    if (!mail->empty()) lines.push_back({_("E-mail").ToStdWstring(), *mail, false, {}});
  }
  if (!record->sipAddress.empty()) lines.push_back({_("Address").ToStdWstring(), record->sipAddress, false, {}});
  Line place{_("Location").ToStdWstring(), std::wstring(), false, {}};
  const std::wstring* parts[] = {&record->street, &record->postalCode, &record->city, &record->country};
  // An empty part is skipped without shifting the index, so each field name stays with its own
  // part. With no street, "8000" and "Bern" give "8000, Bern" with starts 0 and 6.
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    if (!parts[i]->empty()) place.fields.emplace_back(kPlaceFields[i], Append(place.value, *parts[i], L", "));
  }
  if (!place.value.empty()) lines.push_back(place);
  return lines;
}

// Tells whether a matches-only card would have a line to show, without making one. It asks for the
// matches whatever the list's highlighting state is, and reads the basic record, while Build
// prefers the full one.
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
  // Two columns, label and value: whatever is added to the grid must come in pairs, or all later
  // lines shift by a cell.
  SetSizer(new wxFlexGridSizer(2, wxSize(12, 2)));
}

// Null when the list has no such service or the service gives none; callers check for it.
boost::shared_ptr<mdl::IRemoteSettings> ContactCard::RemoteSettings() const {
  return list_.Services().remoteSettings ? list_.Services().remoteSettings() : nullptr;
}

// Condenses what the card shows of the presence into values that can be compared. Each match adds
// its field, text and ranges to `marks`, for example "vCard:Locality=Bern 0-1;", so a moved range
// counts as a change even when the text is the same.
ContactCard::PresenceLook ContactCard::LookOf(mdl::ListContact& contact) const {
  PresenceLook look;
  const auto presentity = contact.GetPresentity();
  const auto remote = RemoteSettings();
  // A role the configuration has no name for is not shown.
  if (!matchesOnly_ && presentity && remote && !presentity->GetRole().empty() &&
      remote->FindRoleText(presentity->GetRole(), look.role)) {
    look.roleLink = presentity->IsRoleUpdateAllowed() && list_.CanEditPresence();
  } else {
    // An empty role means no role line, both to AddRoleLine and to UpdatePresence.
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
  contact_ = contact;
  // Set before Build, because LookOf and the line filter read it. A null contact gives an empty
  // card.
  matchesOnly_ = matchesOnly;
  Build();
}

void ContactCard::UpdatePresence() {
  if (!contact_) return;
  const PresenceLook look = LookOf(*contact_);
  if (look == shownLook_) return;
  // Only the role changed and its link stays: changed in place, so that a
  // presence coming while the role menu is open leaves the link alive.
  if (roleLink_ && !look.role.empty() && look.marks == shownLook_.marks) {
    roleLink_->SetLabel(look.role);
    roleLink_->SetHoverEffect(!look.roleLink);
    shownLook_ = look;
    Layout();
    return;
  }
  // Reached when the highlights changed or the role line has to appear or go away.
  Build();
}

void ContactCard::Build() {
  wxWindowUpdateLocker freeze(this);
  // The record's parts change as a whole: made again, not edited.
  DestroyChildren();
  // DestroyChildren has deleted the windows these members point to, so they are all reset before
  // anything can use them.
  links_.clear();
  marked_.clear();
  roleLink_ = nullptr;
  throbber_ = nullptr;
  auto* grid = static_cast<wxFlexGridSizer*>(GetSizer());
  // Destroyed windows leave the sizer by themselves; the spacer next to the throbber is no window
  // and goes only here.
  grid->Clear();
  shownLook_ = contact_ ? LookOf(*contact_) : PresenceLook();
  // The full record is preferred; the basic one fills the card until it is there.
  const mdl::ContactInfo* record = contact_ ? contact_->GetContactInfo(mdl::Contact::Full) : nullptr;
  if (!record && contact_) record = contact_->GetContactInfo(mdl::Contact::Basic);
  mdl::IUserAccount* account = list_.Services().account;
  lines_ = LinesOf(record, account ? account->GetPhoneLabelManager() : nullptr);
  const mdl::Presentity::Fields matches =
      contact_ ? MatchesOf(*contact_, list_.IsHighlighting()) : mdl::Presentity::Fields();
  if (matchesOnly_) {
    std::erase_if(lines_, [&matches](const Line& line) { return !Matched(line, matches); });
  }
  AddRoleLine(shownLook_);
  const auto presentity = contact_ ? contact_->GetPresentity() : nullptr;
  // The full record is on its way while the presence names one.
  if (contact_ && !matchesOnly_ && !contact_->GetContactInfo(mdl::Contact::Full) && presentity &&
      !presentity->GetVcard().empty()) {
    throbber_ = new wxThrobberControl(this, false);
    throbber_->SetName("throbber");
    throbber_->SetToolTip(_("Loading contact information..."));
    grid->Add(throbber_, 0, wxALL, 10);
    // Fills the value column beside the throbber, so that the first line starts on a new grid row.
    grid->AddSpacer(0);
    throbber_->Start(true);
  }
  const wxColour grey(90, 96, 104);
  for (const Line& line : lines_) {
    auto* label = new wxStaticText(this, wxID_ANY, line.label + ":", wxDefaultPosition, wxDefaultSize, 0, "label");
    label->SetForegroundColour(grey);
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    if (line.callable) {
      auto* link = new LinkButton(this, line.value);
      link->SetName("number");
      link->SetToolTip(_("Call this number"));
      // The handler runs long after this loop, so it keeps its own copy of the number and not a
      // reference into lines_.
      const std::wstring number = line.value;
      link->ConnectClicked([this, number] { OnNumber(number); });
      links_.push_back(link);
      grid->Add(link, 0, wxALIGN_CENTER_VERTICAL);
    } else if (Matched(line, matches)) {
      auto* value = new wxStaticTextEx(this, wxID_ANY, line.value, wxDefaultPosition, wxDefaultSize, 0, "value");
      // True only for the first range set on this control, counted across all of its fields.
      bool first = true;
      for (const auto& [field, start] : line.fields) {
        const auto match = matches.find(field);
        if (match == matches.end()) continue;
        for (const auto& [from, to] : match->second.GetRanges()) {
          if (to < from) continue;
          // Ranges count from the start of their own field, so they are shifted to its place in
          // the joined text: range 0-2 of a department that starts at 9 marks 9-11. A range that
          // ends before it begins is skipped.
          value->SetHighlight(true, start + from, start + to, first);
          first = false;
        }
      }
      marked_.emplace_back(line.label, value);
      grid->Add(value, 0, wxALIGN_CENTER_VERTICAL);
    } else {
      grid->Add(new wxStaticText(this, wxID_ANY, line.value, wxDefaultPosition, wxDefaultSize, 0, "value"), 0,
                wxALIGN_CENTER_VERTICAL);
    }
  }
  Layout();
  Fit();
}

// Adds the role as the grid's first line, or nothing when the role is empty. The menu is connected
// only when the role may be changed; its entries come through a callback, from the settings as
// they are when the menu asks.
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
}

// Entries keep the order of GetRoles(), because ChooseRole uses the chosen position as an index
// into that same list.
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
  // The roles are read anew here, so the index is checked against the present list: with three
  // roles 2 passes and 3 does nothing. The contact or the settings may also be gone by now.
  if (!contact_ || !remote || index < 0 || static_cast<std::size_t>(index) >= remote->GetRoles().size()) return;
  list_.SetContactRole(contact_, remote->GetRoles()[static_cast<std::size_t>(index)].id);
}

void ContactCard::OnNumber(const std::wstring& number) {
  if (!contact_) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on number " << number;
  // Decided at the click and not when the link is made, so a transfer that starts or ends while
  // the card is open needs no rebuild.
  if (list_.IsTransferWaiting()) {
    list_.TransferTo(*contact_, number);
  } else {
    list_.Dial(*contact_, number);
  }
}

}  // namespace gui
