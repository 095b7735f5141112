/*
 * Checks a server's certificate chain against a folder of trusted authorities and the host that
 * was dialled, using certificates made afresh in a temporary folder. Each row changes one thing,
 * such as the folder, the chain or the host, and names the problem text it expects. An empty text
 * means the chain is trusted, so a failed check shows its reason and not just a boolean.
 */
#include "engine/server_chain_check.h"

#include <string>
#include <vector>

#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

namespace fs = boost::filesystem;

// Returns the file's content unchanged as one string; a file that cannot be opened gives an empty
// one.
std::string Read(const fs::path& path) {
  fs::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder holds the test CA alone, as the certificate store's would hold
// a company CA the user trusts.
TEST(ServerChainCheck, TrustsWhatTheStoreLeadsToForTheHostItNames) {
  testsupport::TempDir temp;
  const testsupport::TestPki pki(temp.Path() / "pki");
  const std::wstring trusted = brisol::Utf8ToWide(pki.CaDir().string());
  // Points to the parent folder and not to the CA's own, so a lookup there does not find the CA
  // and even its own server certificate is refused.
  const std::wstring empty = brisol::Utf8ToWide((temp.Path() / "pki").string());
  // The chain starts with the server's certificate, followed by what the server sent along.
  // Sending an authority does not make it trusted: the foreign CA in the chain changes the problem
  // text, not the outcome. The host must match as a whole, so localhost.example does not pass for
  // localhost.
  const struct {
    const char* name;
    std::wstring folder;
    std::vector<std::string> chain;
    std::string host;
    std::wstring problem;
  } rows[] = {
      {"the CA's server by address", trusted, {Read(pki.ServerCert())}, "127.0.0.1", L""},
      {"the CA's server by name", trusted, {Read(pki.ServerCert())}, "localhost", L""},
      {"its chain sent along", trusted, {Read(pki.ServerCert()), Read(pki.CaCert())}, "127.0.0.1", L""},
      {"an address-only certificate by address", trusted, {Read(pki.AddressOnlyCert())}, "::1", L""},
      {"an address-only certificate by name", trusted, {Read(pki.AddressOnlyCert())}, "localhost",
       L"the certificate is for another server"},
      {"another server's certificate", trusted, {Read(pki.ElsewhereCert())}, "127.0.0.1",
       L"the certificate is for another server"},
      {"a wildcard-free name that only starts alike", trusted, {Read(pki.ServerCert())}, "localhost.example",
       L"the certificate is for another server"},
      {"an authority nobody trusts", trusted, {Read(pki.ForeignCert())}, "127.0.0.1",
       L"the certificate's issuer is not trusted"},
      {"an untrusted authority sent along", trusted, {Read(pki.ForeignCert()), Read(pki.ForeignCaCert())},
       "127.0.0.1", L"the certificate chain ends in a self-signed certificate that is not trusted"},
      {"a self-signed certificate", trusted, {Read(pki.SelfSignedCert())}, "127.0.0.1",
       L"the certificate is self-signed"},
      {"a store without the CA", empty, {Read(pki.ServerCert())}, "127.0.0.1",
       L"the certificate's issuer is not trusted"},
      {"no certificate", trusted, {}, "127.0.0.1", L"the server sent no certificate"},
      {"text that is no certificate", trusted, {"-----BEGIN CERTIFICATE-----\nnope\n"}, "127.0.0.1",
       L"the server's certificate cannot be read"},
      {"a chain with unreadable text", trusted, {Read(pki.ServerCert()), "nope"}, "127.0.0.1",
       L"a certificate of the server's chain cannot be read"},
      {"no host", trusted, {Read(pki.ServerCert())}, "", L"no server name to check the certificate against"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.problem, mdl::WhyServerChainIsUntrusted(row.folder, row.chain, row.host));
  }
}

}  // namespace
