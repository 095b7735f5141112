/*
 * Makes keys and certificates with OpenSSL and writes them as PEM files. The constructor does it
 * all in order: each CA comes before the leaves it signs, since MakeCert takes the issuer's
 * certificate and key. The smart pointers free the OpenSSL objects, also when Check throws
 * half-way, and files already written then stay in the folder.
 */
#include "support/test_pki.h"

#include <boost/filesystem/operations.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

struct KeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertFree { void operator()(X509* c) const { X509_free(c); } };
struct FileClose { void operator()(FILE* f) const { std::fclose(f); } };
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Turns a failed OpenSSL or file call into an exception, so a test stops at the set-up instead of
// at a puzzling TLS error.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("TestPki: ") + what);
}

// P-256 keys: quick to make, and every peer the tests use speaks ECDSA.
Key MakeKey() {
  Key key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation failed");
  return key;
}

// The context carries issuer and subject because the values "hash" and "keyid" are worked out from
// those certificates, not from the text. X509_add_ext stores a copy, so the extension is freed
// here.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// The server names of a leaf certificate.
const char kLoopbackNames[] = "DNS:localhost,DNS:127.0.0.1,DNS:::1,IP:127.0.0.1,IP:::1";

// Signs `key`'s certificate with `issuerKey`; a null issuer makes it
// self-signed. A leaf certificate names `altNames`.
Cert MakeCert(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
              bool isCa, long serial, const char* altNames = kLoopbackNames) {
  Cert cert(X509_new());
  Check(cert != nullptr, "X509_new");
  // The field counts from zero: 2 means X.509 version 3, the one that has extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, which leaves room for a clock slightly behind, until seven days from
  // now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("VozeRudiv tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  // Copies the signer's subject, so a self-signed certificate must have its own name filled in
  // before this.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (isCa) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyAgreement");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth,clientAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, altNames);
  }
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // "keyid" copies the issuer's subject key identifier, which the issuer got from the line above
  // when it was made itself. A self-signed certificate goes without.
  if (issuer) AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  // Comes last, as the signature covers all the fields and extensions set before it.
  Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
  return cert;
}

std::unique_ptr<FILE, FileClose> Open(const boost::filesystem::path& path) {
  std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "w"));
  Check(file != nullptr, "cannot write a file");
  return file;
}

void WriteCert(const boost::filesystem::path& path, X509* cert) {
  // The file is a temporary of this statement, so it is flushed and closed when the statement
  // ends.
  Check(PEM_write_X509(Open(path).get(), cert) == 1, "PEM_write_X509");
}

// No cipher is given, so the key is written unencrypted and loads without a passphrase.
void WriteKey(const boost::filesystem::path& path, EVP_PKEY* key) {
  Check(PEM_write_PrivateKey(Open(path).get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "PEM_write_PrivateKey");
  boost::filesystem::permissions(path, boost::filesystem::owner_read |
                                           boost::filesystem::owner_write);
}

// The name under which OpenSSL looks a CA up in a hash directory: the subject's hash in eight hex
// digits, then a counter for equal hashes. A hash of 0x1a2b3c gives "001a2b3c.0", ten characters,
// which fit the buffer.
std::string SubjectHashName(X509* cert) {
  char name[16];
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert));
  return name;
}

}  // namespace

TestPki::TestPki(const boost::filesystem::path& folder) : folder_(folder) {
  boost::filesystem::create_directories(CaDir());

  Key caKey = MakeKey();
  Cert ca = MakeCert("VozeRudiv Test CA", caKey.get(), nullptr, nullptr, true, 1);
  WriteCert(CaCert(), ca.get());
  WriteKey(CaKey(), caKey.get());
  WriteCert(CaDir() / SubjectHashName(ca.get()), ca.get());

  Key serverKey = MakeKey();
  Cert server = MakeCert("localhost", serverKey.get(), ca.get(), caKey.get(), false, 2);
  WriteCert(ServerCert(), server.get());
  WriteKey(ServerKey(), serverKey.get());

  Key elsewhereKey = MakeKey();
  Cert elsewhere = MakeCert("sip.elsewhere.invalid", elsewhereKey.get(), ca.get(), caKey.get(), false, 4,
                            "DNS:sip.elsewhere.invalid,IP:192.0.2.1");
  WriteCert(ElsewhereCert(), elsewhere.get());
  WriteKey(ElsewhereKey(), elsewhereKey.get());

  Key addressKey = MakeKey();
  // The common name is no host name, so only the two IP entries can match a server.
  Cert address = MakeCert("VozeRudiv test server", addressKey.get(), ca.get(), caKey.get(), false, 5,
                          "IP:127.0.0.1,IP:::1");
  WriteCert(AddressOnlyCert(), address.get());
  WriteKey(AddressOnlyKey(), addressKey.get());

  Key foreignCaKey = MakeKey();
  // Serial numbers need to differ only within one issuer, so this CA and its leaf can use 1 and 2
  // again.
  Cert foreignCa =
      MakeCert("Somebody Else's CA", foreignCaKey.get(), nullptr, nullptr, true, 1);
  WriteCert(ForeignCaCert(), foreignCa.get());
  Key foreignKey = MakeKey();
  Cert foreign =
      MakeCert("localhost", foreignKey.get(), foreignCa.get(), foreignCaKey.get(), false, 2);
  WriteCert(ForeignCert(), foreign.get());
  WriteKey(ForeignKey(), foreignKey.get());

  Key selfKey = MakeKey();
  // Without an issuer and its key, the certificate is signed with selfKey, yet it is still a leaf
  // with CA:FALSE and the loopback names.
  Cert self = MakeCert("localhost", selfKey.get(), nullptr, nullptr, false, 3);
  WriteCert(SelfSignedCert(), self.get());
  WriteKey(SelfSignedKey(), selfKey.get());
}

}  // namespace testsupport
