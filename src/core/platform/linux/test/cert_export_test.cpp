/*
 * Checks the export of the system's certificates into a folder that OpenSSL can search as a CA
 * path. MakeCertificate builds certificates in memory, the CertExportTest fixture writes them to a
 * made-up bundle and folder, and PrepareCerts reads those through the callback from Stores(). The
 * results are read back and compared as DER under the names HashName predicts, so the layout of
 * the PEM text doesn't matter. The last tests use the SSL_CERT variables, the machine's own
 * certificate folder and x509_to_pem directly.
 */
#include "platform/linux/cert_export.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "brisolutils/test/log_capture.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing::HasSubstr;

// In seconds, the unit X509_gmtime_adj takes for its offsets.
constexpr long kDay = 24 * 60 * 60;

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// The key stays with its certificate because a child is signed with its issuer's key. Both members
// are unique pointers, so an Issued can be moved but not copied.
struct Issued {
  X509Ptr certificate;
  KeyPtr key;
};

// A certificate for `commonName` valid from now+notBefore to now+notAfter
// (seconds), with a fresh key; self-signed unless an issuer is given.
Issued MakeCertificate(const std::string& commonName, long notBefore = -kDay, long notAfter = kDay,
                       const Issued* issuer = nullptr) {
  Issued made{X509Ptr(X509_new()), KeyPtr(EVP_EC_gen("P-256"))};
  X509* certificate = made.certificate.get();
  // Counts on through the whole test program, so two certificates with the same name still differ
  // in their serial number as well as in their key.
  static long serial = 1;
  // The field counts from 0, so 2 means X.509 version 3, the one that allows the extension added
  // below.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
  X509_gmtime_adj(X509_getm_notBefore(certificate), notBefore);
  X509_gmtime_adj(X509_getm_notAfter(certificate), notAfter);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  // Without an issuer the certificate names itself, which together with signing by its own key
  // makes it self-signed.
  X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer->certificate.get()) : name);
  X509_set_pubkey(certificate, made.key.get());
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer ? issuer->certificate.get() : certificate, certificate, nullptr, nullptr, 0);
  // Verification accepts only a CA certificate as an issuer, so the self-signed ones are marked as
  // CAs and the issued ones are not.
  X509_EXTENSION* constraints =
      X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, issuer ? "CA:FALSE" : "critical,CA:TRUE");
  // X509_add_ext stores a copy, so the extension made here still has to be freed.
  X509_add_ext(certificate, constraints, -1);
  X509_EXTENSION_free(constraints);
  // Signing comes last because the signature covers all the fields set above; a certificate
  // changed afterwards has to be signed again.
  X509_sign(certificate, issuer ? issuer->key.get() : made.key.get(), EVP_sha256());
  return made;
}

// Given a null pointer, i2d_X509 allocates the buffer itself. The bytes are copied into the string
// before that buffer goes back through OPENSSL_free.
std::string Der(const X509* certificate) {
  unsigned char* bytes = nullptr;
  const int length = i2d_X509(certificate, &bytes);
  std::string der(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  OPENSSL_free(bytes);
  return der;
}

// The memory BIO keeps the text, and BIO_get_mem_data only points into it, so the string must be
// built before the BIO is destroyed.
std::string Pem(const X509* certificate) {
  const std::unique_ptr<BIO, localmachine::BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), const_cast<X509*>(certificate));
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// Wraps the bytes under the given label without checking them, so a test can write a block with
// another label or with content that is no certificate.
std::string PemBlock(const std::string& label, const std::string& bytes) {
  const std::unique_ptr<BIO, localmachine::BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio(bio.get(), label.c_str(), "", reinterpret_cast<const unsigned char*>(bytes.data()),
                static_cast<long>(bytes.size()));
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// The name an export should have: the subject's hash as eight lower-case hex digits, a dot and a
// decimal number. Hash 0xabc with number 1 gives "00000abc.1". Certificates with the same subject
// share the hash and differ only in the number.
std::string HashName(const X509* certificate, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "%08lx.%d", X509_subject_name_hash(const_cast<X509*>(certificate)), number);
  return name;
}

// Replaces what the file held. The stream is a temporary, closed at the end of the statement, so
// the content can be read back as soon as this returns.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path.string(), std::ios::binary) << content;
}

