/*
 * Runs SoftwareUpgrade with real requests and the real PackageKitInstaller against a local https
 * server and a fake PackageKit on a private bus. The fixture wires these together; Make builds a
 * fresh SoftwareUpgrade, Update hands it a configuration document and StartUpgrade plays the
 * user's click. The rest happens in the main loop, which a test runs until a failure notice or the
 * end of an installation. Callbacks record prompts, requests, browser launches and notices in
 * vectors, which the case loops clear where they check them. Two plain tests call the version
 * comparison and the signature check directly.
 */
#include "program/upgrade/software_upgrade.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include "brisolutils/text_conversions.h"
#include "bus_connection.h"
#include "engine/cert_store.h"
#include "engine/http/http_manager.h"
#include "engine/http/http_request.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "private_session_bus.h"
#include "program/upgrade/package_identity.h"
#include "program/upgrade/package_signature.h"
#include "program/upgrade/packagekit_installer.h"
#include "support/glib_loop.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;
using testsupport::FakeAnswer;

// A signing key of the test's own: its PEM public half and signatures of a
// package's SHA-256 digest.
class SigningKey {
 public:
  // The deleter is stored with the pointer, so key_ frees itself; a failed generation stops here,
  // before a null key reaches PublicPem or Sign.
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("no key");
  }
  std::string PublicPem() const {
    // The PEM is written to memory, so the key never needs a file.
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key_.get());
    char* data = nullptr;
    // `data` points into the BIO's own buffer, so the text has to be copied out before BIO_free.
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
  }
  // The message that gets signed is the 32-byte SHA-256 digest and not the package itself;
  // IsPackageSigned has to hash the file the same way for the two to agree.
  std::string Sign(const std::string& package) const {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(package.data(), package.size(), digest, &length, EVP_sha256(), nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // No digest type is given because Ed25519 does its own hashing and takes the message in a
    // single call; naming one here makes the initialisation fail.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_.get());
    // An Ed25519 signature is 64 raw bytes, and EVP_DigestSign needs the room to be there and its
    // size passed in.
    std::string signature(64, '\0');
    std::size_t size = signature.size();
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size, digest, length);
    EVP_MD_CTX_free(context);
    return signature;
  }

 private:
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
};

// PackageKit as the installer sees it: a transaction per request, which
// ends as the test says and remembers the files it was given.
class FakePackageKit {
 public:
  // How the next InstallFiles ends. The tests expect a failure notice only for `failed`; a refused
  // right counts like a cancelled installation.
  enum class Outcome { success, cancelled, notAuthorised, failed };

