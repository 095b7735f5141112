/*
 * Checks reading and writing of isComposing notices, which tell whether the other side is typing.
 * Reading does not throw: a state that is not recognised counts as not active, and an unusable
 * refresh reads as 120. The writer does no such checks and puts out what was set. A body that was
 * received is sent back in its original text.
 */
#include "sip_manager/bodies/is_composing_contents.h"

#include "body_test_util.h"

namespace {

using bodytest::Received;
using bodytest::Sent;

// RFC 3994, section 7.
const char kActive[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<isComposing xmlns="urn:ietf:params:xml:ns:im-iscomposing"
  xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
  xsi:schemaLocation="urn:ietf:params:xml:ns:im-composing iscomposing.xsd">
  <state>active</state>
  <contenttype>text/plain</contenttype>
  <refresh>90</refresh>
</isComposing>)";

const char kIdle[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<isComposing xmlns="urn:ietf:params:xml:ns:im-iscomposing"
  xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
  xsi:schemaLocation="urn:ietf:params:xml:ns:im-composing iscomposing.xsd">
  <state>idle</state>
  <lastactive>2003-01-27T10:43:00Z</lastactive>
  <contenttype>audio</contenttype>
</isComposing>)";

std::string IsComposingDocument(const std::string& children) {
  return "<isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\">" + children + "</isComposing>";
}

TEST(IsComposingContentsTest, ReadsTheRfcExamples) {
  const auto active = Received<IsComposingContents>(kActive);
  EXPECT_TRUE(active.IsActive());
  EXPECT_EQ(active.GetRefresh(), 90);
  const auto idle = Received<IsComposingContents>(kIdle);
  EXPECT_FALSE(idle.IsActive());
  // kIdle has no refresh element, so this is the fallback value.
  EXPECT_EQ(idle.GetRefresh(), 120);
}

// The lowest refresh taken from a text is 60, so 60 stays and 59 becomes 120. White space around
// the number and a plus sign are accepted. Trailing characters, a space between digits or a number
// too large for an int, such as 99999999999, give 120 too.
TEST(IsComposingContentsTest, RefreshTexts) {
  const std::vector<std::pair<std::string, int>> cases = {{"", 120},   {"90", 90},  {"60", 60},           {"59", 120},
                                                          {"-5", 120}, {"9a", 120}, {"99999999999", 120}, {" 90 ", 90},
                                                          {"+75", 75}, {"9 0", 120}};
  for (const auto& [text, refresh] : cases) {
    EXPECT_EQ(Received<IsComposingContents>(IsComposingDocument("<refresh>" + text + "</refresh>")).GetRefresh(), refresh) << text;
  }
}

// White space around the state is trimmed, but its case must match. A prefix on the element hides
// the state even if it is bound to the right namespace, and so does a root of another name.
TEST(IsComposingContentsTest, StateMustBeWrittenExactly) {
  EXPECT_TRUE(Received<IsComposingContents>(IsComposingDocument("<state>\n  active\n</state>")).IsActive());
  EXPECT_FALSE(Received<IsComposingContents>(IsComposingDocument("<state>Active</state>")).IsActive());
  EXPECT_FALSE(Received<IsComposingContents>(
                   "<is:isComposing xmlns:is='urn:ietf:params:xml:ns:im-iscomposing'><is:state>active</is:state>"
                   "</is:isComposing>")
                   .IsActive());
  EXPECT_FALSE(Received<IsComposingContents>("<isComposing xmlns:is='urn:x'><is:state>active</is:state></isComposing>")
                   .IsActive());
  EXPECT_FALSE(Received<IsComposingContents>("<other><state>active</state></other>").IsActive());
}

// The parse error at the unclosed x is not passed on to the caller. Text that is not XML leaves
// the same values as an empty notice.
TEST(IsComposingContentsTest, AMalformedNoticeKeepsWhatWasReadBefore) {
  const auto body = Received<IsComposingContents>(IsComposingDocument("<state>active</state><refresh>90</refresh><x>"));
  EXPECT_TRUE(body.IsActive());
  EXPECT_EQ(body.GetRefresh(), 90);
  const auto garbage = Received<IsComposingContents>("not xml at all");
  EXPECT_FALSE(garbage.IsActive());
  EXPECT_EQ(garbage.GetRefresh(), 120);
}

TEST(IsComposingContentsTest, WritesOnlyTheTextsThatAreSet) {
  IsComposingContents active;
  active.SetState(IsComposingContents::active);
  // 120 is also what a reader assumes without the element, but a refresh that was set is written
  // all the same.
  active.SetRefresh(120);
  EXPECT_EQ(Sent(active),
            "<?xml version=\"1.0\"?>\n<isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\">"
            "<state>active</state><refresh>120</refresh></isComposing>");

  IsComposingContents idle;
  idle.SetState(IsComposingContents::idle);
  EXPECT_EQ(Sent(idle),
            "<?xml version=\"1.0\"?>\n<isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\">"
            "<state>idle</state></isComposing>");

  IsComposingContents negative;
  negative.SetRefresh(-5);
  // The limit of 60 applies to reading alone. Read back, this -5 would become 120.
  EXPECT_THAT(Sent(negative), testing::HasSubstr("<refresh>-5</refresh>"));
}

TEST(IsComposingContentsTest, RoundTrips) {
  IsComposingContents sent;
  sent.SetState(IsComposingContents::active);
  // Differs from the fallback of 120, so a refresh lost on the way would be noticed.
  sent.SetRefresh(75);
  const auto received = Received<IsComposingContents>(Sent(sent));
  EXPECT_TRUE(received.IsActive());
  EXPECT_EQ(received.GetRefresh(), 75);
}

TEST(IsComposingContentsTest, AReceivedBodyIsSentBackAsReceivedAndACopyParsesOnItsOwn) {
  const auto received = Received<IsComposingContents>(kActive);
  const auto copy = received.clone();
  // Comes before any getter is called on the copy. The match is exact, including the contenttype
  // and the schema attributes.
  EXPECT_EQ(Sent(*copy), kActive);
  EXPECT_TRUE(dynamic_cast<const IsComposingContents&>(*copy).IsActive());
  // Parsing the copy in the line above has not touched the body it was made from.
  EXPECT_FALSE(received.isParsed());
}

}  // namespace
