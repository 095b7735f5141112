// What an incoming INVITE's headers make of the call's automatic answer.

#include "engine/call/incoming_call_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "resip/sip_message.h"

namespace {

// Parses a small INVITE around the given header lines and feeds it to the two rules under test.
// The headers go in between CSeq and Content-Length, so each must bring its own line end, and an
// empty string leaves a valid plain INVITE. The answer-delay rule is run through a table, the
// screen-sharing rule through three single messages.
resip::SipMessage Invite(const std::string& headers) {
  return resip::SipMessage::parse(
      resip::Data("INVITE sip:alice@127.0.0.1 SIP/2.0\r\n"
                  "Via: SIP/2.0/TCP 127.0.0.1:5070;branch=z9hG4bK-1\r\n"
                  "From: <sip:bob@127.0.0.1>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: c1\r\nCSeq: 1 INVITE\r\n" +
                  headers + "Content-Length: 0\r\n\r\n"));
}

// A result of -1 means no automatic answer, 0 an answer without delay. The server's request wins
// over the user's setting: "Priv-Answer-Mode: aUtO" with byUser set gives 0, not 2000, and shows
// that case is ignored.
TEST(IncomingCallRules, AutomaticAnswerOnlyFromTheServerOrByTheUser) {
  struct Row {
    const char* name;
    std::string headers;
    bool intercom, fromServer, byUser;
    int delay;
  };
  // Ends at "delay=" so that a row adds only the value and the line end; "soon" is no number and
  // counts as 0.
  const std::string autoAlert = "Alert-Info: <http://127.0.0.1/autoanswer>;info=alert-autoanswer;delay=";
  const Row rows[] = {
      {"nothing asked", "", false, true, false, -1},
      {"user's setting", "", false, false, true, 2000},
      {"Answer-Mode from the server", "Answer-Mode: Auto\r\n", false, true, false, 0},
      {"Priv-Answer-Mode from the server", "Priv-Answer-Mode: aUtO\r\n", false, true, true, 0},
      {"Answer-Mode Manual", "Answer-Mode: Manual\r\n", false, true, false, -1},
      // Anyone else: as if not asked.
      {"Answer-Mode from elsewhere", "Answer-Mode: Auto\r\n", false, false, false, -1},
      {"Answer-Mode from elsewhere, user's setting", "Answer-Mode: Auto\r\n", false, false, true, 2000},
      {"intercom with a delay", autoAlert + "500\r\n", true, true, false, 500},
      {"intercom without Alert-Info", "", true, true, false, 0},
      {"intercom, delay no number", autoAlert + "soon\r\n", true, true, false, 0},
      {"intercom, other info", "Alert-Info: <http://x/ring>;info=ring;delay=500\r\n", true, true, false, 0},
      {"intercom from elsewhere", autoAlert + "0\r\n", true, false, false, -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(mdl::AutoAnswerDelay(Invite(row.headers), row.intercom, row.fromServer, row.byUser), row.delay)
        << row.name;
  }
}

// The token counts anywhere in the comma-separated Require list, here second after "timer". In
// Supported it merely states an ability, so it does not count.
TEST(IncomingCallRules, ScreenSharingIsOneOfTheRequiredTokens) {
  EXPECT_TRUE(mdl::RequiresScreenSharing(Invite("Require: timer, x-brisol-screensharing\r\n")));
  EXPECT_FALSE(mdl::RequiresScreenSharing(Invite("Require: timer\r\n")));
  EXPECT_FALSE(mdl::RequiresScreenSharing(Invite("Supported: x-brisol-screensharing\r\n")));
}

}  // namespace
