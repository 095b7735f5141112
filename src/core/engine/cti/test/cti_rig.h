#pragma once
// An account just real enough for CTI calls: the real CTI call control
// against the fake server (every request answered 200 unless scripted),
// the real CTI call manager, and a call-state subscription the test speaks
// for through a real call list: Report(json) is a NOTIFY's document.

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "../../http/test/fake_account.h"
#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/app_state_manager.h"
#include "engine/callcontrol/cti_call_control_manager.h"
#include "engine/cti/cti_call_manager.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/cti_calls.h"
#include "fixtures/fake_server/fake_server.h"
#include "resip/header_field_value.h"
#include "resip/name_addr.h"
#include "sip_manager/bodies/cti_call_info_contents.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace ctitest {

// The server's call list, fed by the test.
class Subscription : public mdl::ICTICallSubscription, public mdl::CTICalls {
 public:
  void Stop() override { stopped_(*this); }
  void ForceStop() override {}
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override {
    return terminated_.Connect(slot);
  }
  UpdatedSignal::Connection ConnectOnUpdated(const UpdatedSignal::Slot& slot) override { return updated_.Connect(slot); }
  void RequestRefresh(int) override {}
  void ScheduleNoNotifyCheck() override {}
  CallSignal::Connection ConnectOnCallAdded(const CallSignal::Slot& slot) override {
    return CTICalls::ConnectOnCallAdded(slot);
  }
  CallSignal::Connection ConnectOnCallUpdated(const CallSignal::Slot& slot) override {
    return CTICalls::ConnectOnCallUpdated(slot);
  }
  RemovedSignal::Connection ConnectOnCallRemoved(const RemovedSignal::Slot& slot) override {
    return CTICalls::ConnectOnCallRemoved(slot);
  }
  // A NOTIFY's document, as the usage applies it: its calls, then the news.
  void Feed(const mdl::CTICallInfoContents& document) {
    Process(document);
    updated_(&document);
  }
  void End(long code) { terminated_(code, L""); }

 private:
  StoppedSignal stopped_;
  TerminatedSignal terminated_;
  UpdatedSignal updated_;
};

class Uac : public mdl::ICTICallUac {
 public:
  std::unique_ptr<mdl::ICTICallSubscription> CreateCTICallSubscription(
      const resip::Uri&, const resip::SharedPtr<resip::UserProfile>&) override {
    auto subscription = std::make_unique<Subscription>();
    current = subscription.get();
    return subscription;
  }
  Subscription* current = nullptr;
};

class UserAgent : public mdl::IUAServices {
 public:
  mdl::SessionFactory* GetSessionFactory() override { return nullptr; }
  mdl::RegistrationHandler* GetRegistrationHandler() override { return nullptr; }
  mdl::IKeepAliveManager* GetKeepAliveManager() override { return nullptr; }
  void CloseConnections() override {}
  void Shutdown() override {}
  resip::DialogUsageManager* GetDum() override { return nullptr; }
  void InitDnsResolver() override {}
  resip::SharedPtr<resip::MasterProfile> GetMasterProfile() override { return nullptr; }
  mdl::AppConfigDataUac* GetAppConfigDataUac() override { return nullptr; }
  mdl::IAdHocConferenceUac* GetAdHocConferenceUac() override { return nullptr; }
  mdl::ICTICallUac* GetCTICallUac() override { return &uac; }
  Uac uac;
};

class Engine : public httptest::FakeEngine {
 public:
  using FakeEngine::FakeEngine;
  mdl::IUAServices* GetUserAgent() override { return &agent; }
  UserAgent agent;
};

