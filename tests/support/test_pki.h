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
//   elsewhere.pem / .key       one signed by the CA for another server
//                              (sip.elsewhere.invalid, 192.0.2.1)
//   address-only.pem / .key    one signed by the CA naming the loopback
//                              addresses only as IP-address names
//   foreign-ca.pem             an authority nobody trusts
//   foreign.pem / foreign.key  a server certificate signed by it
//   self-signed.pem / .key     a server certificate that signs itself
//
// The other server certificates name localhost, 127.0.0.1 and ::1 (subject
// alternative names), so host-name checks pass on either loopback family.
// They name the addresses both as IP-address names and as DNS names: sofia
// 1.12 matches a server reached by address against DNS names and the common
// name only (it reads no IP-address name), while curl wants the IP form.
class TestPki {
 public:
  explicit TestPki(const boost::filesystem::path& folder);

  const boost::filesystem::path& Folder() const { return folder_; }
  boost::filesystem::path CaCert() const { return folder_ / "ca.pem"; }
  boost::filesystem::path CaKey() const { return folder_ / "ca.key"; }
  boost::filesystem::path CaDir() const { return folder_ / "ca-dir"; }
  boost::filesystem::path ServerCert() const { return folder_ / "server.pem"; }
  boost::filesystem::path ServerKey() const { return folder_ / "server.key"; }
  boost::filesystem::path ElsewhereCert() const { return folder_ / "elsewhere.pem"; }
  boost::filesystem::path ElsewhereKey() const { return folder_ / "elsewhere.key"; }
  boost::filesystem::path AddressOnlyCert() const { return folder_ / "address-only.pem"; }
  boost::filesystem::path AddressOnlyKey() const { return folder_ / "address-only.key"; }
  boost::filesystem::path ForeignCaCert() const { return folder_ / "foreign-ca.pem"; }
  boost::filesystem::path ForeignCert() const { return folder_ / "foreign.pem"; }
  boost::filesystem::path ForeignKey() const { return folder_ / "foreign.key"; }
  boost::filesystem::path SelfSignedCert() const { return folder_ / "self-signed.pem"; }
  boost::filesystem::path SelfSignedKey() const { return folder_ / "self-signed.key"; }

 private:
  boost::filesystem::path folder_;
};

}  // namespace testsupport
