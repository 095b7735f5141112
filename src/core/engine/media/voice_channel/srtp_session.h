#pragma once

#include <string>

#include <boost/noncopyable.hpp>

struct srtp_ctx_t_;

namespace mdl {

struct SRTPCrypto;

// One libsrtp session for one direction of a call, keyed with a single
// master key and salt. A session whose set-up failed has no libsrtp session;
// the SRTP object then drops what it is given.
class SrtpSession : private boost::noncopyable {
 public:
  enum SsrcType { AnyOutbound, AnyInbound };

  SrtpSession();
  ~SrtpSession();

  // `key` is the raw master key followed by the master salt; bytes beyond
  // what the suite needs are ignored, a shorter key is refused.
  void initializeSession(const SRTPCrypto& suite, std::string key, SsrcType type);

  bool HasSession() const { return session_ != nullptr; }

  // In place; on success `length` becomes the length libsrtp reports. The
  // buffer must have room for the trailer. Returns libsrtp's status (0 ok).
  int Protect(unsigned char* packet, int& length);
  int Unprotect(unsigned char* packet, int& length);
  int ProtectRtcp(unsigned char* packet, int& length);
  int UnprotectRtcp(unsigned char* packet, int& length);

 private:
  srtp_ctx_t_* session_ = nullptr;
  std::string key_;
};

}  // namespace mdl
