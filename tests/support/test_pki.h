#pragma once

#include <boost/filesystem/path.hpp>

namespace testsupport {

// Certificates for TLS tests on loopback, made fresh in a folder of the
// test's own (nothing is checked in, nothing expires between runs):
//
//   ca.pem / ca.key            the test's certificate authority
//   ca-dir/<hash>.0            the same CA in a folder in OpenSSL's
//                              hash-directory form (what CAPATH wants)
//   server.pem / server.key    a server certificate signed by the CA
//   other-host.pem / .key      one signed by the CA for elsewhere.invalid
//                              only (a host-name check refuses it)
//   foreign-ca.pem             an authority nobody trusts
//   foreign.pem / foreign.key  a server certificate signed by it
//   self-signed.pem / .key     a server certificate that signs itself
//
// The other server certificates name localhost, 127.0.0.1 and ::1 (subject
// alternative names), so host-name checks pass on either loopback family.
class TestPki {
 public:
  explicit TestPki(const boost::filesystem::path& folder);

  const boost::filesystem::path& Folder() const { return folder_; }
  boost::filesystem::path CaCert() const { return folder_ / "ca.pem"; }
  boost::filesystem::path CaKey() const { return folder_ / "ca.key"; }
  boost::filesystem::path CaDir() const { return folder_ / "ca-dir"; }
  boost::filesystem::path ServerCert() const { return folder_ / "server.pem"; }
  boost::filesystem::path ServerKey() const { return folder_ / "server.key"; }
  boost::filesystem::path OtherHostCert() const { return folder_ / "other-host.pem"; }
  boost::filesystem::path OtherHostKey() const { return folder_ / "other-host.key"; }
  boost::filesystem::path ForeignCaCert() const { return folder_ / "foreign-ca.pem"; }
  boost::filesystem::path ForeignCert() const { return folder_ / "foreign.pem"; }
  boost::filesystem::path ForeignKey() const { return folder_ / "foreign.key"; }
  boost::filesystem::path SelfSignedCert() const { return folder_ / "self-signed.pem"; }
  boost::filesystem::path SelfSignedKey() const { return folder_ / "self-signed.key"; }

 private:
  boost::filesystem::path folder_;
};

}  // namespace testsupport
