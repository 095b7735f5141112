/*
 * Checks the reading of message-summary bodies, the plain text that announces waiting voice mail,
 * faxes and the like. The text is split into lines; a status line sets the waiting flag and each
 * class line gives one summary with up to four counts. HasMessagesWaiting and the summary getters
 * parse on first use, so unlike with DialogInfoContents no other call has to come first. Lines
 * that break the format throw, and two unrelated exception types are involved.
 */
#include "sip_manager/bodies/mwi_contents.h"

#include <boost/lexical_cast.hpp>

#include "body_test_util.h"

namespace {

using bodytest::Received;
using mdl::MwiContents;

// Turns the getter's bool and out parameter into an optional, so a missing voice line differs from
// one that counts 0/0.
std::optional<mdl::MessageSummary> Voice(const MwiContents& body) {
  mdl::MessageSummary summary;
  if (!body.GetVoiceMessages(summary)) return std::nullopt;
  return summary;
}

// The arguments follow the order of the line: "4/8 (1/2)" is 4, 8, 1, 2. Without the part in
// parentheses both urgent counts are 0.
void ExpectCounts(const mdl::MessageSummary& s, int newMessages, int oldMessages, int newUrgent, int oldUrgent) {
  EXPECT_EQ(s.newMessages, newMessages);
  EXPECT_EQ(s.oldMessages, oldMessages);
  EXPECT_EQ(s.newUrgent, newUrgent);
  EXPECT_EQ(s.oldUrgent, oldUrgent);
}

TEST(MwiContentsTest, ReadsTheRfcExample) {
  // RFC 3842, section 5.2.
  const auto body = Received<MwiContents>(
      "Messages-Waiting: yes\r\nMessage-Account: sip:alice@vmail.example.com\r\nVoice-Message: 2/8 (0/2)\r\n");
  EXPECT_TRUE(body.HasMessagesWaiting());
  const auto voice = Voice(body);
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->messageClass, "Voice-Message");
  ExpectCounts(*voice, 2, 8, 0, 2);
  mdl::MessageSummary fax;
  EXPECT_FALSE(body.GetFaxMessages(fax));
}

TEST(MwiContentsTest, MessageHeadersAfterTheBlankLineAreNotSummaries) {
  // RFC 3842, section 5.2: the summary, a blank line, then the headers of
  // a new message.
  const auto body = Received<MwiContents>(
      "Messages-Waiting: yes\r\n"
      "Message-Account: sip:alice@vmail.example.com\r\n"
      "Voice-Message: 4/8 (1/2)\r\n"
      "\r\n"
      "To: <alice@atlanta.example.com>\r\n"
      "From: <bob@biloxi.example.com>\r\n"
      "Subject: carpool tomorrow?\r\n"
      "Date: Sun, 09 Mar 2003 12:01:33 -0700\r\n"
      "Priority: normal\r\n"
      "Message-ID: 13B56@atlanta.example.com\r\n"
      "Message-Context: voice-message\r\n"
      "\r\n"
      "To: <alice@atlanta.example.com>\r\n"
      "From: <vm-admin@example.com>\r\n");
  EXPECT_TRUE(body.HasMessagesWaiting());
  const auto voice = Voice(body);
  ASSERT_TRUE(voice);
  // The header Message-Context: voice-message and the second header block leave these counts
  // alone.
  ExpectCounts(*voice, 4, 8, 1, 2);
}

// A blank line starts the message headers only where a line follows it
// that is no summary line.
TEST(MwiContentsTest, BlankLinesBeforeOrAmongTheSummaryLinesKeepThem) {
  struct Case {
    const char* what;
    std::string text;
    bool voice;  // 2/8 (0/2) read
    bool fax;    // 1/0 read
  };
  const std::vector<Case> cases = {
      {"a leading line break", "\r\nVoice-Message: 2/8 (0/2)\r\nFax-Message: 1/0", true, true},
      {"blank lines first", "\r\n\n\r\nMessages-Waiting: yes\r\nVoice-Message: 2/8 (0/2)", true, false},
      {"a stray CR after the status", "Messages-Waiting: yes\r\r\nVoice-Message: 2/8 (0/2)\r\n", true, false},
      {"a blank line among the summaries", "Voice-Message: 2/8 (0/2)\r\n\r\nFax-Message: 1/0\r\n", true, true},
      {"headers after a stray CR", "Voice-Message: 2/8 (0/2)\r\r\n\r\nTo: <sip:alice@example.com>\r\n", true,
       false},
      {"a header block holds what follows", "Voice-Message: 2/8 (0/2)\r\n\r\nSubject: hi\r\nFax-Message: 1/0",
       true, false},
      {"headers first", "\r\nTo: <sip:alice@example.com>\r\nVoice-Message: 2/8 (0/2)", false, false},
  };
  for (const Case& c : cases) {
    // Names the case in the failure output, where the line breaks of the text itself would be hard
    // to tell apart.
    SCOPED_TRACE(c.what);
    const auto body = Received<MwiContents>(c.text);
    const auto voice = Voice(body);
    ASSERT_EQ(voice.has_value(), c.voice);
    if (voice) ExpectCounts(*voice, 2, 8, 0, 2);
    mdl::MessageSummary fax;
    // Two cases have a fax line after a blank line. Directly after it, the line still counts as a
    // summary; behind "Subject: hi" it belongs to the headers and is not read.
    EXPECT_EQ(body.GetFaxMessages(fax), c.fax);
  }
}

