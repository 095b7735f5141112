#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/noncopyable.hpp>

#include "engine/http/ihttp_request.h"
#include "program/upgrade/ipackage_installer.h"

namespace mdl {

class IRemoteSettings;
struct RemoteSettingsAction;

// After each configuration document: compares the required and the
// recommended version with the program's own and asks the user to upgrade
// (a required version also signs the account out after the update). When
// the user agrees, the package at the document's https download address
// and its signature (the address with ".sig") are downloaded into a
// private folder; only a package signed by the key of the setting that is
// this program at the version the prompt announced is handed to the
// installer. Failures become notices; an installation that fails, or a
// package that cannot be checked, sends the user to the address in the
// browser instead. GUI thread.
class SoftwareUpgrade : private boost::noncopyable {
 public:
  struct Services {
    // The program's own version, compared as a whole text.
    std::wstring version;
    // The prompt, with what a click must call; `required` a version the
    // service insists on.
    std::function<void(const std::wstring& text, bool required)> prompt;
    // The prompt has gone (answered, or a new document came first).
    std::function<void()> dropPrompt;
    // A GET request of the account for the address.
    std::function<std::unique_ptr<IHttpRequest>(const std::wstring& url)> makeRequest;
    // The download address of the document in force.
    std::function<std::wstring()> downloadUrl;
    // The PEM public key (Ed25519) that signs the packages; empty: none, and
    // nothing downloaded is ever installed.
    std::function<std::string()> publicKey;
    std::function<void(const std::wstring& url)> openBrowser;
    // A notice for the user: its title and, when not empty, the details
    // behind "more...". `failure` marks the failure notices.
    std::function<void(const std::wstring& title, const std::wstring& details, bool failure)> notify;
    IPackageInstaller* installer = nullptr;
    // The name this program's packages carry (their "Package" field).
    std::string packageName = "vozerudiv";
    // Where packages wait for their check (made 0700).
    boost::filesystem::path folder;
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    // A longer package fails its download.
    std::uint64_t maxPackageBytes = 500ull * 1024 * 1024;
  };

  explicit SoftwareUpgrade(Services services);
  ~SoftwareUpgrade();

  // The check of a new configuration document.
  void Check(const IRemoteSettings& current, RemoteSettingsAction* action);
  // A server setting changed: the next recommended version prompts at once.
  void OnServerSettingsChanged() { lastPrompt_.reset(); }
  // The user's answer to the prompt (the prompt's click); nothing without
  // a prompt showing.
  void StartUpgrade();
  // The prompt went unanswered: the user closed it, or it timed out.
  void OnPromptGone();
  bool IsPrompting() const { return prompting_; }
  bool IsInstalling() const { return installing_; }
  // The package being downloaded, for tests; empty when none.
  boost::filesystem::path GetPackagePath() const { return packagePath_; }

 private:
  void ShowPrompt(const std::wstring& text, bool required, const std::wstring& version);
  void DropPrompt();
  void Download(const std::wstring& url);
  void OnPackageData(const std::vector<char>& bytes);
  void OnPackageDone(bool ok, long status);
  void OnSignatureDone(bool ok, long status);
  // Empty when the package is the program at the announced version, else
  // why not.
  std::wstring WhyNotTheAnnouncedPackage() const;
  void Install();
  void OnInstalled(IPackageInstaller::Result result, const std::wstring& details);
  void DownloadFailed(const std::wstring& details);
  void LaunchBrowser();
  void RemovePackage();

  Services services_;
  bool prompting_ = false;
  std::optional<std::chrono::system_clock::time_point> lastPrompt_;
  std::wstring url_;
  // The version the prompt offered: the one a package must carry.
  std::wstring announced_;
  std::unique_ptr<IHttpRequest> download_;
  std::unique_ptr<IHttpRequest> signature_;
  // Held while their requests live: a dropped connection hears nothing.
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
  bool tooLong_ = false;
  bool installing_ = false;
  boost::filesystem::path packagePath_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mdl