// Der of the certificate in a PEM file; empty when it holds none.
std::string DerInFile(const fs::path& path) {
  // BIO_new_mem_buf reads from the string without copying it, so the string has to outlive the
  // BIO.
  const std::string pem = testsupport::ReadFile(path);
  const std::unique_ptr<BIO, localmachine::BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  const X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  return certificate ? Der(certificate.get()) : std::string();
}

// Lists one level only, with subfolders and links among the names. The set makes comparisons
// independent of the order in which the folder is read.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A made-up system: a bundle as "root" and a folder of files as "ca".
class CertExportTest : public testing::Test {
 protected:
  // The output folder is only named here, not created, so that the code under test has to make it.
  CertExportTest() : bundle_(temp_.Path() / "bundle.pem"), caFolder_(temp_.Path() / "ca"), out_(temp_.Path() / "certs") {
    fs::create_directories(caFolder_);
  }

  // Each call writes the bundle anew. An empty list gives an empty file, not a missing one, so
  // "root" then has a file but no certificates.
  void SetBundle(const std::vector<const X509*>& certificates) { WriteFile(bundle_, PemOf(certificates)); }
  void AddCaFile(const std::string& name, const std::string& content) { WriteFile(caFolder_ / name, content); }

  static std::string PemOf(const std::vector<const X509*>& certificates) {
    std::string text;
    for (const X509* certificate : certificates) {
      text += Pem(certificate);
    }
    return text;
  }

  // Stands in for the lookup of the system's stores. The lambda copies the paths and lists the
  // folder when it is called, so files added after Stores() still count. An unknown store gives
  // nullopt, which differs from a known store with no files.
  localmachine::StoreFiles Stores() const {
    const fs::path bundle = bundle_;
    const fs::path folder = caFolder_;
    return [bundle, folder](const std::wstring& store) -> std::optional<std::vector<fs::path>> {
      if (store == L"root") {
        return std::vector<fs::path>{bundle};
      }
      if (store == L"ca") {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
          files.push_back(entry.path());
        }
        // Directory order is not defined, and the numbers in the exported names follow the order
        // of the files, so the list is sorted to keep the expectations stable.
        std::sort(files.begin(), files.end());
        return files;
      }
      return std::nullopt;
    };
  }

  void Prepare() { localmachine::PrepareCerts(testsupport::WidePath(out_), Stores()); }

  // Exported file name -> DER of the certificate it holds.
  std::map<std::string, std::string> Exported() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : Entries(out_)) {
      // The owner mark is no certificate and would otherwise show up in each comparison. A file
      // without a readable certificate stays in the map with an empty text, so it makes a
      // comparison fail too.
      if (name != localmachine::kOwnerMark) {
        files[name] = DerInFile(out_ / name);
      }
    }
    return files;
  }

  // Declared before the paths, because their initialisers use it and members are built in order of
  // declaration.
  testsupport::TempDir temp_;
  const fs::path bundle_;
  const fs::path caFolder_;
  const fs::path out_;
};

// Numbers run on per subject from "root" into "ca" and from file to file: the bundle's certificate
// gets 0, a.pem's gets 1 and the ten in b.pem get 2 to 11. The other subject starts at 0 again.
TEST_F(CertExportTest, NumbersFilesPerSubjectHashFromRootIntoCa) {
  const Issued rootSame = MakeCertificate("Same Name");
  const Issued rootOther = MakeCertificate("Other Name");
  const Issued caSame = MakeCertificate("Same Name");
  std::vector<Issued> crowd;
  for (int i = 0; i < 10; ++i) {
    crowd.push_back(MakeCertificate("Same Name"));
  }
  SetBundle({rootSame.certificate.get(), rootOther.certificate.get()});
  AddCaFile("a.pem", Pem(caSame.certificate.get()));
  std::string crowdPem;
  for (const Issued& issued : crowd) {
    crowdPem += Pem(issued.certificate.get());
  }
  AddCaFile("b.pem", crowdPem);

  Prepare();

  std::map<std::string, std::string> expected = {
      {HashName(rootSame.certificate.get(), 0), Der(rootSame.certificate.get())},
      {HashName(rootOther.certificate.get(), 0), Der(rootOther.certificate.get())},
      {HashName(caSame.certificate.get(), 1), Der(caSame.certificate.get())},
  };
  for (std::size_t i = 0; i < crowd.size(); ++i) {
    expected[HashName(crowd[i].certificate.get(), static_cast<int>(i) + 2)] = Der(crowd[i].certificate.get());
  }
  EXPECT_EQ(Exported(), expected);
  // Makes sure that the expectation really reaches two digits: the ninth of the crowd, index 8,
  // gets 8 + 2 = 10, written in decimal.
  EXPECT_EQ(expected.count(HashName(rootSame.certificate.get(), 10)), 1u);
}