  // Takes the PackageKit name on its own connection and puts up its objects before a test makes a
  // call. Replies and signals need the main loop to run, so a test that only waits without it sees
  // nothing happen.
  explicit FakePackageKit(const std::string& address) : connection_(testsupport::ConnectToBus(address)) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.PackageKit", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    if (!reply) throw std::runtime_error(error->message);
    g_variant_unref(reply);
    // The order of the interfaces matters below: interfaces[0] is the service with
    // CreateTransaction, interfaces[1] the transaction with InstallFiles and its signals.
    node_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.PackageKit'><method name='CreateTransaction'>"
        "<arg type='o' direction='out'/></method></interface>"
        "<interface name='org.freedesktop.PackageKit.Transaction'><method name='InstallFiles'>"
        "<arg type='t' direction='in'/><arg type='as' direction='in'/></method>"
        "<signal name='ErrorCode'><arg type='u'/><arg type='s'/></signal>"
        "<signal name='Finished'><arg type='u'/><arg type='u'/></signal></interface></node>",
        nullptr);
    // One handler serves both interfaces and tells the calls apart by method name; there are no
    // property handlers because the XML declares no properties.
    static const GDBusInterfaceVTable vtable = {&FakePackageKit::OnCall, nullptr, nullptr, {nullptr}};
    registrations_.push_back(g_dbus_connection_register_object(connection_.get(), "/org/freedesktop/PackageKit",
                                                               node_->interfaces[0], &vtable, this, nullptr, nullptr));
    // The transaction objects /1_tx to /20_tx exist from the start, so CreateTransaction only has
    // to hand out the next path. A test with more than 20 installations on one fixture needs a
    // higher limit.
    for (int i = 1; i <= 20; ++i) {
      registrations_.push_back(g_dbus_connection_register_object(
          connection_.get(), ("/" + std::to_string(i) + "_tx").c_str(), node_->interfaces[1], &vtable, this, nullptr,
          nullptr));
    }
  }
  ~FakePackageKit() {
    // The registrations hold a plain pointer to this object, so they must go before it does.
    for (guint id : registrations_) g_dbus_connection_unregister_object(connection_.get(), id);
    g_dbus_node_info_unref(node_);
  }

  // Read when InstallFiles arrives, so a test sets it before the loop runs.
  Outcome outcome = Outcome::success;
  std::vector<std::string> installed;
  // What each file held when it was handed over.
  std::vector<std::string> contents;

 private:
  static void OnCall(GDBusConnection* connection, const gchar*, const gchar* path, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakePackageKit*>(data);
    if (g_strcmp0(method, "CreateTransaction") == 0) {
      // The counter is raised first, so the first transaction is /1_tx, the lowest path registered
      // in the constructor.
      const std::string tx = "/" + std::to_string(++self->transactions_) + "_tx";
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", tx.c_str()));
      return;
    }
    guint64 flags = 0;
    gchar** files = nullptr;
    // The ^as format gives a newly allocated, null-terminated array of strings, hence the loop to
    // the null and g_strfreev afterwards.
    g_variant_get(parameters, "(t^as)", &flags, &files);
    for (gchar** f = files; f && *f; ++f) {
      self->installed.push_back(*f);
      std::string content;
      gchar* bytes = nullptr;
      gsize size = 0;
      // Read during the call, because SoftwareUpgrade deletes the file as soon as the installation
      // ends. An unreadable file still adds an entry, an empty one, so `contents` stays in step
      // with `installed`.
      if (g_file_get_contents(*f, &bytes, &size, nullptr)) content.assign(bytes, size);
      g_free(bytes);
      self->contents.push_back(content);
    }
    g_strfreev(files);
    // The method is answered before the signals are sent, so the caller learns that its request
    // was accepted before it hears the outcome.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // The signals leave from the path that was called, so they belong to the transaction the
    // installer was given; without a destination they go to whoever subscribed.
    const auto emit = [&](const char* signal, GVariant* values) {
      g_dbus_connection_emit_signal(connection, nullptr, path, "org.freedesktop.PackageKit.Transaction", signal,
                                    values, nullptr);
    };
    // Success and cancelling differ only in the first value of Finished, 1 or 3. A refused right
    // and a real failure both finish with 2, so the installer has to tell them apart by the
    // ErrorCode sent before it: 4 or 27.
    switch (self->outcome) {
      case Outcome::success:
        emit("Finished", g_variant_new("(uu)", 1u, 10u));
        break;
      case Outcome::cancelled:
        emit("Finished", g_variant_new("(uu)", 3u, 10u));
        break;
      case Outcome::notAuthorised:
        emit("ErrorCode", g_variant_new("(us)", 4u, "Not authorized"));
        emit("Finished", g_variant_new("(uu)", 2u, 10u));
        break;
      case Outcome::failed:
        emit("ErrorCode", g_variant_new("(us)", 27u, "Dependency libfoo is not installable"));
        emit("Finished", g_variant_new("(uu)", 2u, 10u));
        break;
    }
  }

  testsupport::BusConnection connection_;
  GDBusNodeInfo* node_ = nullptr;
  std::vector<guint> registrations_;
  int transactions_ = 0;
};

