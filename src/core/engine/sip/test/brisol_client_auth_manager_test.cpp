#include "engine/sip/brisol_client_auth_manager.h"

#include <gtest/gtest.h>

#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"

namespace {

resip::SipMessage Request(const std::string& method) {
  return resip::SipMessage::parse(resip::Data(
      method + " sip:127.0.0.1:5070;transport=tcp SIP/2.0\r\n"
      "Via: SIP/2.0/TCP 127.0.0.1:5060;branch=z9hG4bK-auth\r\n"
      "From: <sip:alice@127.0.0.1>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\n"
      "Call-ID: auth-test\r\nCSeq: 1 " + method + "\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n"));
}

resip::SipMessage Challenge(const std::string& method, int code) {
  resip::SipMessage response = resip::SipMessage::parse(resip::Data(
      "SIP/2.0 " + std::to_string(code) + " Go Away\r\n"
      "Via: SIP/2.0/TCP 127.0.0.1:5060;branch=z9hG4bK-auth\r\n"
      "From: <sip:alice@127.0.0.1>;tag=1\r\nTo: <sip:alice@127.0.0.1>;tag=2\r\n"
      "Call-ID: auth-test\r\nCSeq: 1 " + method + "\r\n"
      "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"abc\", algorithm=MD5\r\nContent-Length: 0\r\n\r\n"));
  response.setSource(resip::Tuple("127.0.0.1", 5070, resip::TCP));
  return response;
}

// Only an answered REGISTER pins the user's requests to the connection its
// challenge came on; other requests, and challenges it cannot answer, leave
// the profile's flow as it was.
TEST(BrisolClientAuthManagerTest, AnAnsweredRegisterChallengePinsTheFlowAndNothingElseDoes) {
  struct Case {
    const char* method;
    int code;
    const char* realm;  // of the profile's credential
    bool answered;
    bool pinned;
  };
  const Case cases[] = {
      {"REGISTER", 401, "127.0.0.1", true, true},
      {"MESSAGE", 401, "127.0.0.1", true, false},
      {"INVITE", 407, "127.0.0.1", true, false},
      {"REGISTER", 401, "elsewhere.example.org", false, false},
      {"REGISTER", 403, "127.0.0.1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.code) + " " + c.realm);
    resip::UserProfile profile;
    profile.setDigestCredential(c.realm, "alice", "secret");
    mdl::BrisolClientAuthManager auth;
    resip::SipMessage request = Request(c.method);
    EXPECT_EQ(auth.handle(profile, request, Challenge(c.method, c.code)), c.answered);
    const resip::Tuple& flow = profile.getClientOutboundFlowTuple();
    if (c.pinned) {
      EXPECT_EQ(flow.presentationFormat(), "127.0.0.1");
      EXPECT_EQ(flow.getPort(), 5070);
      EXPECT_TRUE(flow.onlyUseExistingConnection);
    } else {
      EXPECT_TRUE(flow == resip::Tuple());
    }
  }
}

}  // namespace