// Each case has its own subject, so an exported one must be number 0. The times are seconds from
// now; the one that ended 60 seconds ago shows that validity is checked to finer than a day.
TEST_F(CertExportTest, SkipsCertificatesOutsideTheirValidityWithARecordThatIsNoError) {
  struct Case {
    const char* commonName;
    long notBefore;
    long notAfter;
    bool exported;
  };
  const std::vector<Case> cases = {
      {"Valid", -kDay, kDay, true},
      {"Not yet valid", kDay, 10 * kDay, false},
      {"Expired", -10 * kDay, -kDay, false},
      {"Ended a minute ago", -kDay, -60, false},
  };
  std::vector<Issued> made;
  for (const Case& c : cases) {
    made.push_back(MakeCertificate(c.commonName, c.notBefore, c.notAfter));
  }
  SetBundle({});
  for (std::size_t i = 0; i < made.size(); ++i) {
    AddCaFile(std::to_string(i) + ".pem", Pem(made[i].certificate.get()));
  }

  testsupport::LogCapture capture;
  Prepare();

  const std::map<std::string, std::string> exported = Exported();
  const std::vector<std::string> lines = capture.Lines();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].commonName);
    EXPECT_EQ(exported.count(HashName(made[i].certificate.get(), 0)), cases[i].exported ? 1u : 0u);
    const std::string record = std::string("ExportCertStore: Ignoring expired certificate: /CN=") + cases[i].commonName;
    // The bar after the record ends the field, so the whole name has to match and not just its
    // beginning. An expired or not yet valid certificate must give exactly one such line, an
    // exported one none.
    const auto logged = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(record + "|") != std::string::npos;
    });
    EXPECT_EQ(logged, cases[i].exported ? 0 : 1);
    // A record, not an error: every store holds some that ran out.
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(record + "|") != std::string::npos && line.find("} [0] |") != std::string::npos;
    }));
  }
}

// Blocks that can't be decoded, other kinds of block and plain words are passed over, and no error
// is logged for them. Only the good certificate remains, as number 0.
TEST_F(CertExportTest, PassesOverWhatIsNotAPlainCertificateWithoutARecord) {
  const Issued trusted = MakeCertificate("Trusted Form");
  const Issued good = MakeCertificate("Good");
  const std::string brokenBase64 = "-----BEGIN CERTIFICATE-----\nMIIB!!!!not base64!!!!\n-----END CERTIFICATE-----\n";
  SetBundle({});
  AddCaFile("1-garbage-der.pem", PemBlock("CERTIFICATE", "\x30\x03\x02\x01\x05 not a certificate"));
  // The block holds the DER of a valid certificate, so only its label can keep it out of the
  // export.
  AddCaFile("2-trusted.pem", PemBlock("TRUSTED CERTIFICATE", Der(trusted.certificate.get())));
  AddCaFile("3-key.pem", PemBlock("PRIVATE KEY", "key bytes"));
  // The good certificate stands behind plain words and a broken block, so the reader has to go on
  // in the same file after a failure.
  AddCaFile("4-mixed.pem", "some words\n" + brokenBase64 + Pem(good.certificate.get()) + "trailing words\n");
  AddCaFile("5-der.crt", Der(good.certificate.get()));

  testsupport::LogCapture capture;
  Prepare();

  const std::map<std::string, std::string> expected = {
      {HashName(good.certificate.get(), 0), Der(good.certificate.get())}};
  EXPECT_EQ(Exported(), expected);
  for (const std::string& line : capture.Lines()) {
    EXPECT_THAT(line, testing::Not(HasSubstr(" [0] "))) << "no error record expected";
  }
}

