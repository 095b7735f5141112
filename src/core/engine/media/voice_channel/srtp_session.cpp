/*
 * Wraps one libsrtp context: initializeSession looks the suite up by name, checks the key length,
 * fills a policy and creates the context. The four packet methods then pass straight through to
 * libsrtp and need that context to exist, which callers check with HasSession.
 */
#include "engine/media/voice_channel/srtp_session.h"

#include <srtp2/srtp.h>

#include <cstring>
#include <mutex>

#include "brisolutils/log.h"
#include "engine/media/voice_engine/srtp_crypto.h"

namespace mdl {
namespace {

// Ties a suite's SDES name to the libsrtp function that fills its policy and to the bytes of key
// plus salt it needs, such as 16 + 14 = 30 for AES_CM_128_HMAC_SHA1_80.
struct SuitePolicy {
  const char* name;
  void (*set)(srtp_crypto_policy_t*);
  std::size_t keyAndSalt;
};

const SuitePolicy kSuites[] = {
    {"AEAD_AES_128_GCM", &srtp_crypto_policy_set_aes_gcm_128_16_auth, 16 + 12},
    {"AEAD_AES_256_GCM", &srtp_crypto_policy_set_aes_gcm_256_16_auth, 32 + 12},
    {"AES_CM_128_HMAC_SHA1_80", &srtp_crypto_policy_set_rtp_default, 16 + 14},
    {"AES_CM_192_HMAC_SHA1_80", &srtp_crypto_policy_set_aes_cm_192_hmac_sha1_80, 24 + 14},
    {"AES_CM_256_HMAC_SHA1_80", &srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80, 32 + 14},
    // The same two suites by their RFC 6188 names, which peers use.
    {"AES_192_CM_HMAC_SHA1_80", &srtp_crypto_policy_set_aes_cm_192_hmac_sha1_80, 24 + 14},
    {"AES_256_CM_HMAC_SHA1_80", &srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80, 32 + 14},
};

std::once_flag s_srtpInit;

}  // namespace

SrtpSession::SrtpSession() {
  // libsrtp must be initialised before its other calls, and once for the process however many
  // sessions are constructed.
  std::call_once(s_srtpInit, [] { srtp_init(); });
}

SrtpSession::~SrtpSession() {
  if (session_) srtp_dealloc(session_);
  // The key was a secret: leave nothing of it in freed memory.
  std::fill(key_.begin(), key_.end(), '\0');
}

void SrtpSession::initializeSession(const SRTPCrypto& suite, std::string key, SsrcType type) {
  BLOG_TRACE(brisol::log_channel::srtp) << L"Initialised with ssrcType: "
                                         << (type == AnyOutbound ? ssrc_any_outbound : ssrc_any_inbound);
  // Overwrites the previous key before the move replaces it.
  std::fill(key_.begin(), key_.end(), '\0');
  key_ = std::move(key);

  srtp_policy_t policy;
  std::memset(&policy, 0, sizeof policy);
  srtp_crypto_policy_set_rtp_default(&policy.rtp);
  srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
  const SuitePolicy* chosen = nullptr;
  for (const auto& s : kSuites)
    if (suite.name == s.name) chosen = &s;
  if (!chosen) {
    BLOG_ERROR(brisol::log_channel::srtp) << L"SrtpSession failed to create session invalid crypto: "
                                           << suite.name.c_str();
    return;
  }
  // The policy takes a bare pointer without a length, so libsrtp would read past the end of a
  // shorter key.
  if (key_.size() < chosen->keyAndSalt) {
    BLOG_ERROR(brisol::log_channel::srtp) << L"SrtpSession failed to create session: key of " << key_.size()
                                           << L" bytes, " << suite.name.c_str() << L" needs " << chosen->keyAndSalt;
    return;
  }
  chosen->set(&policy.rtp);
  // RTCP gets the suite's own policy too, in place of the default set above.
  chosen->set(&policy.rtcp);
  // A wildcard type lets the session serve whatever SSRCs appear in its direction, so none has to
  // be known beforehand.
  policy.ssrc.type = type == AnyOutbound ? ssrc_any_outbound : ssrc_any_inbound;
  policy.ssrc.value = 0;
  policy.key = reinterpret_cast<unsigned char*>(key_.data());
  // Zero selects libsrtp's default replay window.
  policy.window_size = 0;
  policy.allow_repeat_tx = 0;
  policy.next = nullptr;

  if (session_) {
    srtp_dealloc(session_);
    session_ = nullptr;
  }
  const srtp_err_status_t err = srtp_create(&session_, &policy);
  if (err != srtp_err_status_ok) {
    // Keeps HasSession false after a failed creation.
    session_ = nullptr;
    BLOG_ERROR(brisol::log_channel::srtp) << L"SrtpSession failed to create session err: " << static_cast<int>(err);
  }
}

// With an 80-bit HMAC tag a 172-byte packet grows to 182, and Unprotect brings it back to 172.
int SrtpSession::Protect(unsigned char* packet, int& length) { return srtp_protect(session_, packet, &length); }
int SrtpSession::Unprotect(unsigned char* packet, int& length) { return srtp_unprotect(session_, packet, &length); }
// SRTCP adds a 4-byte index besides the tag, so with an 80-bit HMAC tag 28 bytes become 42.
int SrtpSession::ProtectRtcp(unsigned char* packet, int& length) {
  return srtp_protect_rtcp(session_, packet, &length);
}
int SrtpSession::UnprotectRtcp(unsigned char* packet, int& length) {
  return srtp_unprotect_rtcp(session_, packet, &length);
}

}  // namespace mdl
