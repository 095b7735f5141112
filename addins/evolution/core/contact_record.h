#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pellwick {

// One address-book contact as the call bar offers it. A number list holds
// (number, second text) pairs, the second text always empty here, never
// two equal numbers.
struct ContactRecord {
  typedef std::vector<std::pair<std::wstring, std::wstring>> Numbers;

  std::wstring FullName;
  std::wstring FileAs;
  std::wstring FirstName;
  std::wstring LastName;
  Numbers BusinessTelephoneNumber;
  Numbers HomeTelephoneNumber;
  Numbers MobileTelephoneNumber;
  Numbers OtherTelephoneNumber;
  Numbers BusinessFaxNumber;
  Numbers OtherFaxNumber;
  std::wstring IMAddress;
  std::wstring PrimaryTelephoneNumber;
  std::wstring CompanyName;
  std::wstring EntryId;
  std::wstring Department;
  std::wstring Title;
  std::wstring MailingAddressStreet;
  std::wstring MailingAddressState;
  std::wstring MailingAddressCity;
  std::wstring MailingAddressPostalCode;
  std::wstring MailingAddressPostOfficeBox;
  std::wstring MailingAddressCountry;
  std::wstring Email1Address;
  std::wstring Email2Address;
  std::wstring Email3Address;

  bool operator==(const ContactRecord&) const = default;
};

// Appends the pair unless its number is empty or already in the list.
void AddUniqueNumber(ContactRecord::Numbers& list, std::pair<std::wstring, std::wstring> number);

// The numbers the call bar offers, in its order: business, home, mobile,
// other (fax numbers are not called).
std::vector<std::wstring> CallableNumbers(const ContactRecord& record);

}  // namespace pellwick