// The same certificate is in the bundle, in a file of its own, under its hash name and in a copy
// of the bundle. Copies are recognised across stores and take no number: a second export would
// show up as number 1.
TEST_F(CertExportTest, ACertificateKeptInSeveralPlacesIsExportedOnce) {
  const Issued root = MakeCertificate("Everywhere");
  SetBundle({root.certificate.get()});
  AddCaFile("everywhere.pem", Pem(root.certificate.get()));
  AddCaFile(HashName(root.certificate.get(), 0), Pem(root.certificate.get()));
  AddCaFile("ca-certificates.crt", testsupport::ReadFile(bundle_));

  Prepare();

  const std::map<std::string, std::string> expected = {
      {HashName(root.certificate.get(), 0), Der(root.certificate.get())}};
  EXPECT_EQ(Exported(), expected);
}

// Uses the folder as a TLS library would: OpenSSL's directory lookup hashes the issuer's name and
// opens only the files named after that hash, so a wrong name means that no issuer is found.
TEST_F(CertExportTest, TheFolderVerifiesPeersAsACaPath) {
  const Issued authority = MakeCertificate("Test Authority");
  const Issued stranger = MakeCertificate("Unknown Authority");
  const Issued peer = MakeCertificate("peer.example", -kDay, kDay, &authority);
  const Issued strangersPeer = MakeCertificate("other.example", -kDay, kDay, &stranger);
  // Another subject first in the bundle, so the lookup must go by name.
  const Issued decoy = MakeCertificate("Decoy");
  SetBundle({decoy.certificate.get(), authority.certificate.get()});
  Prepare();

  struct Case {
    const char* what;
    X509* leaf;
    bool verified;
  };
  for (const Case& c : {Case{"issued by an exported authority", peer.certificate.get(), true},
                        Case{"issued by an authority not exported", strangersPeer.certificate.get(), false}}) {
    SCOPED_TRACE(c.what);
    // Each case gets a new store, because a store keeps the certificates it has loaded and could
    // pass them on to the next case.
    const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    // The lookup belongs to the store and is freed with it.
    X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
    ASSERT_EQ(X509_LOOKUP_add_dir(lookup, out_.c_str(), X509_FILETYPE_PEM), 1);
    const std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                                  &X509_STORE_CTX_free);
    // No extra certificates are passed, so the issuer can only come from the folder.
    ASSERT_EQ(X509_STORE_CTX_init(context.get(), store.get(), c.leaf, nullptr), 1);
    // X509_verify_cert returns 1 for success, 0 for a failed check and may return a negative value
    // on an error, hence the comparison with 1.
    EXPECT_EQ(X509_verify_cert(context.get()) == 1, c.verified)
        << X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get()));
  }
}

// The first run makes the folder and its mark, so the second may clean it. Only names of eight
// lower-case hex digits, a dot and a number count as earlier exports, and a folder with such a
// name is kept.
TEST_F(CertExportTest, ARunReplacesOnlyTheHashNamedFilesOfAnEarlierOne) {
  const Issued first = MakeCertificate("First Run");
  SetBundle({first.certificate.get()});
  Prepare();
  ASSERT_EQ(Exported().count(HashName(first.certificate.get(), 0)), 1u);

  const fs::path outside = temp_.Path() / "outside.txt";
  WriteFile(outside, "outside");
  // A link with an export's name must itself be removed, and the file it points to must stay as it
  // was.
  fs::create_symlink(outside, out_ / "0badcafe.0");
  WriteFile(out_ / "deadbeef.3", "stale");
  WriteFile(out_ / "notes.txt", "mine");
  WriteFile(out_ / "abcdef01.0.bak", "mine too");
  WriteFile(out_ / "ABCDEF01.0", "upper case isn't an export name");
  fs::create_directory(out_ / "12345678.0");

  const Issued second = MakeCertificate("Second Run");
  SetBundle({second.certificate.get()});
  Prepare();

  // The first run's certificate is missing here on purpose: it is no longer in the bundle, so its
  // file must go.
  const std::set<std::string> expected = {localmachine::kOwnerMark, HashName(second.certificate.get(), 0),
                                          "notes.txt", "abcdef01.0.bak", "ABCDEF01.0", "12345678.0"};
  EXPECT_EQ(Entries(out_), expected);
  EXPECT_EQ(testsupport::ReadFile(outside), "outside");
  EXPECT_EQ(testsupport::ReadFile(out_ / "notes.txt"), "mine");
}

