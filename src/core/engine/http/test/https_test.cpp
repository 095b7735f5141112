#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cert_store.h"
#include "http_test_support.h"
#include "support/scoped_env.h"
#include "support/test_pki.h"

namespace {

using httptest::Outcome;
using testsupport::FakeAnswer;
using testsupport::FakeServer;

// The system's trusted store holds the test authority alone, so the
// certificate store's folder trusts exactly that.
class HttpsTest : public ::testing::Test {
 protected:
  HttpsTest()
      : pki_(temp_.Path() / "pki"),
        rootStore_("SSL_CERT_FILE", pki_.CaCert().string()),
        caStore_("SSL_CERT_DIR", (temp_.Path() / "no-such-folder").string()) {}

  testsupport::TempDir temp_;
  testsupport::TestPki pki_;
  testsupport::ScopedEnv rootStore_;
  testsupport::ScopedEnv caStore_;
};

class Client : protected httptest::HttpFixture {
 public:
  explicit Client(mdl::CertStore* store) : HttpFixture(store) {}

  Outcome Fetch(const std::string& url) {
    Outcome outcome;
    const mdl::HttpRequestPtr request = Request(url, outcome);
    request->Get();
    EXPECT_TRUE(Wait(outcome));
    certificateProblem = request->GetCertificateProblem();
    return outcome;
  }

  // The last fetch's.
  long certificateProblem = 0;
};

TEST_F(HttpsTest, PeersAreVerifiedAgainstTheStoreWhenItSaysSo) {
  struct Case {
    const char* what;
    bool validate;
    boost::filesystem::path certificate;
    boost::filesystem::path key;
    int curlCode;
    // Why the certificate was refused (OpenSSL's X509_V_ERR_), -1 when it
    // was not.
    long certificateProblem;
    // The store's folder, under the case's own (UTF-8).
    std::string storeFolder = "certs";
  };
  const std::vector<Case> cases = {
      {"trusted authority", true, pki_.ServerCert(), pki_.ServerKey(), CURLE_OK, -1},
      {"trusted authority, folder named beyond ASCII", true, pki_.ServerCert(), pki_.ServerKey(), CURLE_OK, -1,
       "zertifikäte €"},
      {"trusted authority, issued for another host", true, pki_.ElsewhereCert(), pki_.ElsewhereKey(),
       // curl checks the name itself, after OpenSSL's check passed, and
       // reports X509_V_ERR_UNSPECIFIED.
       CURLE_PEER_FAILED_VERIFICATION, 1},
      {"foreign authority", true, pki_.ForeignCert(), pki_.ForeignKey(), CURLE_PEER_FAILED_VERIFICATION,
       20},  // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
      {"self-signed", true, pki_.SelfSignedCert(), pki_.SelfSignedKey(), CURLE_PEER_FAILED_VERIFICATION,
       18},  // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
      {"self-signed, validation off", false, pki_.SelfSignedCert(), pki_.SelfSignedKey(), CURLE_OK, -1},
      {"foreign authority, validation off", false, pki_.ForeignCert(), pki_.ForeignKey(), CURLE_OK, -1},
      {"another host, validation off", false, pki_.ElsewhereCert(), pki_.ElsewhereKey(), CURLE_OK, -1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const boost::filesystem::path folder = temp_.Path() / ("case" + std::to_string(i));
    boost::filesystem::create_directories(folder);
    FakeServer server(folder, FakeServer::Tls{c.certificate, c.key});
    server.Script("GET", "/secure", FakeAnswer(200, "sealed"));
    mdl::CertStore store(brisol::Utf8ToWide((folder / c.storeFolder).string()), c.validate);
    Client client(&store);

    const Outcome outcome = client.Fetch(server.Url("/secure"));
    if (c.curlCode == CURLE_OK) {
      EXPECT_EQ(1, outcome.successes);
      EXPECT_EQ(200, outcome.responseCode);
    } else {
      EXPECT_EQ(c.curlCode, outcome.curlCode);
      EXPECT_EQ(0, outcome.responseCode);
    }
    EXPECT_EQ(c.certificateProblem, client.certificateProblem);
  }
}

}  // namespace
