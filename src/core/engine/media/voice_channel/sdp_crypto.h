#pragma once

#include <string>

#include "resip/sdp_contents.h"

namespace mdl {

struct SRTPCrypto;

// The SDES "crypto" attributes of an SDP medium.

// At least one "crypto" attribute.
bool HasCryptoAttribute(const resip::SdpContents::Session::Medium& medium);
// The first "crypto" attribute carries "inline"; false without one.
bool HasInlineCrypto(const resip::SdpContents::Session::Medium& medium);
// The same set of crypto lines: as many in both, and every line of `a` among
// those of `b`; two media without any are equal.
bool AreCryptoAttributesEqual(const resip::SdpContents::Session::Medium& a,
                              const resip::SdpContents::Session::Medium& b);
// The tag (first blank-separated token) of the first crypto line that names
// the suite; "" when none does.
std::string GetCryptoTag(const SRTPCrypto& suite, const resip::SdpContents::Session::Medium& medium);
// The base64 key text after "inline:" up to the first "|" (or the end) of the
// first crypto line that names the suite; "" when none does.
std::string GetCryptoKey(const SRTPCrypto& suite, const resip::SdpContents::Session::Medium& medium);

}  // namespace mdl
