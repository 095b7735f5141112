/*
 * Makes a whole TestPki in a temporary folder and has OpenSSL verify its certificates against the
 * CA folder, expecting either success or one particular error for each certificate and host.
 */
#include "support/temp_dir.h"
#include "support/test_pki.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <memory>

namespace {

// The caller owns the result; null when the file cannot be opened or parsed.
X509* Load(const boost::filesystem::path& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return nullptr;
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return cert;
}

// Verifies `leaf` against the CA folder the way a TLS client with CAPATH
// does, host name included.
int Verify(const testsupport::TestPki& pki, const boost::filesystem::path& leaf,
           const char* host) {
  X509_STORE* store = X509_STORE_new();
  X509_STORE_load_path(store, pki.CaDir().c_str());
  X509* cert = Load(leaf);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, cert, nullptr);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
  if (host[0] == '1' || host[0] == ':') {
    X509_VERIFY_PARAM_set1_ip_asc(param, host);
  } else {
    X509_VERIFY_PARAM_set1_host(param, host, 0);
  }
  const int ok = X509_verify_cert(ctx);
  const int err = ok == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
  // The context refers to the certificate and the store, so it goes first.
  X509_STORE_CTX_free(ctx);
  X509_free(cert);
  X509_STORE_free(store);
  return err;
}

TEST(TestPkiTest, TheServerCertificateVerifiesForEveryLoopbackNameAndTheOthersDoNot) {
  testsupport::TempDir dir;
  testsupport::TestPki pki(dir.Path() / "pki");
  for (const char* host : {"localhost", "127.0.0.1", "::1"}) {
    EXPECT_EQ(Verify(pki, pki.ServerCert(), host), X509_V_OK) << host;
  }
  EXPECT_EQ(Verify(pki, pki.ElsewhereCert(), "sip.elsewhere.invalid"), X509_V_OK);
  EXPECT_EQ(Verify(pki, pki.ElsewhereCert(), "localhost"), X509_V_ERR_HOSTNAME_MISMATCH);
  // The foreign CA is not in the CA folder, so the search for the issuer fails before its host
  // name matters.
  EXPECT_EQ(Verify(pki, pki.ForeignCert(), "localhost"),
            X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
  EXPECT_EQ(Verify(pki, pki.SelfSignedCert(), "localhost"),
            X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT);
  EXPECT_TRUE(boost::filesystem::exists(pki.ServerKey()));
  EXPECT_TRUE(boost::filesystem::exists(pki.ForeignCaCert()));
}

}  // namespace
