#include "engine/cert_store.h"

#include <memory>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

namespace fs = boost::filesystem;

// The system's trusted store is the test CA alone.
class CertStoreTest : public ::testing::Test {
 protected:
  CertStoreTest()
      : pki_(temp_.Path() / "pki"),
        rootStore_("SSL_CERT_FILE", pki_.CaCert().string()),
        caStore_("SSL_CERT_DIR", (temp_.Path() / "pki" / "no-such-folder").string()),
        folder_(temp_.Path() / "certs") {}

  std::wstring Folder() const { return brisol::Utf8ToWide(folder_.string()); }

  testsupport::TempDir temp_;
  testsupport::TestPki pki_;
  testsupport::ScopedEnv rootStore_;
  testsupport::ScopedEnv caStore_;
  fs::path folder_;
};

TEST_F(CertStoreTest, HoldsTheTrustedCertificatesWhileItExists) {
  const fs::path exported = folder_ / fs::directory_iterator(pki_.CaDir())->path().filename();
  {
    mdl::CertStore store(Folder(), true);
    EXPECT_EQ(Folder(), store.GetCertPath());
    EXPECT_TRUE(store.ShouldValidateCertificates());
    EXPECT_TRUE(fs::is_regular_file(exported));
  }
  EXPECT_FALSE(fs::exists(folder_));

  EXPECT_FALSE(mdl::CertStore(Folder(), false).ShouldValidateCertificates());
}

TEST_F(CertStoreTest, AFolderRemovedMeanwhileIsNoError) {
  auto store = std::make_unique<mdl::CertStore>(Folder(), true);
  fs::remove_all(folder_);
  EXPECT_NO_THROW(store.reset());
}

TEST_F(CertStoreTest, AFolderOfSomeoneElsesFilesIsNeitherFilledNorRemoved) {
  fs::create_directories(folder_);
  fs::ofstream(folder_ / "notes.txt") << "mine";
  { mdl::CertStore store(Folder(), true); }
  EXPECT_TRUE(fs::exists(folder_ / "notes.txt"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
}

}  // namespace