// A new or empty folder is filled; a folder with files but without the owner mark, a link or a
// plain file must stay exactly as it was.
TEST_F(CertExportTest, AFolderTheEngineDidNotMakeIsNeitherEmptiedNorFilled) {
  struct Case {
    const char* what;
    // Sets up the case below its own base folder, so that the snapshots see nothing of the other
    // cases.
    std::function<fs::path(const fs::path& base)> make;  // returns the path to pass
    bool filled;
  };
  const std::vector<Case> cases = {
      {"a new folder, parents too", [](const fs::path& base) { return base / "new" / "deeper"; }, true},
      {"an empty folder", [](const fs::path& base) { fs::create_directory(base / "empty"); return base / "empty"; },
       true},
      {"a trailing slash", [](const fs::path& base) { return fs::path((base / "slashed").string() + "/"); }, true},
      {"a folder with someone's files",
       [](const fs::path& base) {
         fs::create_directory(base / "theirs");
         // The file is named like an export, but without the owner mark that doesn't make the
         // folder the engine's.
         WriteFile(base / "theirs" / "0badcafe.0", "theirs");
         return base / "theirs";
       },
       false},
      {"a symbolic link to a folder",
       [](const fs::path& base) {
         fs::create_directory(base / "target");
         fs::create_directory_symlink(base / "target", base / "link");
         return base / "link";
       },
       false},
      {"a symbolic link with a trailing slash",
       [](const fs::path& base) {
         fs::create_directory(base / "target2");
         fs::create_directory_symlink(base / "target2", base / "link2");
         // With a trailing slash the system resolves the link and reports the folder behind it, so
         // a check of the path as given would miss the link.
         return fs::path((base / "link2").string() + "/");
       },
       false},
      {"a file", [](const fs::path& base) { WriteFile(base / "file", "data"); return base / "file"; }, false},
  };
  const Issued root = MakeCertificate("Root");
  SetBundle({root.certificate.get()});
  const std::string exportName = HashName(root.certificate.get(), 0);

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const fs::path base = temp_.Path() / ("case" + std::to_string(i));
    fs::create_directory(base);
    const fs::path path = cases[i].make(base);
    // Maps each path below the base to its content, or to an empty text for what isn't a regular
    // file. Comparing it with the second map shows files that were added, removed or changed.
    std::map<std::string, std::string> before;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
      before[entry.path().string()] = fs::is_regular_file(entry.path()) ? testsupport::ReadFile(entry.path()) : "";
    }

    localmachine::PrepareCerts(testsupport::WidePath(path), Stores());

    boost::system::error_code error;
    // With an error code, exists answers false instead of throwing when the path can't be looked
    // up, as may happen below a plain file.
    EXPECT_EQ(fs::exists(path / exportName, error), cases[i].filled);
    if (!cases[i].filled) {
      std::map<std::string, std::string> after;
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
        after[entry.path().string()] = fs::is_regular_file(entry.path()) ? testsupport::ReadFile(entry.path()) : "";
      }
      EXPECT_EQ(after, before);
    }
  }
}

// The owner mark decides what may be removed. The engine's folder goes even when the path ends in
// a slash; the other one has a file named like an export but no mark, and stays.
TEST_F(CertExportTest, RemovesOnlyAFolderTheEngineMade) {
  const Issued root = MakeCertificate("Root");
  SetBundle({root.certificate.get()});
  Prepare();
  ASSERT_TRUE(fs::exists(out_ / localmachine::kOwnerMark));
  localmachine::RemoveCerts(testsupport::WidePath(out_) + L"/");
  EXPECT_FALSE(fs::exists(out_));
  localmachine::RemoveCerts(testsupport::WidePath(out_));  // gone already: nothing to do

  const fs::path theirs = temp_.Path() / "theirs";
  fs::create_directory(theirs);
  WriteFile(theirs / "0badcafe.0", "theirs");
  localmachine::RemoveCerts(testsupport::WidePath(theirs));
  EXPECT_EQ("theirs", testsupport::ReadFile(theirs / "0badcafe.0"));
}

