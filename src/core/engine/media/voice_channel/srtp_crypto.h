#pragma once

#include <string>

namespace mdl {

// One SRTP crypto suite as SDES names it; lengths in bytes. The sessions pick
// their protection by the name; the key and salt lengths size the master
// keys we generate.
struct SRTPCrypto {
  std::string name;
  int authType = 0;  // 0 none, 3 HMAC-SHA1
  int authKeyLength = 0;
  int authTagLength = 0;
  int suiteId = 0;
  int keyLength = 0;
  int saltLength = 0;
  int securityServices = 3;  // confidentiality and authentication
};

}  // namespace mdl
