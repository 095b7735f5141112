#pragma once
// The contact list manager over real presence and dialog lists whose
// SUBSCRIBE dialogs the test plays: each list's NOTIFYs are fed as the SIP
// layer hands them over, its refreshes and bodies are logged. The dialog's
// own refresh flag goes at any NOTIFY, as the SIP layer's does (a test may
// set it to hold a refresh on its way); whether a NOTIFY answers a search
// is the list's to tell, from its document: the server's answer is the
// list's full state, an entry's news a partial one. Timers on a clock moved
// by hand; the account's service tree is real.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "support/doubles/remote_settings_manager_double.h"
#include "brisolutils/notification_centre.h"
#include "engine/contact/test/contact_rig.h"
#include "engine/contactlistmanager/contact_list_manager.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/service_manager.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/dialog_list_subscription.h"
#include "engine/subscription/idialog_list_uac.h"
#include "engine/subscription/ipresence_list_uac.h"
#include "engine/subscription/presence_list_subscription.h"
#include "engine/subscription/subscription_uac.h"
#include "engine/subscription/test/list_notify.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/stack/sip_stack.h"
#include "support/manual_timer_source.h"

namespace listtest {

// One SUBSCRIBE dialog of a list: what the usage asks of it is logged.
class PlayedSubscription : public mdl::ISubscription {
 public:
  PlayedSubscription(mdl::SubscriptionUac& uac, std::vector<std::string>& log, const resip::Uri& uri)
      : uac_(uac), log_(log), uri_(uri) {}
  void Stop() override {
    log_.push_back("stop");
    stopped(*this);
  }
  void ForceStop() override { log_.push_back("force-stop"); }
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped.Connect(slot); }
  UpdatedSignal::Connection ConnectOnUpdated(const UpdatedSignal::Slot& slot) override { return updated.Connect(slot); }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override {
    return terminated.Connect(slot);
  }
  bool RequestRefresh() override {
    if (!live) return false;
    log_.push_back("refresh");
    pending = true;
    return true;
  }
  bool IsRefreshPending() const override { return pending; }
  bool IsHandleValid() const override { return live; }
  void SetContents(const resip::Contents* contents) override {
    contents_ = contents ? contents->clone() : nullptr;
    log_.push_back(contents ? "filter " + contents->getBodyData().str() : "no filter");
  }
  const resip::Contents* GetContents() const override { return contents_.get(); }
  resip::SharedPtr<resip::UserProfile> GetUserProfile() const override { return nullptr; }
  const resip::Uri& GetResourceUri() const override { return uri_; }
  mdl::SubscriptionUac& GetSubscriptionUac() const override { return uac_; }

  UpdatedSignal updated;
  TerminatedSignal terminated;
  StoppedSignal stopped;
  // A dialog with the server; its refresh awaits the NOTIFY.
  bool live = true;
  bool pending = false;

 private:
  mdl::SubscriptionUac& uac_;
  std::vector<std::string>& log_;
  resip::Uri uri_;
  std::unique_ptr<resip::Contents> contents_;
};

class PlayedPresenceList : public mdl::PresenceListSubscription {
 public:
  using PresenceListSubscription::PresenceListSubscription;
  ~PlayedPresenceList() override { *alive = false; }
  // A NOTIFY, of whatever kind: the dialog's flag goes.
  void Feed(const resip::SipMessage& notify) {
    played->pending = false;
    OnUpdated(notify.getContents());
  }
  int LastVersion() const { return GetLastVersion(); }
  void End(long code) { OnTerminated(code, L""); }

  PlayedSubscription* played = nullptr;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

class PlayedDialogList : public mdl::DialogListSubscription {
 public:
  using DialogListSubscription::DialogListSubscription;
  ~PlayedDialogList() override { *alive = false; }
  void Feed(const resip::SipMessage& notify) { OnUpdated(notify.getContents()); }
  void End(long code) { OnTerminated(code, L""); }

  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Makes the lists and remembers every one it made, by its URI.
class PlayedUacs : public mdl::IPresenceListUac, public mdl::IDialogListUac {
 public:
  PlayedUacs(mdl::SubscriptionUac& uac, std::vector<std::string>& log) : uac_(uac), log_(log) {}

  std::unique_ptr<mdl::PresenceListSubscription> CreatePresenceListSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>&) override {
    log_.push_back("subscribe presence " + resip::Data::from(resource).str());
    auto played = boost::make_shared<PlayedSubscription>(uac_, log_, resource);
    auto list = std::make_unique<PlayedPresenceList>(played, mdl::NotificationCentre::Instance());
    list->played = played.get();
    presenceLists.push_back({list.get(), list->alive});
    return list;
  }
  std::unique_ptr<mdl::DialogListSubscription> CreateDialogListSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>&) override {
    log_.push_back("subscribe dialog " + resip::Data::from(resource).str());
    auto played = boost::make_shared<PlayedSubscription>(uac_, log_, resource);
    auto list = std::make_unique<PlayedDialogList>(played, mdl::NotificationCentre::Instance());
    dialogLists.push_back({list.get(), list->alive});
    return list;
  }

