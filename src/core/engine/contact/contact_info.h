#pragma once

#include <string>
#include <vector>

// The record a desktop contact store hands over (outlook_contact.h).
class Contact;

namespace mdl {

// One number of a person and its label (the server's phone label, or empty).
struct ContactNumber {
  std::wstring number;
  std::wstring label;

  bool operator==(const ContactNumber&) const = default;
};

// A field the server defines beside the standard ones.
struct ContactCustomField {
  std::wstring id;
  std::wstring name;
  std::wstring value;

  bool operator==(const ContactCustomField&) const = default;
};

// What the program knows about a person: from the server's vCard, from the
// presence of a contact-list entry or from a desktop contact store. A plain
// value; an empty text or list means "not known".
struct ContactInfo {
  ContactInfo() = default;
  // From a desktop store's record: the texts without the white space at
  // their ends, numbers, picture type and bytes as they are.
  explicit ContactInfo(const ::Contact& desktop);

  // The number to dial for the person: the preferred one, else the first
  // work, mobile, home or other number (only each list's first entry
  // counts, faxes never), else the SIP address; empty when none.
  std::wstring GetPreferredNumber() const;

  bool operator==(const ContactInfo&) const = default;

  std::wstring displayName;
  std::wstring fileAs;
  std::wstring firstName;
  std::wstring lastName;
  std::vector<ContactNumber> workNumbers;
  std::vector<ContactNumber> homeNumbers;
  std::vector<ContactNumber> mobileNumbers;
  std::vector<ContactNumber> otherNumbers;
  std::vector<ContactNumber> workFaxNumbers;
  std::vector<ContactNumber> homeFaxNumbers;
  std::vector<ContactNumber> otherFaxNumbers;
  std::wstring sipAddress;
  std::wstring preferredNumber;
  std::wstring company;
  // The record's key in its desktop store; what a contact search keys its
  // results by.
  std::wstring entryId;
  std::wstring department;
  std::wstring title;
  std::wstring street;
  std::wstring region;
  std::wstring city;
  std::wstring postalCode;
  std::wstring postOfficeBox;
  std::wstring country;
  std::wstring email;
  std::wstring email2;
  std::wstring email3;
  std::wstring photoUrl;
  std::wstring photoType;
  // The picture's bytes once loaded (from the vCard cache or by HTTP).
  std::string image;
  std::vector<ContactCustomField> customFields;
  // Copied along; nothing in the program fills it.
  std::wstring extra;
};

// Names in the order the lists show them: case folded for the first 256
// characters, ties broken by the ordinal order ("Anna" before "anna").
bool NameLess(const std::wstring& a, const std::wstring& b);
// The character as `NameLess` compares it first: `NameLess` is the order of
// the names so folded (a shorter one first where one begins the other),
// then of the names themselves.
wchar_t FoldForNameOrder(wchar_t c);

}  // namespace mdl
