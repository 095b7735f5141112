#pragma once
// The certificate the stack's TLS listener shows. Internal to the SIP layer.
//
// A user registered over TLS names the TLS port in its Contact, so the
// registrar opens TLS connections to it for calls; sofia takes them only
// with a key and certificate of its own ("agent.pem" in its certificate
// folder). The program has no certificate of its own: it makes a
// self-signed one for the run, and a peer that opens such a connection
// gets encryption, not proof of who answers (a registrar does not check a
// client's listener). The folder sofia reads holds that key and links to
// every file of the trusted certificates' folder, so verifying servers
// works as before. It is removed with the object.

#include <string>

namespace resip {
namespace sofia {

class TlsIdentity {
 public:
  // `trusted`: the hashed trusted certificates (empty: none). Throws
  // std::runtime_error when the key, the certificate or the folder cannot
  // be made.
  TlsIdentity(const std::string& trusted, const std::string& commonName);
  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;

  // The folder for sofia's certificate directory.
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
};

}  // namespace sofia
}  // namespace resip
