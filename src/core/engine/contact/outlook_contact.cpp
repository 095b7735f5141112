#include "engine/contact/outlook_contact.h"

#include <algorithm>

OutlookContactEntry OutlookContactEntry::From(const OutlookContact& c) {
  OutlookContactEntry entry;
  const std::wstring* texts[FieldCount] = {
      &c.EntryId,        &c.FullName,          &c.FileAs,
      &c.FirstName,      &c.LastName,          &c.BusinessTelephoneNumber,
      &c.HomeTelephoneNumber, &c.MobileTelephoneNumber, &c.IMAddress,
      &c.BusinessFaxNumber,   &c.OtherFaxNumber,        &c.OtherTelephoneNumber,
      &c.PrimaryTelephoneNumber, &c.CompanyName,       &c.Department,
      &c.Title,          &c.MailingAddressStreet, &c.MailingAddressState,
      &c.MailingAddressCity, &c.MailingAddressPostalCode, &c.MailingAddressPostOfficeBox,
      &c.MailingAddressCountry, &c.Email1Address, &c.Email2Address,
      &c.Email3Address,
  };
  for (int i = 0; i < FieldCount; ++i) entry.fields[i] = texts[i]->c_str();
  return entry;
}

void Contact::FillFromOutlookEntry(const OutlookContactEntry& entry) {
  *this = Contact();
  const auto text = [&entry](OutlookContactEntry::Field field) {
    const wchar_t* value = entry.fields[field];
    return value ? std::wstring(value) : std::wstring();
  };
  using F = OutlookContactEntry;
  fullName = text(F::FullName);
  fileAs = text(F::FileAs);
  firstName = text(F::FirstName);
  lastName = text(F::LastName);
  AddNumber(businessNumbers, text(F::BusinessTelephoneNumber));
  AddNumber(homeNumbers, text(F::HomeTelephoneNumber));
  AddNumber(mobileNumbers, text(F::MobileTelephoneNumber));
  AddNumber(otherNumbers, text(F::OtherTelephoneNumber));
  AddNumber(businessFaxNumbers, text(F::BusinessFaxNumber));
  AddNumber(otherFaxNumbers, text(F::OtherFaxNumber));
  imAddress = text(F::IMAddress);
  primaryNumber = text(F::PrimaryTelephoneNumber);
  company = text(F::CompanyName);
  entryId = text(F::EntryId);
  department = text(F::Department);
  jobTitle = text(F::Title);
  street = text(F::MailingAddressStreet);
  state = text(F::MailingAddressState);
  city = text(F::MailingAddressCity);
  postalCode = text(F::MailingAddressPostalCode);
  postOfficeBox = text(F::MailingAddressPostOfficeBox);
  country = text(F::MailingAddressCountry);
  email1 = text(F::Email1Address);
  email2 = text(F::Email2Address);
  email3 = text(F::Email3Address);
}

void Contact::AddNumber(NumberList& numbers, const std::wstring& number) {
  std::wstring compact;
  std::copy_if(number.begin(), number.end(), std::back_inserter(compact), [](wchar_t c) { return c != L' '; });
  if (compact.empty()) return;
  if (std::any_of(numbers.begin(), numbers.end(), [&compact](const auto& entry) { return entry.first == compact; }))
    return;
  numbers.emplace_back(compact, std::wstring());
}
