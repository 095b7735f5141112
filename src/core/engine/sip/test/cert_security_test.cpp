#include "engine/sip/cert_security.h"

#include <gtest/gtest.h>

#include <chrono>

#include <boost/filesystem/operations.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/cert_store.h"
#include "support/temp_dir.h"

namespace {

// The stack looks for trusted certificates in the folder the store filled,
// under the name the export gave it, also beyond ASCII.
TEST(CertSecurityTest, VerifiesAgainstTheStoresFolderWhenTheStoreSaysSo) {
  testsupport::TempDir dir;
  for (const bool validate : {true, false}) {
    SCOPED_TRACE(validate);
    const std::string folder = (dir.Path() / (validate ? "zertifikäte" : "ohne Prüfung")).string();
    mdl::CertStore store(brisol::Utf8ToWide(folder), validate);
    mdl::CertSecurity security("DEFAULT", store);
    EXPECT_EQ(validate, security.verifiesPeer());
    if (validate) {
      EXPECT_EQ(folder, security.caDirectory());
      EXPECT_TRUE(boost::filesystem::is_directory(security.caDirectory()));
    }
  }
}

// A refused certificate is kept for the account's next failure, once, and
// only while it can still be the reason of that failure.
TEST(CertSecurityTest, KeepsTheLastRefusalForTheNextFailureOnly) {
  testsupport::TempDir dir;
  mdl::CertStore store(brisol::Utf8ToWide(dir.Path().string()), true);
  mdl::CertSecurity security("DEFAULT", store);
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(security.TakeProblem(now), L"");

  security.onVerificationFailure(19, 1, "/CN=Test Root");
  security.onVerificationFailure(10, 0, "/CN=sip.test");
  EXPECT_EQ(security.TakeProblem(std::chrono::steady_clock::now()), L"the certificate has expired (/CN=sip.test)");
  EXPECT_EQ(security.TakeProblem(std::chrono::steady_clock::now()), L"");

  security.onVerificationFailure(62, 0, "sip.other.test");
  EXPECT_EQ(security.TakeProblem(std::chrono::steady_clock::now() + mdl::CertSecurity::kProblemLifetime +
                                 std::chrono::seconds(1)),
            L"");
}

}  // namespace
