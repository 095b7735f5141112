/*
 * Tests the small SIP helpers on literal text: Diversion parameters, the intercom flag, header
 * values parsed on demand, and byte strings written to a wide stream. The inputs include edges
 * such as a parameter that is absent, empty, malformed or written in another case.
 */
#include <sstream>

#include "resip/parse_exception.h"
#include "sip_manager/utils/data_log_output.h"
#include "sip_manager/utils/diversion_name_addr.h"
#include "sip_manager/utils/intercom.h"
#include "sip_manager/utils/name_addr_header_value.h"

namespace {

mdl::DiversionNameAddr Diversion(const char* text) { return mdl::DiversionNameAddr(resip::NameAddr(text)); }

TEST(DiversionNameAddrTest, ReadsTheDiversionParameters) {
  const auto diversion = Diversion("<sip:alice@example.com>;reason=no-answer;counter=2");
  EXPECT_EQ(diversion.GetReason(), "no-answer");
  EXPECT_EQ(diversion.GetCounter(), 2);
  // The text has no limit parameter, so its empty value converts to 0.
  EXPECT_EQ(diversion.GetLimit(), 0);
  EXPECT_EQ(diversion.GetPrivacy(), "");
  EXPECT_EQ(diversion.GetScreen(), "");

  // The quotes around user-busy are dropped on reading.
  const auto all = Diversion("\"Bob\" <sip:bob@example.com>;reason=\"user-busy\";privacy=full;screen=yes;limit=5");
  EXPECT_EQ(all.GetReason(), "user-busy");
  EXPECT_EQ(all.GetPrivacy(), "full");
  EXPECT_EQ(all.GetScreen(), "yes");
  EXPECT_EQ(all.GetLimit(), 5);
  EXPECT_EQ(all.uri().user(), "bob");
}

TEST(DiversionNameAddrTest, CountsReadTheirLeadingNumber) {
  // Conversion stops at the first character that is no digit: 3x gives 3, while x3, an empty value
  // and a missing parameter give 0.
  for (const auto& [text, counter] : std::vector<std::pair<const char*, int>>{{"<sip:a@example.com>;counter=", 0},
                                                                              {"<sip:a@example.com>", 0},
                                                                              {"<sip:a@example.com>;counter=3x", 3},
                                                                              {"<sip:a@example.com>;counter=x3", 0}}) {
    EXPECT_EQ(Diversion(text).GetCounter(), counter) << text;
  }
}

TEST(IntercomTest, OnlyTheExactValueTrueCounts) {
  EXPECT_TRUE(mdl::HasIntercomParameter(resip::Uri("sip:100@example.com;intercom=true")));
  EXPECT_FALSE(mdl::HasIntercomParameter(resip::Uri("sip:100@example.com;intercom=TRUE")));
  // A parameter without a value exists but does not equal true.
  EXPECT_FALSE(mdl::HasIntercomParameter(resip::Uri("sip:100@example.com;intercom")));
  EXPECT_FALSE(mdl::HasIntercomParameter(resip::Uri("sip:100@example.com")));
}

TEST(NameAddrHeaderValueTest, ReadsOnDemand) {
  mdl::NameAddrHeaderValue value(resip::StringCategory("   \"Queue 1\" <sip:queue1@example.com>;acd=1"));
  const auto& nameAddr = value.GetNameAddr();
  EXPECT_EQ(nameAddr.displayName(), "Queue 1");
  EXPECT_EQ(nameAddr.uri().user(), "queue1");
  // The same address shows that the second call returns the stored result.
  EXPECT_EQ(&value.GetNameAddr(), &nameAddr);

  mdl::NameAddrHeaderValue bad(resip::StringCategory("<sip:unclosed@example.com"));
  EXPECT_THROW(bad.GetNameAddr(), resip::ParseException);
  // Asked again, it still refuses rather than answering an empty name-address.
  EXPECT_THROW(bad.GetNameAddr(), resip::ParseException);
}

TEST(DataLogOutputTest, WidensEveryByte) {
  std::wostringstream out;
  // C3 A9 is the UTF-8 form of U+00E9, yet each byte becomes its own character: the log shows
  // bytes, not decoded text.
  out << resip::Data("sip:\xC3\xA9@x");
  EXPECT_EQ(out.str(), L"sip:\u00C3\u00A9@x");
}

TEST(DataLogOutputTest, MasksCredentials) {
  std::wostringstream out;
  // Only the parameter's value is replaced; its name and the closing bracket stay.
  out << resip::Data("<sip:a@x;auth-token=c2VjcmV0>");
  EXPECT_EQ(out.str(), L"<sip:a@x;auth-token=***>");
}

}  // namespace
