#pragma once

#include <string>

#include "resip/stack/security.h"

namespace mdl {

class CertStore;

// The SIP stack's TLS security: server chains are checked against the
// certificate store's folder when the store says to validate, not at all
// otherwise. No client certificate, no key files of its own.
class CertSecurity : public resip::Security {
 public:
  // The store is kept, not owned, and outlives the stack.
  CertSecurity(const std::string& cipherList, const CertStore& store);

  // Logs why a server chain was refused (the handshake then fails).
  void onVerificationFailure(long error, int depth, const std::string& subject) override;

 private:
  const CertStore& store_;
};

}  // namespace mdl
