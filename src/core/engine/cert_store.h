#pragma once

#include <string>

#include <boost/noncopyable.hpp>

namespace mdl {

// The folder of certificates that the engine's TLS users (SIP over TLS and
// HTTPS) verify peers against, and whether they verify them at all. Made
// once by the engine at its start and kept until the engine goes.
class CertStore : private boost::noncopyable {
 public:
  // Fills the folder afresh with the system's trusted certificates (see
  // localmachine::PrepareCerts). A file-system problem leaves the folder as
  // it is, so peers may fail verification; an error of the export itself
  // (localmachine::CertException) leaves the constructor.
  CertStore(const std::wstring& certPath, bool validateCertificates);
  // Removes the folder when it is the one the engine made.
  virtual ~CertStore();

  std::wstring GetCertPath() const { return certPath_; }
  bool ShouldValidateCertificates() const { return validateCertificates_; }

 private:
  const bool validateCertificates_;
  const std::wstring certPath_;
};

}  // namespace mdl
