/*
 * Packs messages into length-prefixed frames and unpacks them from a growing receive buffer.
 * Encoding writes the payload first and puts its size in front; decoding waits for a whole frame,
 * reads it through a bounds-checked cursor and removes it from the buffer only when every byte
 * made sense. Both directions walk a contact's fields through the same two visitors, which keeps
 * the written and the read order alike.
 */
#include "engine/addressbook/address_book_wire.h"

#include <stdexcept>

#include "brisolutils/text_conversions.h"

namespace mdl::addressbook::wire {

namespace {

struct Writer {
  std::string out;
  void U8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
  void U32(std::uint32_t v) {
    // Highest byte first: 258 goes out as 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
  }
  void Text(const std::wstring& text) {
    // The length counts UTF-8 bytes, not characters: a single é is written as length 2 and the
    // bytes c3 a9.
    const std::string utf8 = brisol::WideToUtf8(text);
    U32(static_cast<std::uint32_t>(utf8.size()));
    out += utf8;
  }
};

// A cursor over the bytes from at to end of a string it only refers to, so that string must not
// change while the reader is in use. The reads keep at no greater than end.
struct Reader {
  const std::string& in;
  std::size_t at;
  std::size_t end;
  void Need(std::size_t n) const {
    // Compares with what is left instead of adding n to at, so a huge length from the wire cannot
    // wrap around and pass.
    if (end - at < n) throw std::runtime_error("short");
  }
  std::uint8_t U8() {
    Need(1);
    return static_cast<std::uint8_t>(in[at++]);
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(in[at++]);
    return v;
  }
  std::wstring Text() {
    const std::uint32_t size = U32();
    Need(size);
    std::wstring text = brisol::Utf8ToWide(in.substr(at, size));
    at += size;
    return text;
  }
};

// Every text of a record, in the order written.
template <typename Record, typename Visit>
void EachText(Record& c, Visit&& visit) {
  for (auto* text : {&c.fullName, &c.fileAs, &c.firstName, &c.lastName, &c.imAddress, &c.primaryNumber, &c.company,
                     &c.entryId, &c.department, &c.jobTitle, &c.street, &c.state, &c.city, &c.postalCode,
                     &c.postOfficeBox, &c.country, &c.email1, &c.email2, &c.email3, &c.furtherText}) {
    visit(*text);
  }
}

// Record is const when writing and mutable when reading, so one list of fields serves both.
// Changing the order or adding a field changes the format for both ends.
template <typename Record, typename Visit>
void EachList(Record& c, Visit&& visit) {
  for (auto* list : {&c.businessNumbers, &c.homeNumbers, &c.mobileNumbers, &c.otherNumbers, &c.businessFaxNumbers,
                     &c.furtherNumbers, &c.otherFaxNumbers}) {
    visit(*list);
  }
}

}  // namespace

std::string Encode(const Message& message) {
  Writer w;
  w.U8(static_cast<std::uint8_t>(message.kind));
  w.U32(message.id);
  switch (message.kind) {
    case Kind::kSearch:
      w.U8(message.query.byName ? 1 : 0);
      w.U8(message.query.extended ? 1 : 0);
      w.Text(message.query.words);
      w.Text(message.query.number);
      break;
    case Kind::kRecords:
      w.U32(static_cast<std::uint32_t>(message.records.size()));
      for (const ::Contact& record : message.records) {
        EachText(record, [&w](const std::wstring& text) { w.Text(text); });
        EachList(record, [&w](const ::Contact::NumberList& list) {
          w.U32(static_cast<std::uint32_t>(list.size()));
          for (const auto& [number, label] : list) {
            w.Text(number);
            w.Text(label);
          }
        });
      }
      break;
    case Kind::kFailure:
      w.Text(message.error);
      break;
    case Kind::kCancel:
      break;
  }
  Writer frame;
  frame.U32(static_cast<std::uint32_t>(w.out.size()));
  return frame.out + w.out;
}

Taken Take(std::string& buffer, Message& message) {
  // Without the four length bytes the frame's size is not known yet.
  if (buffer.size() < 4) return Taken::kNothing;
  Reader length{buffer, 0, 4};
  const std::uint32_t size = length.U32();
  // Tested before waiting for the rest, or an absurd length would keep the caller collecting bytes
  // for a frame that is refused anyway.
  if (size > kMaxFrame) return Taken::kBad;
  if (buffer.size() - 4 < size) return Taken::kNothing;
  // Filled apart from the caller's message, which stays untouched when the frame turns out bad
  // halfway.
  Message read;
  try {
    Reader r{buffer, 4, 4 + static_cast<std::size_t>(size)};
    read.kind = static_cast<Kind>(r.U8());
    read.id = r.U32();
    switch (read.kind) {
      case Kind::kSearch:
        read.query.byName = r.U8() != 0;
        read.query.extended = r.U8() != 0;
        read.query.words = r.Text();
        read.query.number = r.Text();
        break;
      case Kind::kRecords: {
        const std::uint32_t count = r.U32();
        // Each record takes more than a byte: a count beyond the frame is
        // no record list.
        r.Need(count);
        read.records.resize(count);
        for (::Contact& c : read.records) {
          EachText(c, [&r](std::wstring& text) { text = r.Text(); });
          EachList(c, [&r](::Contact::NumberList& list) {
            const std::uint32_t n = r.U32();
            r.Need(n);
            for (std::uint32_t i = 0; i < n; ++i) {
              // Read in a statement of its own, so the number is taken off before the label, as
              // Encode wrote them.
              std::wstring number = r.Text();
              list.emplace_back(std::move(number), r.Text());
            }
          });
        }
        break;
      }
      case Kind::kFailure:
        read.error = r.Text();
        break;
      case Kind::kCancel:
        break;
      default:
        return Taken::kBad;
    }
    // Bytes left over after the last field mean that the two sides disagree on the format.
    if (r.at != r.end) return Taken::kBad;
  } catch (const std::exception&) {
    return Taken::kBad;
  }
  // Only this frame goes; bytes of a following one stay for the next call.
  buffer.erase(0, 4 + static_cast<std::size_t>(size));
  message = std::move(read);
  return Taken::kMessage;
}

}  // namespace mdl::addressbook::wire