// A Debian package as dpkg-deb builds it, with the control fields given.
std::string DebianPackage(const fs::path& scratch, const std::string& name, const std::string& version) {
  // Counts across the whole run, so each package gets a folder and a file name of its own, even
  // when name and version repeat.
  static int made = 0;
  const fs::path root = scratch / ("deb" + std::to_string(++made));
  fs::create_directories(root / "DEBIAN");
  fs::create_directories(root / "usr" / "share" / "doc" / name);
  // The stream is a temporary that closes at the end of the statement, so the control file is
  // complete on disk before dpkg-deb reads it.
  std::ofstream((root / "DEBIAN" / "control").string())
      << "Package: " << name << "\nVersion: " << version
      << "\nArchitecture: all\nMaintainer: Tests <tests@example.org>\nDescription: a package of the tests\n";
  std::ofstream((root / "usr" / "share" / "doc" / name / "README").string()) << "packed by the tests\n";
  const fs::path deb = root.string() + ".deb";
  // --root-owner-group records root as the owner of the files without the test running as root.
  // The quotes keep a temporary path with spaces in one piece.
  const std::string command = "dpkg-deb --root-owner-group -Zgzip --build '" + root.string() + "' '" + deb.string() +
                              "' >/dev/null 2>&1";
  // Without a working dpkg-deb the tests that need a package stop with this error instead of
  // failing later on an empty one.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("dpkg-deb cannot build " + deb.string());
  std::ifstream in(deb.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A configuration document reduced to the three elements an upgrade reads. The values go in as
// they are, so they must not contain characters that XML reserves; an empty version means that
// none is asked for.
std::string Document(const std::string& required, const std::string& recommended, const std::string& url) {
  return "<user-info><configuration-settings><upgrade-download-url>" + url +
         "</upgrade-download-url></configuration-settings><server-messages><upgrade><recommended-version>" +
         recommended + "</recommended-version><required-version>" + required +
         "</required-version></upgrade></server-messages></user-info>";
}

struct Notice {
  std::wstring title;
  std::wstring details;
  bool failure;
};

// The members are built in the order they are declared, and that order carries meaning: the
// certificates exist before the server that shows them, the environment is set before the HTTP
// manager is made, and the bus runs before the fake joins it.
class Upgrade : public testing::Test {
 protected:
  // The policy lets everyone use the private bus, so the fake can own the PackageKit name and the
  // installer can call it. The installer gets a connection of its own, as a separate program would
  // have.
  Upgrade() : bus(R"(<policy context="default"><allow user="*"/></policy>)"), packageKit(bus.Address()) {
    installerBus = testsupport::ConnectToBus(bus.Address());
    installer = std::make_unique<mdl::PackageKitInstaller>(installerBus.get());
  }
  ~Upgrade() override {
    // The upgrade goes first because its services hold a bare pointer to the installer, and the
    // installer goes before the connection it uses.
    upgrade.reset();
    installer.reset();
  }

  // Replaces the SoftwareUpgrade of the case before. The new one has no last prompt, so the same
  // recommended version prompts again at once. dropPrompt stays unset and packageName keeps its
  // default, "vozerudiv".
  void Make(const std::string& url, std::string key) {
    url_ = url;
    mdl::SoftwareUpgrade::Services services;
    services.version = L"5.0.1.2";
    services.prompt = [this](const std::wstring& text, bool required) { prompts.push_back({text, L"", required}); };
    services.makeRequest = [this](const std::wstring& address) -> std::unique_ptr<mdl::IHttpRequest> {
      // Noted when a request is made, before it is sent, so an empty `requested` proves that no
      // request was even created.
      requested.push_back(address);
      return std::make_unique<mdl::MemHttpRequest>(http, address);
    };
    // Reads url_ at each call, as the program asks for the address of the document in force, so it
    // agrees with the document that Update builds.
    services.downloadUrl = [this] { return brisol::Utf8ToWide(url_); };
    services.publicKey = [key] { return key; };
    services.openBrowser = [this](const std::wstring& address) { browser.push_back(address); };
    services.notify = [this](const std::wstring& title, const std::wstring& details, bool failure) {
      notices.push_back({title, details, failure});
    };
    services.installer = installer.get();
    services.folder = temp.Path() / "cache" / "upgrade";
    // The fixture's clock, which moves only when a test adds to `now`; the daily limit can be
    // tested without waiting.
    services.now = [this] { return now; };
    // 1048576 bytes, the figure expected in the notice about a package that is too large.
    services.maxPackageBytes = 1 << 20;
    upgrade = std::make_unique<mdl::SoftwareUpgrade>(std::move(services));
  }
  // The settings live only for this call; Check copies the versions it needs.
  void Update(const std::string& required, const std::string& recommended, mdl::RemoteSettingsAction* action = nullptr) {
    const mdl::RemoteSettings settings(Document(required, recommended, url_));
    upgrade->Check(settings, action);
  }
  // The notice that a download is in progress has `failure` false, so it does not end a wait.
  bool Failed() const {
    for (const Notice& notice : notices) {
      if (notice.failure) return true;
    }
    return false;
  }
  // A folder that does not exist counts as empty, since the iterator then reports through `error`
  // and the loop does not start.
  std::size_t FilesIn(const fs::path& folder) const {
    std::size_t count = 0;
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
  }

  testsupport::TempDir temp;
  // Downloads come over https, from a server whose authority the system's
  // store (the test's) trusts.
  testsupport::TestPki pki{temp.Path() / "pki"};
  // OpenSSL reads these two variables for its default store: the file names the test's authority,
  // and the folder does not exist, so the machine's own certificates play no part.
  testsupport::ScopedEnv rootStore{"SSL_CERT_FILE", pki.CaCert().string()};
  testsupport::ScopedEnv caStore{"SSL_CERT_DIR", (temp.Path() / "no-such-folder").string()};
  testsupport::FakeServer server{temp.Path(), testsupport::FakeServer::Tls{pki.ServerCert(), pki.ServerKey()}};
  testsupport::PrivateSessionBus bus;
  FakePackageKit packageKit;
  testsupport::BusConnection installerBus;
  std::unique_ptr<mdl::PackageKitInstaller> installer;
  mdl::CertStore certificates{brisol::Utf8ToWide((temp.Path() / "store").string()), true};
  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(&certificates, "VozeRudiv-test/1.0");
  std::string url_;
  std::unique_ptr<mdl::SoftwareUpgrade> upgrade;
  // A fixed moment far from the epoch, so the results do not depend on the day the tests run.
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point() + std::chrono::hours(500000);
  struct Prompt {
    std::wstring text;
    std::wstring unused;
    bool required;
  };
  std::vector<Prompt> prompts;
  std::vector<std::wstring> requested;
  std::vector<std::wstring> browser;
  std::vector<Notice> notices;
  SigningKey key;
};

// Which versions prompt, which sign the account out, and how often a
// recommended one asks again.
TEST_F(Upgrade, TheVersionsDecideThePromptAndTheSignOut) {
  // The address only fills the document here; no step downloads from it.
  Make(server.Url("/pkg.deb"), key.PublicPem());
  struct Step {
    const char* name;
    std::string required;
    std::string recommended;
    std::chrono::minutes later;
    bool serverChanged;
    int prompt;  // 0 none, 1 recommended, 2 required
    bool signOut;
  };
  const Step steps[] = {
      {"the same version", "5.0.1.2", "5.0.1.2", 0min, false, 0, false},
      {"none", "", "", 0min, false, 0, false},
      {"recommended", "", "5.1.0.0", 0min, false, 1, false},
      {"recommended again within a day", "", "5.1.0.0", 1440min, false, 0, false},
      {"after a day", "", "5.1.0.0", 1min, false, 1, false},
      {"a server change asks at once", "", "5.1.0.0", 1min, true, 1, false},
      // Any difference counts: there is no order of versions.
      {"required, older", "4.0", "5.1.0.0", 0min, false, 2, true},
      {"required, newer", "5.0.1.3", "", 0min, false, 2, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    now += step.later;
    if (step.serverChanged) upgrade->OnServerSettingsChanged();
    prompts.clear();
    mdl::RemoteSettingsAction action;
    Update(step.required, step.recommended, &action);
    // At most one prompt for each document, even when both versions differ.
    ASSERT_EQ(prompts.size(), step.prompt == 0 ? 0u : 1u);
    if (step.prompt != 0) {
      EXPECT_EQ(prompts[0].required, step.prompt == 2);
      const std::wstring version = brisol::Utf8ToWide(step.prompt == 2 ? step.required : step.recommended);
      EXPECT_EQ(prompts[0].text.rfind(L"Version " + version + L" is now available.\n", 0), 0u) << prompts[0].text;
    }
    EXPECT_EQ(action.signOut, step.signOut);
    // Closing the prompt does not reset the time of the last one, so an unanswered prompt still
    // counts for the daily limit.
    upgrade->OnPromptGone();
  }
  // A click after the next document came asks for nothing.
  Update("", "5.2");
  Update("", "");
  upgrade->StartUpgrade();
  EXPECT_TRUE(requested.empty());
}

// A signed package is downloaded into a private file, handed to PackageKit
// and deleted afterwards; each way it can go wrong says so, installs
// nothing unchecked, and leaves no file behind.
TEST_F(Upgrade, OnlyASignedPackageIsInstalled) {
  const std::string package = DebianPackage(temp.Path(), "vozerudiv", "9.9");
  SigningKey other;
  struct Case {
    const char* name;
    std::vector<FakeAnswer> packageAnswers;
    std::vector<FakeAnswer> signatureAnswers;
    FakePackageKit::Outcome outcome;
    // Whether the file reached PackageKit, not whether PackageKit installed it: the cancelled,
    // refused and failed installations are true here as well.
    bool installed;
    std::wstring failure;  // the failure notice's details, empty: none
    bool browserOpened;
  };
  const std::string good = key.Sign(package);
  std::string flipped = package;
  // One byte is overwritten and the length stays the same, so only the signature can give the
  // change away.
  flipped[100] = 'y';
  // The cases follow the chain: first four endings of the installation, then the ways the
  // signature check fails, then downloads that end before a signature is requested. A signature
  // cut to 40 of its 64 bytes is refused like a wrong one, and the body of 2097152 bytes is twice
  // the limit.
  const Case cases[] = {
      {"signed and installed", {FakeAnswer(200, package)}, {FakeAnswer(200, good)}, FakePackageKit::Outcome::success,
       true, L"", false},
      {"the user cancels", {FakeAnswer(200, package)}, {FakeAnswer(200, good)}, FakePackageKit::Outcome::cancelled,
       true, L"", false},
      {"the right to install refused", {FakeAnswer(200, package)}, {FakeAnswer(200, good)},
       FakePackageKit::Outcome::notAuthorised, true, L"", false},
      {"the installation fails", {FakeAnswer(200, package)}, {FakeAnswer(200, good)},
       FakePackageKit::Outcome::failed, true, L"Dependency libfoo is not installable Install using browser instead.",
       true},
      {"a package changed on the way", {FakeAnswer(200, flipped)}, {FakeAnswer(200, good)},
       FakePackageKit::Outcome::success, false, L"signature check failed", false},
      {"signed by another key", {FakeAnswer(200, package)}, {FakeAnswer(200, other.Sign(package))},
       FakePackageKit::Outcome::success, false, L"signature check failed", false},
      {"a truncated signature", {FakeAnswer(200, package)}, {FakeAnswer(200, good.substr(0, 40))},
       FakePackageKit::Outcome::success, false, L"signature check failed", false},
      {"no signature", {FakeAnswer(200, package)}, {FakeAnswer(404)}, FakePackageKit::Outcome::success, false,
       L"signature check failed", false},
      {"no package", {FakeAnswer(404)}, {FakeAnswer(200, good)}, FakePackageKit::Outcome::success, false,
       L"Received an http error message: 404", false},
      {"a package larger than allowed", {FakeAnswer(200, std::string(2 << 20, 'z'))}, {FakeAnswer(200, good)},
       FakePackageKit::Outcome::success, false, L"The package is larger than 1048576 bytes", false},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A path of its own for each case keeps the scripted answers of one from being served to
    // another.
    const std::string path = "/v" + std::to_string(++run) + "/pkg.deb";
    server.Script("GET", path, c.packageAnswers[0]);
    // The signature is looked for at the address of the package with ".sig" added, as
    // OnPackageDone asks for it.
    server.Script("GET", path + ".sig", c.signatureAnswers[0]);
    Make(server.Url(path), key.PublicPem());
    packageKit.outcome = c.outcome;
    packageKit.installed.clear();
    packageKit.contents.clear();
    notices.clear();
    browser.clear();
    Update("", "9.9");
    ASSERT_TRUE(upgrade->IsPrompting());
    upgrade->StartUpgrade();
    // The progress notice is given inside StartUpgrade, so it is there before the loop has run.
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0].title, L"Download of new software version in progress...");
    const fs::path folder = temp.Path() / "cache" / "upgrade";
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mode is the one Download sets on the folder, whatever the umask of the test run.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Has to be read before the loop runs: once the run ends, RemovePackage deletes the file and
    // clears the path.
    const fs::path file = upgrade->GetPackagePath();
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(file.parent_path(), folder);
    // Success and cancelling give no notice, so the wait also ends when the file was handed over
    // and the installation is no longer running. Both halves are needed: before Install starts
    // IsInstalling is false too, and during it `installed` is already filled.
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return Failed() || (!packageKit.installed.empty() && !upgrade->IsInstalling()); }, 20s))
        << requested.size() << " requests, " << notices.size() << " notices, installed " << packageKit.installed.size()
        << ", installing " << upgrade->IsInstalling();
    EXPECT_EQ(!packageKit.installed.empty(), c.installed);
    if (c.installed) {
      ASSERT_EQ(packageKit.contents.size(), 1u);
      // Compares the bytes PackageKit could read at the path with the package the server sent.
      EXPECT_EQ(packageKit.contents[0], package) << "the file checked is the file installed";
    }
    std::wstring failure;
    for (const Notice& notice : notices) {
      if (notice.failure) failure = notice.details;
    }
    EXPECT_EQ(failure, c.failure);
    // Only the failed installation opens the browser; a refused or broken download stops at its
    // notice.
    EXPECT_EQ(browser.size(), c.browserOpened ? 1u : 0u);
    // The cases share one folder, so a file left by an earlier case would show up here too.
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return FilesIn(folder) == 0; }, 5s)) << "no package left behind";
  }
}

