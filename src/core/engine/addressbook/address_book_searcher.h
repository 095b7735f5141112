#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/contact/outlook_contact.h"

namespace mdl::addressbook {

// What a store asks the books: by name, the words (blanks around them
// dropped, never empty); by number, the number of the looked-up text (its
// user part for an address), which holds at least one dial character.
struct AddressBookQuery {
  bool byName = false;
  bool extended = false;
  std::wstring words;
  std::wstring number;
};

// A contact as a book answered it: the record, and every number it holds
// (the record's lists keep the usual kinds only).
struct FoundContact {
  ::Contact record;
  std::vector<std::wstring> numbers;
};

// Where the stores' searches run: the books in this process, or a helper
// process that holds them (the books' client library must not be loaded
// beside the web engine). GUI thread.
class IAddressBookSearcher {
 public:
  // The records chosen (ChooseRecords), or the message of what failed.
  using Done = std::function<void(std::vector<::Contact> records, const std::wstring& error)>;
  // A running search; dropping it cancels the search, whose Done is then
  // never called.
  class Search {
   public:
    virtual ~Search() = default;
  };

  virtual ~IAddressBookSearcher() = default;
  // Done is called once, from the loop, never inside Start.
  virtual std::unique_ptr<Search> Start(const AddressBookQuery& query, Done done) = 0;
  // The books have answered once.
  virtual bool Answers() const = 0;
  // What the searches need is there (the helper's program).
  virtual bool Available() const { return true; }
  // Connects ahead of the first search, where that is cheap.
  virtual void Warm() {}
  // A search got no answer in time: whatever holds the books may be stuck,
  // and the next search should not wait on it again.
  virtual void Unresponsive() {}
};

// The answer to a query from everything the books found: sorted by file-as
// and full name; by number only the contacts with a number that
// NumbersMatch; at most kNameLimit or kNumberLimit of them.
std::vector<::Contact> ChooseRecords(const AddressBookQuery& query, std::vector<FoundContact> found);

inline constexpr unsigned kNameLimit = 20;
inline constexpr unsigned kNumberLimit = 1000;

}  // namespace mdl::addressbook
