/*
 * Turns the raw hits of the books into one answer: sorts them by file-as name first, drops those
 * without a matching number in a number search and cuts the rest at the query's limit.
 */
#include "engine/addressbook/address_book_searcher.h"

#include <algorithm>
#include <tuple>

#include "engine/addressbook/number_match.h"

namespace mdl::addressbook {

std::vector<::Contact> ChooseRecords(const AddressBookQuery& query, std::vector<FoundContact> found) {
  std::sort(found.begin(), found.end(), [](const FoundContact& a, const FoundContact& b) {
    const auto key = [](const ::Contact& c) { return std::tie(c.fileAs, c.fullName, c.entryId); };
    return key(a.record) < key(b.record);
  });
  std::vector<::Contact> records;
  const unsigned limit = query.byName ? kNameLimit : kNumberLimit;
  for (FoundContact& contact : found) {
    // Counts the records kept so far, so contacts passed over below do not use up the limit.
    if (records.size() >= limit) break;
    if (!query.byName &&
        std::none_of(contact.numbers.begin(), contact.numbers.end(),
                     [&query](const std::wstring& stored) { return NumbersMatch(query.number, stored); })) {
      continue;
    }
    records.push_back(std::move(contact.record));
  }
  return records;
}

}  // namespace mdl::addressbook
