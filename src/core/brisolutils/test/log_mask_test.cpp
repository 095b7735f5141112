#include "brisolutils/log_mask.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

struct MaskCase {
  const char* what;
  const char* text;
  const char* logged;
};

const MaskCase kCases[] = {
    {"the push token of an own Contact",
     "RegistrationHandler::onFailure:sip:alice@192.0.2.1:5061;transport=tls;tinstance=8c3d"
     ";pn-uri=https://push.example/v1%3Fapp%3Dvr%3Bdev%3D7%3Bauth-token%3Dc2VjcmV0+dG9rZW4%3D"
     ";auth-token=c2VjcmV0+dG9rZW4%3D",
     "RegistrationHandler::onFailure:sip:alice@192.0.2.1:5061;transport=tls;tinstance=8c3d"
     ";pn-uri=https://push.example/v1%3Fapp%3Dvr%3Bdev%3D7%3Bauth-token%3D***"
     ";auth-token=***"},
    {"a token written bare, up to the next parameter",
     "<sip:a@h;auth-token=c2VjcmV0+dG9rZW4=;ob>", "<sip:a@h;auth-token=***;ob>"},
    {"a quoted header parameter, with spaces around '='",
     "Contact: <sip:a@h>; auth-token = \"x\\\"y;z\" ;expires=60", "Contact: <sip:a@h>; auth-token = \"***\" ;expires=60"},
    {"names without regard to case", "sip:a@h;Password=pw;PWD=pw2", "sip:a@h;Password=***;PWD=***"},
    {"the ticket of a URL query, first and later",
     "GET https://s.example/api/x?t=TICKET&id=7&t=AGAIN", "GET https://s.example/api/x?t=***&id=7&t=***"},
    {"query credentials of other names", "https://s.example/a?user=bob&access_token=abc#top&password=p w",
     "https://s.example/a?user=bob&access_token=***#top&password=*** w"},
    {"a URL in an XML document", "<url>https://s.example/a?x=1&amp;t=TICKET&amp;y=2</url>",
     "<url>https://s.example/a?x=1&amp;t=***&amp;y=2</url>"},
    {"a URL's user password", "https://bob:s3cr%40t@s.example/path", "https://bob:***@s.example/path"},
    {"a SIP URI's user password", "From: <sip:alice:secret@example.com>;tag=1",
     "From: <sip:alice:***@example.com>;tag=1"},
    {"SDES keys, each of several",
     "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz|2^20|1:4\r\n"
     "a=crypto:2 AES_CM_128_HMAC_SHA1_32 inline:NzB4d1BINUAvLEw6UzF3WSJ+PSdFcGdUJShpX1Zj;inline:QUJD|2^20",
     "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:***|2^20|1:4\r\n"
     "a=crypto:2 AES_CM_128_HMAC_SHA1_32 inline:***;inline:***|2^20"},
    {"sofia's digest response and its arguments, which begin with the HA1",
     "auth_response: 6629fae49393a05397450978507c4ef1 = MD5(939e7578ed9e3c518a452acee763bce9:"
     "dcd98b7102dd2f0e8b11d0f600bfb0c093:00000001:0a4f113b:auth:39aff3a2bab6126f332b942af96d3366) (qop=auth)",
     "auth_response: *** = MD5(***) (qop=auth)"},
    {"sofia's HA1, its password and its result",
     "auth_digest_ha1() has A1 = MD5(alice:example.com:s3cr:t) = 939e7578ed9e3c518a452acee763bce9",
     "auth_digest_ha1() has A1 = MD5(***) = ***"},
    {"a session key and a list cut off by the line's end",
     "auth_sessionkey has A1' = MD5(939e7578ed9e3c518a452acee763bce9:dcd98b:0a4f) = 54b7c1 and MD5(939e7578",
     "auth_sessionkey has A1' = MD5(***) = *** and MD5(***"},
    {"the response and client nonce of a dumped Authorization",
     "Authorization: Digest username=\"alice\",realm=\"example.com\",nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\","
     "uri=\"sip:example.com\",response=\"6629fae49393a05397450978507c4ef1\",algorithm=MD5,cnonce=\"0a4f113b\","
     "qop=auth,nc=00000001",
     "Authorization: Digest username=\"alice\",realm=\"example.com\",nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\","
     "uri=\"sip:example.com\",response=\"***\",algorithm=MD5,cnonce=\"***\",qop=auth,nc=00000001"},
    {"a response first, bare values, spaces and any case",
     "Proxy-Authorization: DIGEST Response = 6629fae4, username=\"bob\", CNonce=0a4f113b, qop=auth",
     "Proxy-Authorization: DIGEST Response = ***, username=\"bob\", CNonce=***, qop=auth"},
    {"a header folded over lines", "Authorization: Digest username=\"alice\",\r\n response=\"6629fae4\"",
     "Authorization: Digest username=\"alice\",\r\n response=\"***\""},
    {"the server's proof of the password",
     "Authentication-Info: rspauth=\"d3b07384d113edec49eaa6238ad5ff00\", cnonce=\"0a4f113b\", nc=00000001",
     "Authentication-Info: rspauth=\"***\", cnonce=\"***\", nc=00000001"},
    // What is not a credential stays exactly as it was.
    {"parameters that only begin like one", "sip:a@h;tinstance=1;tokens=2;to-tag=3;t=4;ticketing",
     "sip:a@h;tinstance=1;tokens=2;to-tag=3;t=4;ticketing"},
    {"addresses, ports and a key without value", "sip:alice@[2001:db8::1]:5061;transport=tls sip:h:5060 inline: x",
     "sip:alice@[2001:db8::1]:5061;transport=tls sip:h:5060 inline: x"},
    {"a URL without user information", "https://s.example:8443/a:b@c", "https://s.example:8443/a:b@c"},
    {"a name at the very end", "x;auth-token", "x;auth-token"},
    {"an empty value", "x;auth-token=;y=1", "x;auth-token=;y=1"},
    {"a name that only ends like the digest", "HMD5(x) md5sum(y)", "HMD5(x) md5sum(y)"},
    {"a challenge, which holds no secret",
     "WWW-Authenticate: Digest realm=\"example.com\", nonce=\"dcd98b\", qop=\"auth\", opaque=\"5ccc\"",
     "WWW-Authenticate: Digest realm=\"example.com\", nonce=\"dcd98b\", qop=\"auth\", opaque=\"5ccc\""},
    {"digest names outside a digest, and names that only begin like them",
     "no response=yes, responses=3, cnonces=4 Digester response=5 xauth_response: 6629",
     "no response=yes, responses=3, cnonces=4 Digester response=5 xauth_response: 6629"},
};

class MaskCredentialsTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskCredentialsTest, MasksOnlyTheCredentials) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(brisol::MaskCredentials(std::string(c.text)), c.logged);
  // Log records are wide text: the same masking there.
  const std::string text(c.text), logged(c.logged);
  EXPECT_EQ(brisol::MaskCredentials(std::wstring(text.begin(), text.end())),
            std::wstring(logged.begin(), logged.end()));
}

INSTANTIATE_TEST_SUITE_P(Texts, MaskCredentialsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MaskCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
