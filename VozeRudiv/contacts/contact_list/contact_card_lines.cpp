#include <wx/intl.h>

#include "contacts/contact_list/contact_card.h"
#include "engine/contact/contact_info.h"
#include "engine/labels/iphone_label_manager.h"

// What a contact's card lists, apart from the card: the chat window's head
// shows the same lines without a contact list around it.
namespace gui {

namespace {

// The search's names of the card's text fields.
const wchar_t* const kDepartmentField = L"vCard:Orgunit";
const wchar_t* const kCompanyField = L"vCard:Orgname";
const wchar_t* const kPlaceFields[] = {L"vCard:Street", L"vCard:Pcode", L"vCard:Locality", L"vCard:Country"};

void AddNumbers(std::vector<ContactCard::Line>& lines, const std::vector<mdl::ContactNumber>& numbers,
                const wxString& kind, bool callable, mdl::labels::IPhoneLabelManager* labels) {
  for (const mdl::ContactNumber& number : numbers) {
    if (number.number.empty()) continue;
    lines.push_back({mdl::labels::PhoneLabelText(labels, number.label, kind.ToStdWstring()), number.number, callable,
                     {}, ContactCard::kDial});
  }
}

// Appends `part` to `text` after `separator` (none while empty); answers
// where the part starts.
int Append(std::wstring& text, const std::wstring& part, const wchar_t* separator) {
  if (!text.empty()) text += separator;
  const int start = static_cast<int>(text.size());
  text += part;
  return start;
}

}  // namespace

std::vector<ContactCard::Line> ContactCard::LinesOf(const mdl::ContactInfo* record,
                                                   mdl::labels::IPhoneLabelManager* labels) {
  std::vector<Line> lines;
  if (!record) return lines;
  Line role{(record->title.empty() ? _("Department") : _("Title")).ToStdWstring(), record->title, false, {}};
  if (!record->department.empty()) role.fields.emplace_back(kDepartmentField, Append(role.value, record->department, L", "));
  if (!role.value.empty()) lines.push_back(role);
  if (!record->company.empty()) lines.push_back({_("Company").ToStdWstring(), record->company, false, {{kCompanyField, 0}}});
  if (!record->preferredNumber.empty()) {
    lines.push_back({_("primary number").ToStdWstring(), record->preferredNumber, true, {}, kDial});
  }
  AddNumbers(lines, record->workNumbers, _("Work"), true, labels);
  AddNumbers(lines, record->mobileNumbers, _("Mobile"), true, labels);
  AddNumbers(lines, record->homeNumbers, _("Home"), true, labels);
  AddNumbers(lines, record->otherNumbers, _("Other"), true, labels);
  // A fax is not a link (a click should not ring a fax machine), but its
  // menu still dials it.
  AddNumbers(lines, record->workFaxNumbers, _("business fax"), false, labels);
  AddNumbers(lines, record->homeFaxNumbers, _("home fax"), false, labels);
  AddNumbers(lines, record->otherFaxNumbers, _("other fax"), false, labels);
  for (const std::wstring* mail : {&record->email, &record->email2, &record->email3}) {
    if (!mail->empty()) lines.push_back({_("E-mail").ToStdWstring(), *mail, false, {}, kEmail});
  }
  if (!record->sipAddress.empty()) lines.push_back({_("IM address").ToStdWstring(), record->sipAddress, false, {}});
  Line place{_("Location").ToStdWstring(), std::wstring(), false, {}};
  const std::wstring* parts[] = {&record->street, &record->postalCode, &record->city, &record->country};
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    if (!parts[i]->empty()) place.fields.emplace_back(kPlaceFields[i], Append(place.value, *parts[i], L", "));
  }
  if (!place.value.empty()) lines.push_back(place);
  return lines;
}

}  // namespace gui
