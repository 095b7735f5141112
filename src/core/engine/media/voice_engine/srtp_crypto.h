#pragma once

#include <string>

namespace mdl {

// One SRTP crypto suite as SDES names it ("a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:…").
// Lengths are in bytes.
struct SRTPCrypto {
  enum AuthType { kAuthNone = 0, kAuthHmacSha1 = 3 };
  enum SecurityServices { kConfidentialityAndAuthentication = 3 };

  std::string name;
  int authType = kAuthNone;
  int authKeyLength = 0;
  int authTagLength = 0;
  int suiteId = 0;  // 0: no suite
  int keyLength = 0;
  int saltLength = 0;
  int securityServices = kConfidentialityAndAuthentication;
  // The suite's name in RFC 6188 where that differs ("AES_192_CM_HMAC_SHA1_80"), empty otherwise.
  // Peers may name the suite either way; a suite found in a remote SDP carries in `name` the name
  // the peer used, so that an answer speaks the peer's language.
  std::string rfcName;

  bool IsEmpty() const { return name.empty(); }
  // Master key followed by master salt.
  int MasterLength() const { return keyLength + saltLength; }

  bool operator==(const SRTPCrypto&) const = default;
};

}  // namespace mdl
