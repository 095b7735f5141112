#include "engine/cert_store.h"

#include "platform/local_machine.h"

namespace mdl {

CertStore::CertStore(const std::wstring& certPath, bool validateCertificates)
    : validateCertificates_(validateCertificates), certPath_(certPath) {
  localmachine::PrepareCerts(certPath_);
}

CertStore::~CertStore() { localmachine::RemoveCerts(certPath_); }

}  // namespace mdl