// A package signed by the right key is installed only when it is this
// program at the version the prompt announced, fetched over https: a
// signed older package (a downgrade), another of the key's packages, one
// without a signature or one from a plain http address is not.
TEST_F(Upgrade, OnlyThisProgramAtTheAnnouncedVersionIsInstalled) {
  fs::create_directories(temp.Path() / "plain");
  testsupport::FakeServer plain(temp.Path() / "plain");
  struct Case {
    const char* name;
    std::string package;  // its bytes
    // Whether the server has a signature for the package; without one it answers 404 for the .sig
    // address.
    bool signed_;
    bool overHttps;
    bool installed;
    std::wstring failure;  // the failure notice's details, empty: none
  };
  // The document announces 9.9 in every case. With an epoch and a revision, 1:9.9-2 is still 9.9,
  // while 9.9.1 is another version although it begins with the same text. In the refusals the
  // first name and version come from the package, the second from the program and its prompt.
  const Case cases[] = {
      {"the program at the announced version", DebianPackage(temp.Path(), "vozerudiv", "9.9"), true, true, true, L""},
      {"the same with a packaging revision and an epoch", DebianPackage(temp.Path(), "vozerudiv", "1:9.9-2"), true,
       true, true, L""},
      {"another package of the key", DebianPackage(temp.Path(), "vozerudiv-tools", "9.9"), true, true, false,
       L"The package is vozerudiv-tools 9.9, not vozerudiv 9.9"},
      {"an older version", DebianPackage(temp.Path(), "vozerudiv", "5.0.1.1"), true, true, false,
       L"The package is vozerudiv 5.0.1.1, not vozerudiv 9.9"},
      {"a version that only begins with the announced one", DebianPackage(temp.Path(), "vozerudiv", "9.9.1"), true,
       true, false, L"The package is vozerudiv 9.9.1, not vozerudiv 9.9"},
      {"signed bytes that are no package", std::string(3000, 'p'), true, true, false, L""},
      {"unsigned", DebianPackage(temp.Path(), "vozerudiv", "9.9"), false, true, false, L"signature check failed"},
      {"from an http address", DebianPackage(temp.Path(), "vozerudiv", "9.9"), true, false, false,
       L"The download address is not https"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/a" + std::to_string(++run) + "/vozerudiv.deb";
    // The plain server has the package and a good signature ready as well, so the refusal rests on
    // the address alone.
    testsupport::FakeServer& from = c.overHttps ? server : plain;
    from.Script("GET", path, FakeAnswer(200, c.package));
    from.Script("GET", path + ".sig", c.signed_ ? FakeAnswer(200, key.Sign(c.package)) : FakeAnswer(404));
    Make(from.Url(path), key.PublicPem());
    packageKit.installed.clear();
    notices.clear();
    browser.clear();
    requested.clear();
    Update("", "9.9");
    upgrade->StartUpgrade();
    // For the http address the failure notice comes from StartUpgrade itself, so the wait is over
    // at its first look.
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return Failed() || (!packageKit.installed.empty() && !upgrade->IsInstalling()); }, 20s))
        << notices.size() << " notices";
    EXPECT_EQ(!packageKit.installed.empty(), c.installed);
    std::wstring failure;
    for (const Notice& notice : notices)
      if (notice.failure) failure = notice.details;
    // No failure text and no installation marks the bytes that are no package. Their signature
    // holds, so it is ReadPackageIdentity that refuses them, and only the start of its message is
    // compared.
    if (c.failure.empty() && !c.installed) {
      EXPECT_EQ(failure.rfind(L"The package cannot be read: not a package dpkg-deb can read", 0), 0u) << failure;
    } else {
      EXPECT_EQ(failure, c.failure);
    }
    if (!c.overHttps) {
      EXPECT_TRUE(requested.empty()) << "nothing is fetched over http";
    }
    // None of these refusals sends the user to the browser, not even the http address.
    EXPECT_TRUE(browser.empty());
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return FilesIn(temp.Path() / "cache" / "upgrade") == 0; }, 5s));
  }
}

