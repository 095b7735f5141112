/*
 * Converts a desktop store's record into the program's own contact value, chooses the number to
 * dial for it and defines the order of names. The constructor sends names, addresses and similar
 * texts through Trimmed and the phone lists through Numbers. A preferred number of blanks
 * therefore ends up empty, and GetPreferredNumber passes over it. NameLess does not depend on the
 * record: it compares two plain names by way of FoldForNameOrder.
 */
#include "engine/contact/contact_info.h"

#include <algorithm>
#include <cctype>
#include <cwctype>

#include "engine/contact/outlook_contact.h"

namespace mdl {

namespace {

// The bounds are tested before a character is read, so a text of white space alone ends with begin
// equal to end and gives an empty string. Blanks inside the text stay.
std::wstring Trimmed(const std::wstring& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::vector<ContactNumber> Numbers(const ::Contact::NumberList& list) {
  std::vector<ContactNumber> numbers;
  numbers.reserve(list.size());
  for (const auto& [number, label] : list) numbers.push_back(ContactNumber{number, label});
  return numbers;
}

const std::wstring* FirstNumber(const std::vector<ContactNumber>& list) {
  return list.empty() ? nullptr : &list.front().number;
}

}  // namespace

ContactInfo::ContactInfo(const ::Contact& desktop)
    : displayName(Trimmed(desktop.fullName)),
      fileAs(Trimmed(desktop.fileAs)),
      firstName(Trimmed(desktop.firstName)),
      lastName(Trimmed(desktop.lastName)),
      workNumbers(Numbers(desktop.businessNumbers)),
      homeNumbers(Numbers(desktop.homeNumbers)),
      mobileNumbers(Numbers(desktop.mobileNumbers)),
      otherNumbers(Numbers(desktop.otherNumbers)),
      workFaxNumbers(Numbers(desktop.businessFaxNumbers)),
      homeFaxNumbers(Numbers(desktop.furtherNumbers)),
      otherFaxNumbers(Numbers(desktop.otherFaxNumbers)),
      sipAddress(Trimmed(desktop.imAddress)),
      preferredNumber(Trimmed(desktop.primaryNumber)),
      company(Trimmed(desktop.company)),
      entryId(Trimmed(desktop.entryId)),
      department(Trimmed(desktop.department)),
      title(Trimmed(desktop.jobTitle)),
      street(Trimmed(desktop.street)),
      region(Trimmed(desktop.state)),
      city(Trimmed(desktop.city)),
      postalCode(Trimmed(desktop.postalCode)),
      postOfficeBox(Trimmed(desktop.postOfficeBox)),
      country(Trimmed(desktop.country)),
      email(Trimmed(desktop.email1)),
      email2(Trimmed(desktop.email2)),
      email3(Trimmed(desktop.email3)),
      photoType(desktop.furtherText),
      image(desktop.furtherNarrowText) {}

// With no preferred number, work numbers "" and "200" and a mobile number "300" give "300": an
// empty first entry sends the loop on to the next list, not to the next entry.
std::wstring ContactInfo::GetPreferredNumber() const {
  if (!preferredNumber.empty()) return preferredNumber;
  for (const std::vector<ContactNumber>* list : {&workNumbers, &mobileNumbers, &homeNumbers, &otherNumbers}) {
    const std::wstring* first = FirstNumber(*list);
    if (first && !first->empty()) return *first;
  }
  return sipAddress;
}

// std::toupper takes only unsigned char values and EOF, so characters from 256 up must bypass it
// and stay unfolded.
wchar_t FoldForNameOrder(wchar_t c) {
  return c < 256 ? static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c))) : c;
}

bool NameLess(const std::wstring& a, const std::wstring& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const wchar_t x = FoldForNameOrder(a[i]);
    const wchar_t y = FoldForNameOrder(b[i]);
    if (x != y) return x < y;
  }
  // "Ann" comes before "anna" here: the first three characters fold alike and 3 is less than 4.
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached only by names of equal length that fold alike, so only identical names count as
  // equivalent in a sorted container.
  return a < b;
}

}  // namespace mdl
