#pragma once
// What the collaboration tests share: a collaboration access the test
// answers by hand, a page that records what it was asked to load and run,
// the services over a real configuration document and local settings.

#include <string>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>

#include "engine/moxtra/imoxtra.h"
#include "engine/remote_settings/remote_settings.h"
#include "platform/linux/user_key_security.h"
#include "settings/settings_manager.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "web/collaboration/collab_services.h"
#include "web/collaboration/widget_page.h"

namespace collabtest {

// The access as the program's shares it: every completion reaches every
// slot, whoever asked; the test says when one comes and what it holds.
class HandAnsweredAccess : public mdl::moxtra::IMoxtra, public boost::enable_shared_from_this<HandAnsweredAccess> {
 public:
  boost::signals2::connection ConnectResult(const ResultSignal::slot_type& slot) override {
    return signal_.connect(slot, boost::signals2::at_front);
  }
  bool IsFetching() override { return fetching; }
  void FetchAccessToken() override {
    ++fetches;
    fetching = true;
  }
  bool HasAccessToken() override { return last.hasToken; }
  AccessToken GetAccessToken() override { return last.token; }
  bool HasCredentials() override { return last.hasCredentials; }
  Credentials GetCredentials() override { return last.credentials; }
  void SetRudoveEnabled(bool) override {}

  void Answer(const Result& result) {
    fetching = false;
    last = result;
    signal_(shared_from_this(), result);
  }

  int fetches = 0;
  bool fetching = false;
  Result last;

 private:
  ResultSignal signal_;
};

inline mdl::moxtra::IMoxtra::Result Good(long lifetime = 3600, const std::wstring& token = L"T0k&n") {
  mdl::moxtra::IMoxtra::Result result;
  result.hasCredentials = true;
  result.hasToken = true;
  result.credentials.clientId = L"C";
  result.credentials.clientSecret = L"S3CRET";
  result.credentials.orgId = L"O";
  result.credentials.mode = L"M";
  result.credentials.apiUrl = L"A";
  result.credentials.scriptUrl = L"J";
  result.credentials.appUrl = L"P";
  result.credentials.linkedOrganisations = {{L"partner.example", L"org-77"}};
  result.token.accessToken = token;
  result.token.lifetime = lifetime;
  return result;
}

inline mdl::moxtra::IMoxtra::Result Bad() {
  mdl::moxtra::IMoxtra::Result result;
  result.responseCode = 401;
  return result;
}

struct RecordingPage : gui::IWidgetPage {
  void LoadUrl(const std::wstring& url) override { loaded.push_back(url); }
  void RunScript(const std::wstring& script) override { scripts.push_back(script); }
  std::wstring Last() const { return loaded.empty() ? std::wstring() : loaded.back(); }
  std::vector<std::wstring> loaded;
  std::vector<std::wstring> scripts;
};

// A configuration document for the user 1001 at example.org; `user` and
// `configuration` go into those sections.
inline std::string Document(const std::string& user = "", const std::string& configuration = "") {
  return "<user-info><user-settings><user-id>1001</user-id><locale><country>GB</country><language>en</language>"
         "</locale>" + user + "</user-settings><sip-server-settings><domain>example.org</domain>"
         "</sip-server-settings><configuration-settings><set-presence-url>https://pbx.example.org:8443/presence"
         "</set-presence-url>" + configuration + "</configuration-settings></user-info>";
}

inline std::string Features(const std::vector<std::string>& names) {
  std::string text = "<features>";
  for (const std::string& name : names) text += "<feature><name>" + name + "</name><enabled>true</enabled></feature>";
  return text + "</features>";
}

// What every collaboration test gives the components: a real settings file,
// a configuration document (`remote`), the hand-answered access, the test's
// clock and the ticket "K".
struct CollabParts {
  CollabParts() {
    services.moxtra = [this] { return access; };
    services.remoteSettings = [this] { return remote.get(); };
    services.settings = &settings;
    services.callsTicket = [] { return std::wstring(L"K"); };
    services.timers = &clock;
  }

  testsupport::TempDir dir;
  mdl::SettingsManager settings{mdl::SettingsLocation{dir.Path() / "config.dat", dir.Path() / "data"},
                                boost::make_shared<mdl::UserKeySecurity>(dir.Path() / "protection.key")};
  std::unique_ptr<mdl::RemoteSettings> remote;
  boost::shared_ptr<HandAnsweredAccess> access = boost::make_shared<HandAnsweredAccess>();
  testsupport::ManualTimerSource clock;
  gui::CollabServices services;
};

}  // namespace collabtest
