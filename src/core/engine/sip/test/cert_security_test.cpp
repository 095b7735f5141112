#include "engine/sip/cert_security.h"

#include <gtest/gtest.h>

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

}  // namespace
