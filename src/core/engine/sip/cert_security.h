#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "resip/stack/security.h"

namespace mdl {

class CertStore;

// The SIP stack's TLS security: server chains are checked against the
// certificate store's folder when the store says to validate, not at all
// otherwise. No client certificate, no key files of its own.
class CertSecurity : public resip::Security {
 public:
  // A refusal older than this belongs to no failure the account hears of
  // now (a transaction gives up within 32 s).
  static constexpr std::chrono::seconds kProblemLifetime{40};

  // The store is kept, not owned, and outlives the stack.
  CertSecurity(const std::string& cipherList, const CertStore& store);

  // Logs why a server chain was refused (the handshake then fails) and
  // keeps it for TakeProblem. Any thread.
  void onVerificationFailure(long error, int depth, const std::string& subject) override;

  // The last refusal in words, with the certificate's subject ("the
  // certificate has expired (/CN=sip.example.org)"), when it came within
  // kProblemLifetime of `now`; it is then forgotten. Any thread.
  std::wstring TakeProblem(std::chrono::steady_clock::time_point now);

 private:
  struct Problem {
    std::wstring text;
    std::chrono::steady_clock::time_point when;
  };

  const CertStore& store_;
  std::mutex mutex_;
  std::optional<Problem> problem_;
};

}  // namespace mdl