TEST_F(CertExportTest, ARelativeOrEmptyPathIsRefused) {
  const Issued root = MakeCertificate("Root");
  SetBundle({root.certificate.get()});
  const fs::path cwd = fs::current_path();
  // A relative path would be resolved against the current folder, so the test moves into its own
  // temporary one, where anything written by mistake can be found.
  fs::current_path(temp_.Path());
  for (const std::wstring& path : {std::wstring(), std::wstring(L"relative"), std::wstring(L".")}) {
    localmachine::PrepareCerts(path, Stores());
  }
  // The current folder belongs to the whole process, so it is put back before the checks and
  // before the temporary folder goes.
  fs::current_path(cwd);
  EXPECT_FALSE(fs::exists(temp_.Path() / "relative"));
  EXPECT_FALSE(fs::exists(temp_.Path() / localmachine::kOwnerMark));
}

// Both certificates have the same subject. The first can't be written and still uses up number 0,
// so the second is expected as number 1.
TEST_F(CertExportTest, AFileThatCannotBeWrittenIsReportedAndTheExportGoesOn) {
  const Issued blocked = MakeCertificate("Shared Name");
  const Issued next = MakeCertificate("Shared Name");
  SetBundle({blocked.certificate.get(), next.certificate.get()});
  // A folder in the place of the first file makes writing it fail, whatever rights the test runs
  // with.
  fs::create_directories(out_ / HashName(blocked.certificate.get(), 0));

  testsupport::LogCapture capture;
  localmachine::ExportCounter counter;
  // Called directly, because PrepareCerts leaves a folder alone that has entries but no owner
  // mark.
  localmachine::ExportCertStore(testsupport::WidePath(out_), L"root", counter, Stores());

  EXPECT_EQ(DerInFile(out_ / HashName(next.certificate.get(), 1)), Der(next.certificate.get()));
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find("ExportCertStore, Can't write " + (out_ / HashName(blocked.certificate.get(), 0)).string()) !=
           std::string::npos;
  }));
}

// Stores() has no value for "my", and the export must turn that into an exception instead of an
// empty result. The system's own lookup has no value for it either.
TEST_F(CertExportTest, AStoreTheSystemDoesNotHaveIsAnError) {
  localmachine::ExportCounter counter;
  try {
    localmachine::ExportCertStore(testsupport::WidePath(out_), L"my", counter, Stores());
    ADD_FAILURE() << "no exception";
  } catch (const localmachine::CertException& e) {
    EXPECT_STREQ(e.what(), "Can't CertOpenSystemStore");
  }
  EXPECT_FALSE(localmachine::SystemStoreFiles(L"my"));
}

// SSL_CERT_FILE feeds "root" and SSL_CERT_DIR, a list parted by colons, feeds "ca". The folders
// keep the order of the list: z.pem of the first gets number 1, before a.pem of the second with
// number 2.
TEST_F(CertExportTest, TheSystemStoresFollowTheOpenSslVariables) {
  const Issued fromFile = MakeCertificate("Same Subject");
  const Issued fromFirstFolder = MakeCertificate("Same Subject");
  const Issued fromSecondFolder = MakeCertificate("Same Subject");
  SetBundle({fromFile.certificate.get()});
  const fs::path secondFolder = temp_.Path() / "ca2";
  fs::create_directory(secondFolder);
  AddCaFile("z.pem", Pem(fromFirstFolder.certificate.get()));
  WriteFile(secondFolder / "a.pem", Pem(fromSecondFolder.certificate.get()));
  // A folder named like a certificate file must be passed over when the files are listed.
  fs::create_directory(caFolder_ / "subfolder.pem");

  const testsupport::ScopedEnv file("SSL_CERT_FILE", bundle_.string());
  const testsupport::ScopedEnv folders("SSL_CERT_DIR", caFolder_.string() + ":" + secondFolder.string());
  localmachine::PrepareCerts(testsupport::WidePath(out_));

  const std::map<std::string, std::string> expected = {
      {HashName(fromFile.certificate.get(), 0), Der(fromFile.certificate.get())},
      {HashName(fromFirstFolder.certificate.get(), 1), Der(fromFirstFolder.certificate.get())},
      {HashName(fromSecondFolder.certificate.get(), 2), Der(fromSecondFolder.certificate.get())},
  };
  EXPECT_EQ(Exported(), expected);
}