// The epoch is what comes before the colon and the revision what follows the hyphen:
// 2:9.9-1ubuntu1~22.04 comes down to 9.9. What remains must equal the announced text as a whole,
// so 9.90 and 19.9 fail. An empty revision (9.9-), a second hyphen (9.9-1-2), an epoch that is
// empty or no number, and an empty announced version are refused too.
TEST(PackageIdentity, AVersionIsTheAnnouncedOneWithOnlyAnEpochOrARevisionAround) {
  const struct {
    const char* version;
    const char* announced;
    bool same;
  } rows[] = {
      {"9.9", "9.9", true},
      {"9.9-1", "9.9", true},
      {"2:9.9", "9.9", true},
      {"2:9.9-1ubuntu1~22.04", "9.9", true},
      {"5.0.1.2-1", "5.0.1.2", true},
      {"9.9.1", "9.9", false},
      {"9.90", "9.9", false},
      {"9.8", "9.9", false},
      {"19.9", "9.9", false},
      {"9.9-", "9.9", false},
      {"9.9-1-2", "9.9", false},
      {"x:9.9", "9.9", false},
      {":9.9", "9.9", false},
      {"9.9", "", false},
  };
  // Each failing row names its two versions, since the loop goes on after a mismatch.
  for (const auto& row : rows)
    EXPECT_EQ(mdl::IsAnnouncedVersion(row.version, row.announced), row.same) << row.version << " / " << row.announced;
}

