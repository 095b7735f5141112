#pragma once
// The messages between the program and its address-book helper, over a
// stream socket of the two alone. A frame is a 32-bit length (big-endian)
// and that many bytes: the kind, the search's id and the kind's fields,
// each text as a 32-bit length and UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/addressbook/address_book_searcher.h"

namespace mdl::addressbook::wire {

// A thousand full records fit many times over.
inline constexpr std::size_t kMaxFrame = 16u << 20;

enum class Kind : std::uint8_t { kSearch = 'S', kCancel = 'C', kRecords = 'R', kFailure = 'F' };

struct Message {
  Kind kind = Kind::kCancel;
  std::uint32_t id = 0;
  AddressBookQuery query;         // kSearch
  std::vector<::Contact> records;  // kRecords
  std::wstring error;             // kFailure
};

// The framed message.
std::string Encode(const Message& message);

enum class Taken { kNothing, kMessage, kBad };
// Takes the first frame off the buffer once it is whole: kNothing while it
// is not, kBad (the buffer then left as it was) for a frame beyond
// kMaxFrame or one that is no message.
Taken Take(std::string& buffer, Message& message);

}  // namespace mdl::addressbook::wire
