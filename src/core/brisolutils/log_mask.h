#pragma once
// Text bound for a log with the credentials in it masked: every log record
// that carries a URI, a URL, a header or a message of the outside world
// passes it through here first.
//
//   BLOG_INFO(channel) << L"Contact " << brisol::MaskCredentials(contactText);
//
// What is masked (each value becomes "***", the rest stays as it was):
//  - credential parameters of URIs, headers and URL queries ("auth-token",
//    "access-token", "token", "password", "passwd", "pwd", "secret",
//    "ticket"), after ';', '?' or '&', bare, quoted or percent-escaped
//    (a push URI carried escaped inside a Contact parameter included);
//  - the ticket "t" of a URL query;
//  - the password of a URI's user information ("sip:alice:pw@host",
//    "https://user:pw@host/");
//  - SDES keys ("inline:" up to the lifetime or the end of the key);
//  - the inputs of a digest computation in sofia's authentication log
//    ("MD5(<HA1>:<nonce>…)", "A1 = MD5(<user>:<realm>:<password>) = <HA1>"):
//    the argument list and a result written after it, and the response
//    ("auth_response: <response> = …");
//  - the digest parameters of Authorization, Proxy-Authorization and
//    Authentication-Info headers that, with the nonce, realm and uri beside
//    them, allow an offline guess of the password: "response", "rspauth"
//    and "cnonce" (after ',', the scheme "Digest" or the header's ':', bare
//    or quoted).

#include <string>
#include <string_view>

namespace brisol {

std::string MaskCredentials(std::string_view text);
std::wstring MaskCredentials(std::wstring_view text);

}  // namespace brisol