  template <class List>
  struct Made {
    List* list;
    std::shared_ptr<bool> alive;
  };
  // The newest list still alive.
  PlayedPresenceList* PresenceList() const {
    return !presenceLists.empty() && *presenceLists.back().alive ? presenceLists.back().list : nullptr;
  }
  PlayedDialogList* DialogList() const {
    return !dialogLists.empty() && *dialogLists.back().alive ? dialogLists.back().list : nullptr;
  }

  std::vector<Made<PlayedPresenceList>> presenceLists;
  std::vector<Made<PlayedDialogList>> dialogLists;

 private:
  mdl::SubscriptionUac& uac_;
  std::vector<std::string>& log_;
};

class UserAgent : public mdl::IUAServices {
 public:
  explicit UserAgent(PlayedUacs& uacs) : uacs_(uacs) {}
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
  mdl::IPresenceListUac* GetPresenceListUac() override { return &uacs_; }
  mdl::IDialogListUac* GetDialogListUac() override { return &uacs_; }

 private:
  PlayedUacs& uacs_;
};

class Engine : public httptest::FakeEngine {
 public:
  explicit Engine(mdl::IUAServices& agent, const boost::shared_ptr<mdl::HttpManager>& http = nullptr)
      : httptest::FakeEngine(http), agent_(agent) {}
  mdl::IUAServices* GetUserAgent() override { return &agent_; }

 private:
  mdl::IUAServices& agent_;
};

typedef doubles::RemoteSettingsManagerDouble RemoteSettingsManager;

struct ListRig {
  // `httpManager`: for the requests of the test's own servers.
  explicit ListRig(boost::shared_ptr<mdl::HttpManager> httpManager = nullptr) : http(std::move(httpManager)) {
    account.addressOfRecord.emplace(resip::Data("\"Alice\" <sip:alice@example.org>"));
    account.Configure("example.org", "https://pbx.example.org",
                      "<contact-list-uri>sip:alice-contacts@example.org</contact-list-uri>");
    account.remoteSettingsManager = &remoteSettings;
    account.serviceManager = &tree;
    tree.AddService(manager);
  }
  ~ListRig() {
    if (tree.IsRunning()) tree.ForceStop();
  }

  PlayedPresenceList& List() { return *uacs.PresenceList(); }
  // The list's full state: each entry "user" at example.org, named.
  void Notify(int version, const std::vector<std::pair<std::string, std::string>>& entries,
              const std::string& related = "sip:alice-dialogs@example.org", bool full = true) {
    std::vector<subscriptiontest::Resource> resources;
    std::vector<subscriptiontest::Part> parts;
    for (const auto& [user, name] : entries) {
      const std::string uri = "sip:" + user + "@example.org";
      resources.push_back({uri, name, {{"i-" + user, "active", user + "@cid"}}});
      parts.push_back({"<" + user + "@cid>", "application/pidf+xml", subscriptiontest::Pidf(uri, "available")});
    }
    List().Feed(subscriptiontest::ListNotify(subscriptiontest::Rlmi(version, full, resources, related), parts));
  }
  // The server's answer to the SUBSCRIBE last sent: the list's full state,
  // the next version.
  void Answer(const std::vector<std::pair<std::string, std::string>>& entries = {}) {
    Notify(List().LastVersion() + 1, entries);
  }
  // One entry's news (its presence now `activity`), the next version: what
  // the server tells between two SUBSCRIBEs, and may have sent before it
  // read the last one.
  void News(const std::string& user, const std::string& activity) {
    const std::string uri = "sip:" + user + "@example.org";
    List().Feed(subscriptiontest::ListNotify(
        subscriptiontest::Rlmi(List().LastVersion() + 1, false, {{uri, user, {{"i-" + user, "active", user + "@cid"}}}},
                               "sip:alice-dialogs@example.org"),
        {{"<" + user + "@cid>", "application/pidf+xml", subscriptiontest::Pidf(uri, activity)}}));
  }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
  }

  testsupport::ManualTimerSource timers;
  resip::SipStack stack;
  resip::DialogUsageManager dum{stack};
  mdl::SubscriptionUac uac{L"presence", dum, timers};
  std::vector<std::string> log;
  PlayedUacs uacs{uac, log};
  UserAgent agent{uacs};
  boost::shared_ptr<mdl::HttpManager> http;
  Engine engine{agent, http};
  contacttest::Settings settings;
  contacttest::Account account{engine, settings};
  RemoteSettingsManager remoteSettings;
  Network::ServiceManager tree;
  mdl::ContactListManager manager{account, timers};
};

}  // namespace listtest