struct Tickets : mdl::IUserTicketManager {
  std::wstring GetTicket(std::int32_t type) override {
    return type == mdl::TicketInternalCallControl ? L"ICC" : L"other";
  }
  TicketsFetchedSignal::Connection ConnectTicketsFetched(const TicketsFetchedSignal::Slot& s) override {
    return fetched.Connect(s);
  }
  bool IsFetching() const override { return false; }
  void FetchTickets() override {}
  void SetAccountInfo(const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void ForceStop() override {}
  TicketsFetchedSignal fetched;
};

class Account : public httptest::FakeAccount {
 public:
  using FakeAccount::FakeAccount;
  mdl::ICTICallManager* GetCTICallManager() override { return calls; }
  mdl::callcontrol::ICTICallControlManager* GetCTICallControlManager() override { return control; }
  mdl::IUserTicketManager* GetUserTicketManager() override { return &tickets; }
  mdl::IAppStateManager* GetAppStateManager() override { return &appState; }
  mdl::ICTICallManager* calls = nullptr;
  mdl::callcontrol::ICTICallControlManager* control = nullptr;
  Tickets tickets;
  mdl::AppStateManager appState;
};

struct Settings : httptest::FakeSettings {
  bool GetBool(const std::wstring& key, bool defaultValue) const override {
    const auto found = values.find(key);
    return found == values.end() ? defaultValue : found->second == L"1";
  }
};

// One call of a report: its id, status and the members given as JSON text
// ("," first). The user, the token and the remote party are always there.
inline std::string Call(const std::string& id, const std::string& status, const std::string& more = "") {
  return R"({"callId": ")" + id + R"(", "status": ")" + status +
         R"(", "userId": "alice@example.org", "stateToken": "t-)" + id + "-" + status +
         R"(", "inbound": true, "remoteParty": {"partyId": "carol@example.org", "displayName": "Carol",)"
         R"( "displayNumber": "200"})" + more + "}";
}
// Every action offered on the desk phone.
inline std::string Offered(const std::vector<std::string>& actions) {
  std::string out = R"(, "actions": [)";
  for (std::size_t i = 0; i < actions.size(); ++i) {
    out += (i ? ", " : "") + std::string(R"({"action": ")") + actions[i] + R"(", "deviceIds": ["desk-1"]})";
  }
  return out + "]";
}
inline const std::string kOnDesk = R"(, "deviceIds": ["desk-1"])";

class Rig {
 public:
  Rig() {
    server.Script("*", "/api/call/*", testsupport::FakeAnswer(200));
    settings.values[L"/server/address"] = brisol::Utf8ToWide(server.Url(""));
    settings.values[L"/general/enable-call-control"] = L"1";
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>alice</user-id><display-name>Alice A</display-name></user-settings>"
        "<sip-server-settings><domain>example.org</domain></sip-server-settings>"
        "<configuration-settings><device-id>own-1</device-id></configuration-settings></user-info>");
    account.addressOfRecord = resip::NameAddr(resip::Data("<sip:alice@example.org>"));
    account.control = control.get();
    account.calls = &manager;
    control->SetSelectedDevice(L"DESKPHONE");
    manager.Start();
  }
  ~Rig() { manager.TerminateAll(); }

  // A NOTIFY's document of the calls given, each a Call(...) text.
  void Report(const std::vector<std::string>& calls, bool fullState = false) {
    std::string document = std::string(R"({"version": )") + std::to_string(++version_) +
                           (fullState ? R"(, "fullState": true)" : "") + R"(, "calls": [)";
    for (std::size_t i = 0; i < calls.size(); ++i) document += (i ? ", " : "") + calls[i];
    document += "]}";
    const mdl::CTICallInfoContents body(resip::HeaderFieldValue(resip::Data(document)),
                                        mdl::CTICallInfoContents::getStaticType());
    body.GetVersion();
    engine.agent.uac.current->Feed(body);
  }
  // The call-control requests the server received, as "<action> <call>
  // k=v ...": the action and the call id of the path (after "/v1/" and the
  // domain and user), then the body's members.
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    for (const auto& r : server.Requests()) {
      std::vector<std::string> parts;
      for (std::size_t at = r.path.find("/v1/") + 4; at != std::string::npos && at <= r.path.size();) {
        const std::size_t next = r.path.find('/', at);
        parts.push_back(r.path.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? next : next + 1;
      }
      std::string line = parts[0] + " " + (parts.size() > 3 ? parts[3] : std::string());
      if (!r.body.empty()) {
        for (const auto& [key, value] : brisol::ReadJsonTree(brisol::Utf8ToWide(r.body))) {
          line += " " + brisol::WideToUtf8(key + L"=" + value.data());
        }
      }
      out.push_back(line);
    }
    return out;
  }

  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  testsupport::ManualTimerSource timers;
  Settings settings;
  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  Engine engine{http};
  Account account{engine, settings};
  boost::shared_ptr<mdl::callcontrol::CTICallControlManager> control =
      mdl::callcontrol::CTICallControlManager::Create(http, account);
  mdl::CTICallManager manager{account, timers};

 private:
  int version_ = 0;
};

}  // namespace ctitest
