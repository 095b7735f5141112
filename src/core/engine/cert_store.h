#pragma once

#include <string>

#include <boost/noncopyable.hpp>

namespace mdl {

// The folder of certificates that the engine's TLS users (SIP over TLS and
// HTTPS) verify peers against, and whether they verify them at all. Made
// once by the engine at its start and kept until the engine goes.
class CertStore : private boost::noncopyable {
 public:
  // Fills the folder with the system's trusted certificates, or keeps the
  // export of an earlier start that still matches them (see
  // localmachine::PrepareCerts). A file-system problem leaves the folder as
  // it is, so peers may fail verification; an error of the export itself
  // (localmachine::CertException) leaves the constructor.
  CertStore(const std::wstring& certPath, bool validateCertificates);
  // Leaves the folder for the next start, which reads no store while the
  // export still matches them.
  virtual ~CertStore();

  std::wstring GetCertPath() const { return certPath_; }
  bool ShouldValidateCertificates() const { return validateCertificates_; }

 private:
  const bool validateCertificates_;
  const std::wstring certPath_;
};

}  // namespace mdl