// The names must be the ones `openssl rehash` gives the same certificates,
// or TLS lookups in the folder find nothing.
TEST(SystemCertExportTest, NamesMatchTheSystemsOwnHashLinks) {
  const fs::path systemFolder = "/etc/ssl/certs";
  std::set<std::string> systemHashes;
  boost::system::error_code error;
  for (fs::directory_iterator it(systemFolder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The shortest name that fits has ten characters: eight for the hash, the dot and one digit.
    if (name.size() > 9 && name[8] == '.' && fs::is_symlink(it->path())) {
      systemHashes.insert(name.substr(0, 8));
    }
  }
  // Without such a folder there is nothing to compare with, so the test is skipped and doesn't
  // fail.
  if (systemHashes.empty() || !fs::exists(systemFolder / "ca-certificates.crt")) {
    GTEST_SKIP() << "no system certificate folder with hash links";
  }
  // Neither variable gets a value, so settings of the environment the tests run in don't steer the
  // export.
  const testsupport::ScopedEnv file("SSL_CERT_FILE", std::nullopt);
  const testsupport::ScopedEnv folders("SSL_CERT_DIR", std::nullopt);
  testsupport::TempDir temp;
  localmachine::PrepareCerts(testsupport::WidePath(temp.Path() / "certs"));

  std::set<std::string> exportedHashes;
  for (const std::string& name : Entries(temp.Path() / "certs")) {
    if (name != localmachine::kOwnerMark) {
      exportedHashes.insert(name.substr(0, 8));
    }
  }
  // An empty set is included in any other, so without this check an export of nothing would pass.
  EXPECT_FALSE(exportedHashes.empty());
  // Only a subset is asked for, because certificates outside their validity are not exported
  // though the system links them. std::includes needs sorted ranges, which the sets provide.
  EXPECT_TRUE(std::includes(systemHashes.begin(), systemHashes.end(), exportedHashes.begin(), exportedHashes.end()));
}

TEST(X509ToPemTest, WritesTextThatReadsBackAsTheSameCertificate) {
  // Longer than one 512-byte chunk of the copy.
  const Issued issued = MakeCertificate("Long");
  X509_EXTENSION* comment =
      X509V3_EXT_conf_nid(nullptr, nullptr, NID_netscape_comment, std::string(1000, 'c').c_str());
  X509_add_ext(issued.certificate.get(), comment, -1);
  X509_EXTENSION_free(comment);
  // The signature from MakeCertificate doesn't cover the extension added since, so the certificate
  // is signed again.
  X509_sign(issued.certificate.get(), issued.key.get(), EVP_sha256());
  std::string pem;
  localmachine::x509_to_pem(issued.certificate.get(), std::back_inserter(pem));
  ASSERT_GT(pem.size(), 1024u);
  EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);
  const std::unique_ptr<BIO, localmachine::BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  const X509Ptr back(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  ASSERT_TRUE(back);
  EXPECT_EQ(Der(back.get()), Der(issued.certificate.get()));
}

// A certificate with none of its fields filled in can't be encoded. The failure must come as an
// exception that carries an error code, and before anything reaches the output.
TEST(X509ToPemTest, ACertificateOpenSslCannotEncodeIsAnError) {
  const X509Ptr empty(X509_new());
  std::string pem;
  try {
    localmachine::x509_to_pem(empty.get(), std::back_inserter(pem));
    ADD_FAILURE() << "no exception";
  } catch (const localmachine::CertException& e) {
    EXPECT_STREQ(e.what(), "x509_to_pem, Can't PEM_write_bio_X509");
    const int* code = boost::get_error_info<mdl::err_code>(e);
    // Stops the test when no code is attached, because the next line dereferences the pointer.
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(*code, 0);
  }
  EXPECT_TRUE(pem.empty());
}

}  // namespace
