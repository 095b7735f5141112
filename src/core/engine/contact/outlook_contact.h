#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// An Outlook contact as the add-in hands it over.
struct OutlookContact {
  std::wstring EntryId, FullName, FileAs, FirstName, LastName, BusinessTelephoneNumber, Business2TelephoneNumber,
      HomeTelephoneNumber, Home2TelephoneNumber, MobileTelephoneNumber, IMAddress, BusinessFaxNumber, OtherFaxNumber,
      OtherTelephoneNumber, PrimaryTelephoneNumber, CompanyName, Department, Title, MailingAddressStreet,
      MailingAddressState, MailingAddressCity, MailingAddressPostalCode, MailingAddressPostOfficeBox,
      MailingAddressCountry, Email1Address, Email2Address, Email3Address;
};

// The texts of an OutlookContact without the second business and home
// numbers, by pointer, in its order; null for none. The texts belong to
// whoever filled the entry.
struct OutlookContactEntry {
  enum Field {
    EntryId,
    FullName,
    FileAs,
    FirstName,
    LastName,
    BusinessTelephoneNumber,
    HomeTelephoneNumber,
    MobileTelephoneNumber,
    IMAddress,
    BusinessFaxNumber,
    OtherFaxNumber,
    OtherTelephoneNumber,
    PrimaryTelephoneNumber,
    CompanyName,
    Department,
    Title,
    MailingAddressStreet,
    MailingAddressState,
    MailingAddressCity,
    MailingAddressPostalCode,
    MailingAddressPostOfficeBox,
    MailingAddressCountry,
    Email1Address,
    Email2Address,
    Email3Address,
    FieldCount
  };

  // Points at the contact's texts, which must outlive the entry.
  static OutlookContactEntry From(const OutlookContact& contact);

  std::array<const wchar_t*, FieldCount> fields{};
};

// One contact of the user's Outlook contacts: a plain value.
class Contact {
 public:
  // Number, then label.
  typedef std::vector<std::pair<std::wstring, std::wstring>> NumberList;

  // This record filled from the entry, starting empty; a null text gives an
  // empty field, telephone and fax numbers go through AddNumber.
  void FillFromOutlookEntry(const OutlookContactEntry& entry);
  // Appends the number without its spaces and with an empty label, unless
  // that leaves nothing or the list already has it.
  static void AddNumber(NumberList& numbers, const std::wstring& number);

  std::wstring fullName;
  std::wstring fileAs;
  std::wstring firstName;
  std::wstring lastName;
  NumberList businessNumbers;
  NumberList homeNumbers;
  NumberList mobileNumbers;
  NumberList otherNumbers;
  NumberList businessFaxNumbers;
  NumberList furtherNumbers;
  NumberList otherFaxNumbers;
  std::wstring imAddress;
  std::wstring primaryNumber;
  std::wstring company;
  std::wstring entryId;
  std::wstring department;
  std::wstring jobTitle;
  std::wstring street;
  std::wstring state;
  std::wstring city;
  std::wstring postalCode;
  std::wstring postOfficeBox;
  std::wstring country;
  std::wstring email1;
  std::wstring email2;
  std::wstring email3;
  std::wstring furtherText;
  std::string furtherNarrowText;
};
