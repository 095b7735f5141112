/*
 * Covers the low-level text tools: Data's conversions, ParseBuffer's scanning and Mime's parsing
 * and ordering. Text goes in with its length, so NUL bytes can be held, though takeRest() stops at
 * one.
 */
#include <gtest/gtest.h>

#include "resip/data.h"
#include "resip/mime.h"
#include "resip/parse_buffer.h"
#include "resip/parse_exception.h"

namespace resip {
namespace {

TEST(Data, ConvertIntReadsLeadingDigitsAfterBlanksAndSign) {
  // Numbers out of range are clamped to the limits of int. The lowest is written as a subtraction
  // because 2147483648 itself does not fit in an int.
  const std::pair<const char*, int> cases[] = {
      {"42", 42}, {"  7", 7}, {"-12", -12}, {"+5", 5}, {"3x", 3}, {"x3", 0},
      {"", 0},    {" ", 0},   {"-", 0},     {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Data(text).convertInt(), expected) << text;
}

// Lengths 0 to 4 pass through each remainder modulo 3, and so each amount of padding.
TEST(Data, Base64RoundTripsEveryPaddingLength) {
  for (const char* text : {"", "a", "ab", "abc", "abcd", "\x01\xff\x80 binary"}) {
    const Data original(text);
    EXPECT_EQ(original.base64encode().base64decode(), original) << text;
  }
  EXPECT_EQ(Data("TWFu").base64decode(), Data("Man"));
  // SDES keys arrive without padding and sometimes with line breaks.
  EXPECT_EQ(Data("TW\r\nE").base64decode(), Data("Ma"));
}

TEST(Data, KeepsEmbeddedNulBytes) {
  // Without the length 3 the literal would be read up to its NUL.
  const Data d("a\0b", 3);
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(Data::from(d).size(), 3u);
}

TEST(ParseBuffer, TakeRestStopsAtTheFirstNul) {
  // The 11 bytes are two blanks, "text", the NUL and "tail". The tail is dropped, yet the buffer
  // ends up at its end.
  const Data body("  text\0tail", 11);
  ParseBuffer pb(body);
  pb.skipWhitespace();
  EXPECT_EQ(pb.takeRest(), Data("text"));
  EXPECT_TRUE(pb.eof());
}

TEST(ParseBuffer, FailureNamesContextAndPlace) {
  const Data text("abc");
  ParseBuffer pb(text, "Content-Type");
  try {
    pb.skipChar('x');
    FAIL();
  } catch (const ParseException& e) {
    EXPECT_NE(std::string(e.what()).find("Content-Type"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("'abc'"), std::string::npos);
  }
}

TEST(Mime, ParsesParametersAndComparesTypeWithoutCase) {
  Mime mime;
  const Data text("Multipart/Related ; type=\"application/rlmi+xml\";boundary=abc");
  ParseBuffer pb(text);
  mime.parse(pb);
  EXPECT_EQ(mime, Mime("multipart", "related"));
  EXPECT_EQ(mime.param(p_boundary), Data("abc"));
  EXPECT_EQ(mime.param(p_type), Data("application/rlmi+xml"));
  // Types equal but for case must not order before each other, or a map would hold both.
  EXPECT_FALSE(Mime("text", "plain") < Mime("TEXT", "Plain"));
  EXPECT_TRUE(Mime("application", "pidf+xml") < Mime("text", "plain"));
  for (const char* bad : {"", "text", "text/", "/plain", "text/plain junk"}) {
    Mime m;
    const Data text(bad);
    ParseBuffer b(text);
    EXPECT_THROW(m.parse(b), ParseException) << bad;
  }
}

}  // namespace
}  // namespace resip
