/*
 * Takes an upgrade from the prompt to the installer as a chain in which each step starts the next.
 * Check shows the prompt and notes the offered version in announced_; a click enters StartUpgrade,
 * which goes on to Download or to the browser. From there the request signals drive OnPackageData,
 * OnPackageDone and OnSignatureDone, and Install and OnInstalled finish the run. The steps share
 * one temporary file through fd_ and packagePath_; DownloadFailed and OnInstalled remove it, so a
 * new way out of the chain must do so too.
 */
#include "program/upgrade/software_upgrade.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/intl.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "program/upgrade/package_identity.h"
#include "program/upgrade/package_signature.h"

namespace mdl {
namespace {

brisol::LogChannel s_upgradeChannel(L"featuremgr");

std::wstring Translated(const wchar_t* text) { return wxGetTranslation(text).ToStdWstring(); }

// The value goes in after the lookup, because the catalogue knows the text with its %1%: "Received
// an http error message: %1%" with 404 is translated first and filled second.
std::wstring With(const wchar_t* text, const std::wstring& value) {
  std::wstring translated = Translated(text);
  boost::replace_all(translated, L"%1%", value);
  return translated;
}

// Kept untranslated as catalogue keys; Translated looks them up when a notice is made, not at
// static initialisation, when no language is set yet.
const wchar_t kDownloadFailed[] = L"An error occurred when downloading a new software version";
const wchar_t kInstallFailed[] = L"An error occurred installing the new software version";

bool IsSecureAddress(const std::wstring& url) { return url.rfind(L"https://", 0) == 0; }
bool IsPlainAddress(const std::wstring& url) { return url.rfind(L"http://", 0) == 0; }

}  // namespace

SoftwareUpgrade::SoftwareUpgrade(Services services) : services_(std::move(services)) {}

// The connections go first, so that releasing a running request cannot report into an object that
// is half gone.
SoftwareUpgrade::~SoftwareUpgrade() {
  *alive_ = false;
  connections_.clear();
  download_.reset();
  signature_.reset();
  RemovePackage();
}

void SoftwareUpgrade::Check(const IRemoteSettings& current, RemoteSettingsAction* action) {
  // A prompt still on the screen no longer starts anything.
  DropPrompt();
  const std::wstring required = current.GetRequiredVersion();
  const std::wstring recommended = current.GetRecommendedVersion();
  const std::wstring& version = services_.version;
  if (!required.empty() && required != version) {
    // The sign-out is a request to the caller through `action`; a caller that passes null gets the
    // prompt alone.
    if (action) {
      action->signOut = true;
      action->reason = SignOutNoReason;
    }
    BLOG_INFO(s_upgradeChannel) << L"New required software found. Current=" << version << L", Required=" << required;
    ShowPrompt(With(L"Version %1% is now available.\nYou must install this version now\nto continue using the "
                    L"service.\n\nPlease click to start the\ninstallation.",
                    required),
               true, required);
  } else if (!recommended.empty() && recommended != version) {
    BLOG_INFO(s_upgradeChannel) << L"New recommended software found. Current=" << version
                         << L", Recommended=" << recommended;
    const auto now = services_.now();
    // The cast drops part minutes, so 1440 minutes and 59 seconds is still too soon and 1441
    // minutes prompts. lastPrompt_ is set by required prompts too, and these also hold a
    // recommendation back.
    if (!lastPrompt_ || std::chrono::duration_cast<std::chrono::minutes>(now - *lastPrompt_).count() > 1440) {
      ShowPrompt(With(L"Version %1% is now available.\nIt is recommended that you install\nthis version.\n\nPlease "
                      L"click to start the\ninstallation.",
                      recommended),
                 false, recommended);
    }
  }
}

// All state is set before the callback, so a prompt answered from inside it already finds
// prompting_ true. announced_ outlives the prompt, because the package is compared with it after
// the download.
void SoftwareUpgrade::ShowPrompt(const std::wstring& text, bool required, const std::wstring& version) {
  if (prompting_) return;
  lastPrompt_ = services_.now();
  announced_ = version;
  prompting_ = true;
  if (services_.prompt) services_.prompt(text, required);
}

void SoftwareUpgrade::DropPrompt() {
  if (!prompting_) return;
  // Cleared before calling out, so a dropPrompt that leads back to OnPromptGone ends at the test
  // above.
  prompting_ = false;
  if (services_.dropPrompt) services_.dropPrompt();
}

void SoftwareUpgrade::OnPromptGone() { DropPrompt(); }

// A click uses the prompt up: DropPrompt clears prompting_, and a second click returns at once.
void SoftwareUpgrade::StartUpgrade() {
  if (!prompting_) return;
  DropPrompt();
  const std::wstring url = services_.downloadUrl ? services_.downloadUrl() : std::wstring();
  if (url.empty()) return;
  if (IsPlainAddress(url)) {
    // Anyone on the way could hand over another (older, signed) package or
    // watch what is installed: neither the download nor the browser uses it.
    BLOG_ERROR(s_upgradeChannel) << L"The download address is not https: " << url;
    if (services_.notify) services_.notify(Translated(kDownloadFailed), L"The download address is not https", true);
    return;
  }
  // publicKey is tested before it is called, since calling an empty std::function throws.
  if (!IsSecureAddress(url) || !services_.installer || !services_.publicKey || services_.publicKey().empty()) {
    // Nothing here could check what it downloads: the user's browser and
    // package manager take over.
    BLOG_WARNING(s_upgradeChannel) << L"No checked installation possible for " << url << L": opening the browser";
    LaunchBrowser();
    return;
  }
  Download(url);
}

void SoftwareUpgrade::Download(const std::wstring& url) {
  BLOG_INFO(s_upgradeChannel) << L"Downloading installer package";
  // Whatever an earlier run left goes first, its connections ahead of its requests, so that no
  // late report reaches the new file.
  connections_.clear();
  download_.reset();
  signature_.reset();
  RemovePackage();
  url_ = url;
  boost::system::error_code error;
  boost::filesystem::create_directories(services_.folder, error);
  // mkostemps overwrites the six X in place, which is why the pattern is a writable string, and
  // the 4 tells it to keep the ".deb" at the end.
  std::string pattern = (services_.folder / "Vozerudiv-XXXXXX.deb").string();
  // The tests run in order, so fd_ is assigned only in a folder that exists and has mode 0700,
  // even if it was there before. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  if (error || ::chmod(services_.folder.c_str(), 0700) != 0 ||
      (fd_ = ::mkostemps(pattern.data(), 4, O_CLOEXEC)) < 0) {
    BLOG_ERROR(s_upgradeChannel) << L"No private file for the package in " << services_.folder.wstring();
    LaunchBrowser();
    return;
  }
  // Set only once the file exists, so RemovePackage deletes nothing this object did not create.
  packagePath_ = pattern;
  written_ = 0;
  tooLong_ = false;
  download_ = services_.makeRequest(url);
  // The handlers are connected before Get, so no report can be missed.
  connections_.push_back(download_->ConnectOnData([this](const std::vector<char>& bytes) { OnPackageData(bytes); }));
  connections_.push_back(download_->ConnectOnSuccess([this](long status) { OnPackageDone(true, status); }));
  connections_.push_back(download_->ConnectOnFailure([this](int, long status) { OnPackageDone(false, status); }));
  download_->SetTimeout(300);
  download_->Get();
  if (services_.notify) services_.notify(Translated(L"Download of new software version in progress..."), L"", false);
}

