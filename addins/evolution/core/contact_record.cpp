/*
 * Keeps a contact's number lists free of repeats and flattens the callable ones into a single list
 * for the menu.
 */
#include "core/contact_record.h"

#include <algorithm>

namespace pellwick {

void AddUniqueNumber(ContactRecord::Numbers& list, std::pair<std::wstring, std::wstring> number) {
  if (number.first.empty()) return;
  // Only the number is compared; a differing second text does not make a new entry.
  const bool known = std::any_of(list.begin(), list.end(), [&](const auto& held) { return held.first == number.first; });
  if (!known) list.push_back(std::move(number));
}

std::vector<std::wstring> CallableNumbers(const ContactRecord& record) {
  std::vector<std::wstring> numbers;
  for (const auto* list : {&record.BusinessTelephoneNumber, &record.HomeTelephoneNumber,
                           &record.MobileTelephoneNumber, &record.OtherTelephoneNumber}) {
    // Lists are joined as they are, so a number held as both business and home appears twice.
    for (const auto& [number, second] : *list) numbers.push_back(number);
  }
  return numbers;
}

}  // namespace pellwick
