#pragma once

#include <string>

namespace resip {

// TLS settings of the stack: how server certificates are checked. The
// program presents no client certificate, so only the trust side exists.
class BaseSecurity {
 public:
  // `cipherList` in OpenSSL's syntax; pass phrase and Diffie-Hellman file are
  // for a local key, which this stack does not use.
  explicit BaseSecurity(std::string cipherList, std::string privateKeyPassPhrase = std::string(),
                        std::string dhParamsFilename = std::string());
  virtual ~BaseSecurity() = default;
  BaseSecurity(const BaseSecurity&) = delete;
  BaseSecurity& operator=(const BaseSecurity&) = delete;

  // Called by the stack before its TLS transports start; the default loads
  // nothing, and neither hook is used for PEM files here.
  virtual void preload() {}
  virtual void onReadPEM() {}
  virtual void onWritePEM() {}

  // Kept but not applied: sofia 1.12.11 has no cipher setting and gives
  // OpenSSL its own list, "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH", for TLS up
  // to 1.2 (TLS 1.3 suites are OpenSSL's defaults either way).
  const std::string& cipherList() const { return cipherList_; }

  // Peer verification on: chains are checked against the hashed
  // certificates in `caDirectory` (OpenSSL's CApath form), and the server's
  // certificate must name the host or address it was reached at. Off: any
  // chain is accepted.
  void setPeerVerification(bool verify, const std::string& caDirectory);
  bool verifiesPeer() const { return verifyPeer_; }
  const std::string& caDirectory() const { return caDirectory_; }

  // Told (on the stack's thread) when a server chain failed verification,
  // with OpenSSL's error code, the depth and the subject of the certificate.
  // A verified certificate that names another server comes as
  // X509_V_ERR_HOSTNAME_MISMATCH at depth 0 with the server's host or
  // address instead of the subject (the stack learns no more of it).
  virtual void onVerificationFailure(long /*error*/, int /*depth*/, const std::string& /*subject*/) {}

 private:
  std::string cipherList_;
  bool verifyPeer_ = false;
  std::string caDirectory_;
};

class Security : public BaseSecurity {
 public:
  using BaseSecurity::BaseSecurity;
};

}  // namespace resip