void SoftwareUpgrade::OnPackageData(const std::vector<char>& bytes) {
  if (fd_ < 0 || tooLong_) return;
  // Counted before writing, so the file never grows past the limit; a package of exactly
  // maxPackageBytes passes. Later chunks are ignored, and OnPackageDone reports the failure when
  // the request ends.
  if (written_ + bytes.size() > services_.maxPackageBytes) {
    tooLong_ = true;
    return;
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // write may take fewer bytes than offered, so the loop goes on from where it stopped.
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      tooLong_ = true;  // a full disk ends the download as a failure too
      return;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  written_ += bytes.size();
}

void SoftwareUpgrade::OnPackageDone(bool ok, long status) {
  BLOG_INFO(s_upgradeChannel) << (ok ? L"Handle HTTP Success. Response=" : L"Handle HTTP Failure. Response=") << status;
  if (fd_ >= 0) {
    // EINVAL means that the file system cannot sync this descriptor, which is no loss of data;
    // other errors fail the download.
    if (::fsync(fd_) != 0 && errno != EINVAL) ok = false;
    ::close(fd_);
    fd_ = -1;
  }
  // Tested before `ok`, because an oversized package can still arrive with a successful status.
  if (tooLong_) {
    DownloadFailed(L"The package is larger than " + std::to_wstring(services_.maxPackageBytes) + L" bytes");
    return;
  }
  if (!ok) {
    DownloadFailed(With(L"Received an http error message: %1%", std::to_wstring(status)));
    return;
  }
  // The request may not be released inside its own report.
  signature_ = services_.makeRequest(url_ + L".sig");
  connections_.push_back(signature_->ConnectOnSuccess([this](long code) { OnSignatureDone(true, code); }));
  connections_.push_back(signature_->ConnectOnFailure([this](int, long code) { OnSignatureDone(false, code); }));
  signature_->SetTimeout(60);
  signature_->Get();
}

void SoftwareUpgrade::OnSignatureDone(bool ok, long status) {
  if (!ok) {
    BLOG_WARNING(s_upgradeChannel) << L"No signature for the package: " << status;
    DownloadFailed(L"signature check failed");
    return;
  }
  std::string why;
  // The signature comes before the identity, so ReadPackageIdentity only opens a file that the key
  // has signed. The exact cause goes to the log; the notice just says that the check failed.
  if (!IsPackageSigned(packagePath_, signature_->GetResponse(), services_.publicKey(), &why)) {
    BLOG_ERROR(s_upgradeChannel) << L"The package is refused: " << brisol::Utf8ToWide(why);
    DownloadFailed(L"signature check failed");
    return;
  }
  const std::wstring notAnnounced = WhyNotTheAnnouncedPackage();
  if (!notAnnounced.empty()) {
    DownloadFailed(notAnnounced);
    return;
  }
  Install();
}

std::wstring SoftwareUpgrade::WhyNotTheAnnouncedPackage() const {
  std::string why;
  const std::optional<PackageIdentity> identity = ReadPackageIdentity(packagePath_, &why);
  if (!identity) return L"The package cannot be read: " + brisol::Utf8ToWide(why);
  const std::wstring name = brisol::Utf8ToWide(identity->name);
  const std::wstring version = brisol::Utf8ToWide(identity->version);
  BLOG_INFO(s_upgradeChannel) << L"The package is " << name << L" " << version;
  if (identity->name != services_.packageName || !IsAnnouncedVersion(identity->version, brisol::WideToUtf8(announced_)))
    return L"The package is " + name + L" " + version + L", not " + brisol::Utf8ToWide(services_.packageName) + L" " +
           announced_;
  return std::wstring();
}

void SoftwareUpgrade::Install() {
  BLOG_INFO(s_upgradeChannel) << L"Install Package";
  // Set before the call, so an installer that reports at once is not overwritten.
  installing_ = true;
  // The installer is not owned here and may report after this object has gone; the weak pointer
  // has then expired and `this` is not touched.
  const std::weak_ptr<bool> alive = alive_;
  services_.installer->Install(packagePath_, [this, alive](IPackageInstaller::Result result, const std::wstring& d) {
    if (alive.expired()) return;
    OnInstalled(result, d);
  });
}

void SoftwareUpgrade::OnInstalled(IPackageInstaller::Result result, const std::wstring& details) {
  installing_ = false;
  RemovePackage();
  // Success and cancelling both end quietly; only a failure brings a notice and the browser.
  if (result != IPackageInstaller::Result::failed) {
    if (result == IPackageInstaller::Result::cancelled) BLOG_INFO(s_upgradeChannel) << L"The installation was cancelled";
    return;
  }
  BLOG_ERROR(s_upgradeChannel) << L"CreateProcess error=" << details;
  if (services_.notify) {
    services_.notify(Translated(kInstallFailed), With(L"%1% Install using browser instead.", details), true);
  }
  LaunchBrowser();
}

// Unlike a failed installation, a failed or refused download does not open the browser.
void SoftwareUpgrade::DownloadFailed(const std::wstring& details) {
  BLOG_WARNING(s_upgradeChannel) << details;
  RemovePackage();
  if (services_.notify) services_.notify(Translated(kDownloadFailed), details, true);
}

void SoftwareUpgrade::LaunchBrowser() {
  BLOG_INFO(s_upgradeChannel) << L"Open browser";
  // Asked for again instead of using url_, which is not set yet when StartUpgrade comes here
  // directly.
  const std::wstring url = services_.downloadUrl ? services_.downloadUrl() : std::wstring();
  if (!url.empty() && services_.openBrowser) services_.openBrowser(url);
}

// May be called at any time and repeatedly: -1 and the empty path mark what is already released.
// The error_code form of remove does not throw, which the destructor relies on.
void SoftwareUpgrade::RemovePackage() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!packagePath_.empty()) {
    boost::system::error_code error;
    boost::filesystem::remove(packagePath_, error);
    packagePath_.clear();
  }
}

}  // namespace mdl
