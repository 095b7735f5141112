/*
 * Small checks on the pieces other code builds on: reason phrases, random numbers, dialog
 * identifiers, exception texts and transport tuples. They are independent of each other and share
 * no state.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "resip/dialog_id.h"
#include "resip/dum/dialog_usage.h"
#include "resip/dum/handle_exception.h"
#include "resip/helper.h"
#include "resip/random.h"
#include "resip/sip_message.h"
#include "resip/tuple.h"

namespace resip {
namespace {

TEST(Helper, GivesStandardReasonPhrases) {
  EXPECT_EQ(Helper::getResponseCodeReason(200), Data("OK"));
  EXPECT_EQ(Helper::getResponseCodeReason(180), Data("Ringing"));
  EXPECT_EQ(Helper::getResponseCodeReason(100), Data("Trying"));
  EXPECT_EQ(Helper::getResponseCodeReason(607), Data("Unwanted"));
  // A code without a phrase of its own gives "Unknown", not an empty text.
  EXPECT_EQ(Helper::getResponseCodeReason(299), Data("Unknown"));
}

TEST(Random, IsNeverNegative) {
  for (int i = 0; i < 1000; ++i) ASSERT_GE(Random::getRandom(), 0);
}

TEST(DialogIds, OrderAndComeFromMessages) {
  std::map<DialogId, int> dialogs;
  // The larger remote tag goes in first, so finding 1 at begin() shows that the order comes from
  // the ids.
  dialogs[DialogId("c", "l", "r2")] = 2;
  dialogs[DialogId("c", "l", "r1")] = 1;
  EXPECT_EQ(dialogs.begin()->second, 1);
  const SipMessage m = SipMessage::parseFragment(Data("From: <sip:a@b>;tag=t1\r\nCall-ID: id1\r\n"));
  EXPECT_EQ(DialogSetId(m), DialogSetId("id1", "t1"));
  // Without a From tag the id counts as empty, although the Call-ID is there.
  EXPECT_TRUE(DialogSetId(SipMessage::parseFragment(Data("From: <sip:a@b>\r\nCall-ID: id1\r\n"))).empty());
}

TEST(Exceptions, CarryTheirTexts) {
  const HandleException handle(__FILE__, __LINE__);
  EXPECT_STREQ(handle.what(), "Reference to unitialized handle.");
  const DialogUsage::Exception usage("offer pending", __FILE__, __LINE__);
  // Reading through the base shows that what() is dispatched to the derived class.
  const BaseException& base = usage;
  EXPECT_STREQ(base.what(), "offer pending");
}

TEST(Tuple, IsOrderedAndPrintable) {
  Tuple a("192.0.2.1", 5060, TCP);
  Tuple b("192.0.2.1", 5061, TCP);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_EQ(Tuple(), Tuple());
  std::ostringstream out;
  // An IPv6 address is printed in brackets, so its colons cannot be confused with the one before
  // the port.
  out << Tuple("2001:db8::1", 5061, TLS);
  EXPECT_NE(out.str().find("[2001:db8::1]:5061 TLS"), std::string::npos);
}

}  // namespace
}  // namespace resip
