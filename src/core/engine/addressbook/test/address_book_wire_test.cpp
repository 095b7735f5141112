// The messages between the program and its address-book helper: what one
// end writes the other reads whole, and what is no message is told apart
// from one not yet whole.
#include <gtest/gtest.h>

#include <string>

#include "engine/addressbook/address_book_wire.h"

namespace {

namespace wire = mdl::addressbook::wire;

TEST(AddressBookWire, ARecordCrossesWholeAndFramesArriveInPieces) {
  ::Contact record;
  record.fullName = L"Åsa \"Quote\" Öberg";
  record.fileAs = L"Öberg, Åsa";
  record.entryId = L"system-address-book/pas-id-1";
  record.email3 = L"asa@example.org";
  record.furtherText = L"\U0001F600";
  record.businessNumbers = {{L"+46812345678", L""}, {L"0812345679", L"switchboard"}};
  record.otherFaxNumbers = {{L"+46812345670", L""}};
  wire::Message answer;
  answer.kind = wire::Kind::kRecords;
  answer.id = 0x01020304;
  answer.records = {record, ::Contact()};
  wire::Message search;
  search.kind = wire::Kind::kSearch;
  search.id = 7;
  search.query.byName = true;
  search.query.extended = true;
  search.query.words = L"o'brien 50%";
  const std::string stream = wire::Encode(answer) + wire::Encode(search);

  // Fed a byte at a time, as a socket may hand it over.
  std::string buffer;
  std::vector<wire::Message> read;
  for (char c : stream) {
    buffer += c;
    wire::Message message;
    const wire::Taken taken = wire::Take(buffer, message);
    ASSERT_NE(wire::Taken::kBad, taken);
    if (taken == wire::Taken::kMessage) read.push_back(message);
  }
  EXPECT_TRUE(buffer.empty());
  ASSERT_EQ(2u, read.size());
  EXPECT_EQ(0x01020304u, read[0].id);
  ASSERT_EQ(2u, read[0].records.size());
  const ::Contact& got = read[0].records[0];
  EXPECT_EQ(record.fullName, got.fullName);
  EXPECT_EQ(record.fileAs, got.fileAs);
  EXPECT_EQ(record.entryId, got.entryId);
  EXPECT_EQ(record.email3, got.email3);
  EXPECT_EQ(record.furtherText, got.furtherText);
  EXPECT_EQ(record.businessNumbers, got.businessNumbers);
  EXPECT_EQ(record.otherFaxNumbers, got.otherFaxNumbers);
  EXPECT_TRUE(read[0].records[1].fullName.empty());
  EXPECT_EQ(wire::Kind::kSearch, read[1].kind);
  EXPECT_TRUE(read[1].query.byName && read[1].query.extended);
  EXPECT_EQ(search.query.words, read[1].query.words);
}

TEST(AddressBookWire, WhatIsNoMessageIsRefusedAndLeftInPlace) {
  const auto frame = [](const std::string& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)} +
           body;
  };
  const std::string id("\0\0\0\1", 4);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a length beyond the bound", std::string("\x01\x00\x00\x01", 4)},
      {"an unknown kind", frame("X" + id)},
      {"a text running past the frame", frame("F" + id + std::string("\0\0\0\x09", 4) + "short")},
      {"more records than the frame holds", frame("R" + id + std::string("\x7f\xff\xff\xff", 4))},
      {"bytes after the message", frame("C" + id + "!")},
      {"a frame without an id", frame("C")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string buffer = c.bytes;
    wire::Message message;
    EXPECT_EQ(wire::Taken::kBad, wire::Take(buffer, message));
    EXPECT_EQ(c.bytes, buffer);
  }
}

}  // namespace
