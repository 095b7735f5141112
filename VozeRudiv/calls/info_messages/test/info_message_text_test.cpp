// The texts of a message about a call: the template's variables, the
// caller's details, the mailto: address and the contact-information URL.
#include "calls/info_messages/info_message_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/contact/contact_info.h"
#include "engine/labels/phone_label_manager.h"

namespace {

// Every call builds a fresh set, so a test may change its copy without touching the others.
// contactInfo ends in a newline, as the caller's details do, and the expected texts below count on
// it.
gui::InfoMessageValues Values() {
  gui::InfoMessageValues values;
  values.callingName = L"Carol Caller";
  values.callingNumber = L"+4930111";
  values.callingTime = L"09:05";
  values.callingDate = L"12/19/26";
  values.recipientName = L"Bob";
  values.contactInfo = L"business: 123\n";
  values.yourName = L"Alice";
  return values;
}

TEST(InfoMessageTextTest, VariablesAreReplacedInTheirOrderAndCaseOnly) {
  struct Case {
    const wchar_t* text;
    const wchar_t* expected;
  };
  // A variable is matched as plain text with no word boundary: in $CALLINGNAMES the name is
  // replaced and the S stays. Of $$YOURNAME only the second dollar belongs to the variable, so the
  // first one is left over.
  const std::vector<Case> cases = {
      {L"$CALLINGNAME tried to call you at $CALLINGTIME $CALLINGDATE.",
       L"Carol Caller tried to call you at 09:05 12/19/26."},
      {L"$CALLINGNUMBER/$RECIPIENTNAME/$CONTACTINFO/$YOURNAME", L"+4930111/Bob/business: 123\n/Alice"},
      {L"Hi $callingname", L"Hi $callingname"},
      {L"$CALLINGNAMES", L"Carol CallerS"},
      {L"$CALLINGNAME$CALLINGNAME", L"Carol CallerCarol Caller"},
      {L"costs $5 $ $$YOURNAME", L"costs $5 $ $Alice"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(gui::SubstituteInfoMessage(c.text, Values()), c.expected) << c.text;
}

// The expected text fixes the order: $CALLINGNAME becomes Eve $YOURNAME, the later step for
// $YOURNAME turns that into Eve $CALLINGNAME, and the step for $CALLINGNAME is over by then.
// Swapping the two, or replacing everything in a single scan, would change the result.
TEST(InfoMessageTextTest, ALaterVariableInsertedByAnEarlierOneIsReplacedButNotTheOtherWayRound) {
  gui::InfoMessageValues values = Values();
  values.callingName = L"Eve $YOURNAME";
  values.yourName = L"$CALLINGNAME";
  EXPECT_EQ(gui::SubstituteInfoMessage(L"$CALLINGNAME", values), L"Eve $CALLINGNAME");
}

TEST(InfoMessageTextTest, TheDefaultTemplatesUseTheVariables) {
  const std::wstring body = gui::SubstituteInfoMessage(gui::GetDefaultEmailMessage(), Values());
  // Of the three newlines after 123 the first comes with contactInfo and the other two from the
  // template.
  EXPECT_EQ(body,
            L"Hello Bob,\n\nCarol Caller tried to call you at 09:05 12/19/26.\n\nAdditional contact information for "
            L"Carol Caller:\n\nbusiness: 123\n\n\nBest regards,\nAlice\n");
  EXPECT_EQ(gui::SubstituteInfoMessage(gui::GetDefaultEmailSubject(), Values()), L"Carol Caller tried to call you.");
  EXPECT_EQ(gui::SubstituteInfoMessage(gui::GetDefaultSmsMessage(), Values()),
            L"Carol Caller tried to call you at 09:05 12/19/26.");
}

TEST(InfoMessageTextTest, TheCallersDetailsAreOneLabelledLinePerItemInTheirOrder) {
  // The built-in labels (no server, nothing stored).
  const auto labels = mdl::labels::PhoneLabelManager::Create({}, {});
  const auto text = [&labels](const mdl::ContactInfo* record) {
    return gui::InfoMessageContactText(record, labels.get());
  };
  // A null record reads the same as one without entries.
  EXPECT_EQ(text(nullptr), L"");
  mdl::ContactInfo record;
  EXPECT_EQ(text(&record), L"");
  record.company = L"Acme";
  // A number with an empty label takes the word of its kind, here business. The company was set
  // first and still comes after the number.
  record.workNumbers = {{L"123", L""}};
  EXPECT_EQ(text(&record), L"business: 123\ncompany: Acme\n");

  record.department = L"Sales";
  // An entry without a number gives no line, so only 456 appears under home.
  record.homeNumbers = {{L"", L""}, {L"456", L""}};
  // Its own label's name; a label the user's labels do not hold reads as
  // the kind.
  record.mobileNumbers = {{L"789", L"PAGER"}};
  record.otherNumbers = {{L"000", L"CAR"}};
  record.email2 = L"carol@example.com";
  record.otherFaxNumbers = {{L"555", L""}};
  EXPECT_EQ(text(&record),
            L"business: 123\nhome: 456\nPager: 789\ntel: 000\nemail: carol@example.com\nfax: 555\n"
            L"company: Acme\ndepartment: Sales\n");
}

TEST(InfoMessageTextTest, TheMailToAddressEncodesSubjectAndBodyAsUtf8) {
  EXPECT_EQ(gui::BuildInfoMessageMailTo(L"bob@example.com", L"A b", L"\u00e4\n~-._&=?"),
            L"bob@example.com?subject=A%20b&body=%C3%A4%0A~-._%26%3D%3F");
  // The character lies beyond 16 bits. Where wchar_t is that narrow it arrives as two units, which
  // must be joined before they become the four bytes F0 9F 98 80.
  EXPECT_EQ(gui::BuildInfoMessageMailTo(L"", L"x", L"\U0001F600"), L"?subject=x&body=%F0%9F%98%80");
  // A record's address cannot add a recipient or a header.
  EXPECT_EQ(gui::BuildInfoMessageMailTo(L"bob@example.com?bcc=eve@example.com", L"s", L"b"),
            L"bob@example.com%3Fbcc=eve@example.com?subject=s&body=b");
}

TEST(InfoMessageTextTest, TheContactInformationUrlKeepsEachValueInItsOwnPart) {
  struct Case {
    const wchar_t* domain;
    const wchar_t* id;
    const wchar_t* ticket;
    const wchar_t* expected;
  };
  // The escaping differs by part: a plus stays in the id's path segment but becomes %2B in the
  // ticket, where a query parser may read it as a space. Slash, question mark and hash in the id
  // are escaped, and a missing domain or id gives no URL at all.
  const std::vector<Case> cases = {
      {L"d", L"1", L"x", L"S/api/contacts/info/d/1/vcard?t=x"},
      {L"example.com", L"bob@example.com", L"T-1", L"S/api/contacts/info/example.com/bob@example.com/vcard?t=T-1"},
      {L"d", L"+46 10 100", L"a+b=", L"S/api/contacts/info/d/+46%2010%20100/vcard?t=a%2Bb="},
      // A peer's address must not reach another path or add a query.
      {L"d", L"../../admin?x=1#", L"t&u", L"S/api/contacts/info/d/..%2F..%2Fadmin%3Fx=1%23/vcard?t=t%26u"},
      {L"d", L"", L"x", L""},
      {L"", L"1", L"x", L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gui::BuildInfoMessageVcardUrl(L"S", c.domain, c.id, c.ticket), c.expected) << c.id;
}

}  // namespace