// Without a key to check with (or a download address that is no web
// address) nothing is downloaded: the browser takes over.
TEST_F(Upgrade, WithoutAKeyNothingIsDownloaded) {
  // Each pair lacks one thing: the first has an https address but no key, the second a key but an
  // address that is neither http nor https.
  for (const auto& [url, pem] : std::vector<std::pair<std::string, std::string>>{
           {server.Url("/pkg.deb"), ""}, {"file:///etc/passwd", key.PublicPem()}}) {
    SCOPED_TRACE(url);
    Make(url, pem);
    browser.clear();
    requested.clear();
    Update("", "9.9");
    upgrade->StartUpgrade();
    EXPECT_TRUE(requested.empty());
    // The browser gets the address exactly as the document gave it, and gets it once.
    EXPECT_EQ(browser, std::vector<std::wstring>{brisol::Utf8ToWide(url)});
  }
}

// The signature is good in all three calls, so each refusal can only come from the one argument
// that was changed, and `why` shows which.
TEST(PackageSignature, RefusesWhatIsNoKeyOrNoSignature) {
  testsupport::TempDir temp;
  const fs::path file = temp.Path() / "p.deb";
  std::ofstream(file.string()) << "package";
  SigningKey key;
  std::string why;
  EXPECT_TRUE(mdl::IsPackageSigned(file, key.Sign("package"), key.PublicPem(), &why)) << why;
  EXPECT_FALSE(mdl::IsPackageSigned(file, key.Sign("package"), "not a key", &why));
  EXPECT_EQ(why, "no Ed25519 public key");
  // The file is missing while key and signature are in order, so an unreadable package must be
  // refused with a reason of its own.
  EXPECT_FALSE(mdl::IsPackageSigned(temp.Path() / "missing.deb", key.Sign("package"), key.PublicPem(), &why));
  EXPECT_EQ(why, "the package cannot be read");
}

}  // namespace
