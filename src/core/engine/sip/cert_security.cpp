#include "engine/sip/cert_security.h"

#include <openssl/x509.h>

#include <cstdio>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/sign_in_failure.h"
#include "engine/cert_store.h"

namespace mdl {

CertSecurity::CertSecurity(const std::string& cipherList, const CertStore& store)
    : resip::Security(cipherList), store_(store) {
  // The folder's name in the bytes the certificate export made it with.
  setPeerVerification(store_.ShouldValidateCertificates(), brisol::WideToUtf8(store_.GetCertPath()));
}

void CertSecurity::onVerificationFailure(long error, int depth, const std::string& subject) {
  char where[500];
  std::snprintf(where, sizeof where, ", depth=%d %s", depth, subject.substr(0, 255).c_str());
  // A refused server is a sign-in failure the user is told of: not a
  // debugging detail.
  BLOG_WARNING(brisol::log_channel::engine) << L"Error when verifying peer's chain of certificates: "
                                            << brisol::Widen(X509_verify_cert_error_string(error))
                                            << brisol::Widen(where);
  std::wstring text = CertificateProblemText(error);
  if (!subject.empty()) text += L" (" + brisol::Widen(subject.substr(0, 255)) + L")";
  // A chain is reported from its top down: the last report is the leaf's,
  // which tells the user most.
  std::lock_guard<std::mutex> lock(mutex_);
  problem_ = Problem{std::move(text), std::chrono::steady_clock::now()};
}

std::wstring CertSecurity::TakeProblem(std::chrono::steady_clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Problem> taken;
  taken.swap(problem_);
  if (!taken || now - taken->when > kProblemLifetime) return std::wstring();
  return taken->text;
}

}  // namespace mdl
