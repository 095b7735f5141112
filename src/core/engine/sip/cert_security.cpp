#include "engine/sip/cert_security.h"

#include <openssl/x509.h>

#include <cstdio>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/cert_store.h"

namespace mdl {

CertSecurity::CertSecurity(const std::string& cipherList, const CertStore& store)
    : resip::Security(cipherList), store_(store) {
  // The folder's name in the bytes the certificate export made it with.
  setPeerVerification(store_.ShouldValidateCertificates(), brisol::WideToUtf8(store_.GetCertPath()));
}

void CertSecurity::onVerificationFailure(long error, int depth, const std::string& subject) {
  char where[500];
  std::snprintf(where, sizeof where, ", depth=%d %s\n", depth, subject.substr(0, 255).c_str());
  BLOG_DEBUG(brisol::log_channel::engine) << L"Error when verifying peer's chain of certificates: "
                                          << brisol::Widen(X509_verify_cert_error_string(error))
                                          << brisol::Widen(where);
}

}  // namespace mdl