// LF, CR and CRLF each end a line, even mixed in one text. The second voice line, 1/1, does not
// replace the first, 3/4. The waiting flag follows its own line and stays false although messages
// are counted.
TEST(MwiContentsTest, EveryClassAndLineEnd) {
  const auto body = Received<MwiContents>(
      "Messages-Waiting: no\nVoice-Message: 3/4\nFax-Message: 1/0\rMissed-Calls-Message: 5/6 (7/8)\r\n"
      "Call-Recording-Message: 9/10\nVoice-Message: 1/1");
  EXPECT_FALSE(body.HasMessagesWaiting());
  mdl::MessageSummary s;
  ASSERT_TRUE(body.GetVoiceMessages(s));
  ExpectCounts(s, 3, 4, 0, 0);
  ASSERT_TRUE(body.GetFaxMessages(s));
  ExpectCounts(s, 1, 0, 0, 0);
  ASSERT_TRUE(body.GetMissedCallsMessages(s));
  ExpectCounts(s, 5, 6, 7, 8);
  ASSERT_TRUE(body.GetCallRecordingMessages(s));
  // The same variable held the urgent counts 7 and 8 just before, so this also shows that the
  // getter overwrites them with 0.
  ExpectCounts(s, 9, 10, 0, 0);
}

// The value is trimmed and must then be exactly "yes"; "Yes" counts as no. The status line need
// not be the first one.
TEST(MwiContentsTest, MessagesWaitingValues) {
  for (const auto& [line, waiting] :
       std::vector<std::pair<std::string, bool>>{{"Messages-Waiting: yes", true},
                                                 {"Messages-Waiting:   yes  ", true},
                                                 {"Messages-Waiting: Yes", false},
                                                 {"Messages-Waiting: no", false},
                                                 {"Message-Account: x\r\nMessages-Waiting: yes", true}}) {
    EXPECT_EQ(Received<MwiContents>(line).HasMessagesWaiting(), waiting) << line;
  }
  // A line with both names is a messages-waiting line.
  EXPECT_TRUE(Received<MwiContents>("Message-Account Messages-Waiting: yes").HasMessagesWaiting());
}

TEST(MwiContentsTest, BadLines) {
  const auto noColon = Received<MwiContents>("Voice-Message: 1/2\r\nMessages-Waiting yes");
  try {
    noColon.HasMessagesWaiting();
    // Reached only if nothing was thrown; it ends the test here.
    FAIL();
  } catch (const mdl::MwiParseException& e) {
    EXPECT_STREQ(e.what(), "Invalid Message Waiting Line");
  }
  // The lines before the failure stay read; the body is not parsed again.
  EXPECT_TRUE(Voice(noColon));

  // A known line without its colon throws MwiParseException, while a count that is no number
  // throws boost::bad_lexical_cast. An empty count, as after the slash in "2/ (1/1)", is such a
  // failure and is not taken as 0.
  EXPECT_THROW(Received<MwiContents>("Message-Account alice").HasMessagesWaiting(), mdl::MwiParseException);
  EXPECT_THROW(Received<MwiContents>("Voice-Message 1/2").HasMessagesWaiting(), mdl::MwiParseException);
  EXPECT_THROW(Received<MwiContents>("Voice-Message: 2/x").HasMessagesWaiting(), boost::bad_lexical_cast);
  EXPECT_THROW(Received<MwiContents>("Voice-Message: 2/ (1/1)").HasMessagesWaiting(), boost::bad_lexical_cast);
  // A message header among the summary lines is read as one.
  EXPECT_THROW(Received<MwiContents>("Voice-Message: 1/1\r\nTo: <sip:alice@example.com>").HasMessagesWaiting(),
               boost::bad_lexical_cast);
}

TEST(MwiContentsTest, EdgesOfTheText) {
  const auto empty = Received<MwiContents>("");
  EXPECT_FALSE(empty.HasMessagesWaiting());
  EXPECT_FALSE(Voice(empty));
  // The text ends at its first NUL byte.
  const auto withNul = Received<MwiContents>(std::string("Voice-Message: 1/1\0garbage", 26));
  ASSERT_TRUE(Voice(withNul));
  // More than four numbers: the rest is ignored.
  const auto more = Voice(Received<MwiContents>("Voice-Message: 1/2 (3/4) 5 / x"));
  ASSERT_TRUE(more);
  // The x behind the fourth number is never converted, otherwise it would throw as "2/x" does.
  ExpectCounts(*more, 1, 2, 3, 4);
}

TEST(MwiContentsTest, ACopyKeepsTheSummaries) {
  const auto body = Received<MwiContents>("Messages-Waiting: yes\r\nVoice-Message: 2/8");
  // Parses the body before it is copied, so the copy is made from one that already has its flag
  // and summaries.
  body.HasMessagesWaiting();
  const auto copy = body.clone();
  EXPECT_TRUE(dynamic_cast<const MwiContents&>(*copy).HasMessagesWaiting());
  EXPECT_TRUE(Voice(dynamic_cast<const MwiContents&>(*copy)));
}

}  // namespace
