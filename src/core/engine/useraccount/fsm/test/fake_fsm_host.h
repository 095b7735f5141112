/*
 * Gives the sign-in machine a host whose calls and answers a test can inspect and steer. The
 * host's operations, both journalling services and the hand-driven settings manager append to one
 * shared journal, so a test can check the order of calls across them, while account events go to a
 * list of their own. A fetch is split in two: the machine's GetConfig only records the request,
 * and the test later calls Deliver or Fail, which updates the stored state and then raises the
 * signal connected slots react to. The getters answer from public fields, which a test sets before
 * it drives the machine.
 */
#pragma once
// An account for the sign-in machine's tests: it journals what the machine
// asks of it, records the account events, and holds real service containers
// (with one journalling service each, nested as the account nests them) and a
// remote settings manager the test answers by hand. Timers run on a
// hand-moved clock.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/service_manager.h"
#include "engine/useraccount/fsm/user_account_fsm.h"
#include "engine/useraccount/iuser_account_fsm_host.h"
#include "engine/useraccount/user_account_fsm_events.h"
#include "support/manual_timer_source.h"

namespace fsmtest {

typedef std::vector<std::string> Journal;

// Journals "<name>.Start", "<name>.Stop", "<name>.ForceStop"; reports its stop
// at once, as a service with nothing to wind down does.
class JournalService : public mdl::IService {
 public:
  // Keeps a reference to the journal, so the journal must outlive the service.
  JournalService(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}

  void Start() override {
    journal_.push_back(name_ + ".Start");
    running_ = true;
  }
  // The flag falls before the signal is raised, so a slot that asks IsRunning gets false. The
  // slots run inside this call: the caller may be re-entered before Stop returns.
  void Stop() override {
    journal_.push_back(name_ + ".Stop");
    running_ = false;
    stopped_(*this);
  }
  // Raises no stopped signal, unlike Stop; whoever waits for one after a forced stop waits in
  // vain.
  void ForceStop() override {
    journal_.push_back(name_ + ".ForceStop");
    running_ = false;
  }
  bool IsRunning() const override { return running_; }
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }

 private:
  std::string name_;
  Journal& journal_;
  StoppedSignal stopped_;
  bool running_ = false;
};

// A remote settings manager whose fetches the test ends with Deliver or Fail.
class HandRemoteSettings : public mdl::IRemoteSettingsManager {
 public:
  struct Request {
    std::wstring url, userName, password;
    bool force;
  };

  explicit HandRemoteSettings(Journal& journal) : journal_(journal) {}

  void Start() override {}
  bool IsRunning() const override { return true; }
  // Neither journalled nor answered with a stopped signal; of the four service calls only
  // ForceStop leaves a trace.
  void Stop() override {}
  void ForceStop() override { journal_.push_back("RemoteSettings.ForceStop"); }
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }

  void GetConfig(const std::wstring& url, const std::wstring& userName, const std::wstring& password,
                 bool force) override {
    // The entry is "GetConfig forced" or plain "GetConfig". FakeFsmHost::Count compares whole
    // entries, so counting "GetConfig" leaves the forced ones out.
    journal_.push_back(std::string("GetConfig") + (force ? " forced" : ""));
    requests.push_back({url, userName, password, force});
  }
  boost::shared_ptr<mdl::IRemoteSettings> GetRemoteSettings() const override { return document; }
  std::string GetConfigurationText() const override { return std::string(); }
  bool HasFailure() const override { return failure != nullptr; }
  const mdl::RemoteSettingsFailure* GetFailure() const override { return failure.get(); }
  SettingsChangedSignal::Connection ConnectSettingsChanged(const SettingsChangedSignal::Slot& slot) override {
    return settingsChanged_.Connect(slot);
  }
  StateChangedSignal::Connection ConnectStateChanged(const StateChangedSignal::Slot& slot) override {
    return stateChanged_.Connect(slot);
  }
  SignOutSignal::Connection ConnectSignOut(const SignOutSignal::Slot& slot) override { return signOut_.Connect(slot); }

  // A document was applied.
  void Deliver() {
    // Cleared before the signal, so that slots asking HasFailure during it see the fetch as good.
    failure.reset();
    mdl::RemoteSettingsAction action;
    // The same document goes in both places, so a slot comparing the two finds no difference
    // between them.
    settingsChanged_(*document, *document, &action);
  }
  // A fetch failed with this record (none: a failure with no record).
  void Fail(std::unique_ptr<mdl::RemoteSettingsFailure> record) {
    // Stored before the signal, because slots can only learn the reason through GetFailure. With a
    // null record the signal is still raised, but HasFailure answers false.
    failure = std::move(record);
    stateChanged_();
  }
  // Builds the record from its parts: Fail(403) gives status 403, no headers and a parse error
  // left unset, which is distinct from false.
  void Fail(long status, std::list<std::wstring> headers = {}, std::optional<bool> parseError = std::nullopt) {
    auto record = std::make_unique<mdl::RemoteSettingsFailure>();
    record->responseCode = status;
    record->headers = std::move(headers);
    record->parseError = parseError;
    Fail(std::move(record));
  }
  void AskSignOut(mdl::SignOutReason reason) { signOut_(reason); }
  // A document whose password date has passed.
  void UsePasswordExpiredDocument() {
    // Swaps the pointer instead of changing the document in place: holders of the earlier one keep
    // it. No signal is raised; that takes a Deliver afterwards.
    document = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><password-expire-date>2001-01-01T00:00:00Z</password-expire-date></user-info>");
  }

  // Grows with each GetConfig; the host's Clear empties the journal and the events but not this
  // list.
  std::vector<Request> requests;
  boost::shared_ptr<mdl::RemoteSettings> document = boost::make_shared<mdl::RemoteSettings>();
  // Owned here; a pointer got from GetFailure dies with the next Deliver or Fail.
  std::unique_ptr<mdl::RemoteSettingsFailure> failure;

 private:
  Journal& journal_;
  StoppedSignal stopped_;
  SettingsChangedSignal settingsChanged_;
  StateChangedSignal stateChanged_;
  SignOutSignal signOut_;
};

struct FiredEvent {
  int kind;
  boost::shared_ptr<mdl::UserAccountEventInfo> info;
};

class FakeFsmHost : public mdl::IUserAccountFsmHost {
 public:
  FakeFsmHost() : remoteSettings(journal), mainService("main", journal), childService("child", journal) {
    // As in the account: the child container is one of the main one's services.
    mainServices.AddService(mainService);
    mainServices.AddService(childServices);
    childServices.AddService(childService);
    settings[L"/server/address"] = L"https://config.test";
    settings[L"/server/user-name"] = L"alice";
    settings[L"/server/user-pwd"] = L"secret";
  }

  // Account event kinds in order.
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const FiredEvent& event : events) kinds.push_back(event.kind);
    return kinds;
  }
  // Needs at least one event: on an empty list back() is undefined.
  const FiredEvent& Last() const { return events.back(); }
  // Matches whole entries, arguments included: "SignOut" does not count an entry such as "SignOut
  // 3".
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& entry : journal) n += entry == call ? 1 : 0;
    return n;
  }
  void Clear() {
    journal.clear();
    events.clear();
  }

  void FireEvent(const mdl::UserAccountEventPtr& event) override {
    // Recorded before the callback runs, so onEvent can already read the event through Last.
    events.push_back({event->kind, event->info});
    if (onEvent) onEvent(event->kind);
  }
  void ScheduleOnStopped() override { Note("ScheduleOnStopped"); }
  void Configure() override { Note("Configure"); }
  void DisconnectSettingsChanged() override { Note("DisconnectSettingsChanged"); }
  void SignOut(const mdl::SignOutReason& reason) override {
    Note("SignOut " + std::to_string(reason));
    // Feeds the request straight back into the machine, nested in whatever step made the call.
    // Without a machine set, the request is only journalled.
    if (fsm != nullptr) fsm->ProcessEvent(mdl::EvSignOut(reason));
  }
  std::wstring GetConfigurationAddress() const override {
    return configurationAddress.empty() ? Setting(L"/server/address") + L"/vozerudiv/userinfo.xml" : configurationAddress;
  }
  std::wstring GetUserName() const override { return Setting(L"/server/user-name"); }
  std::wstring GetPassword() const override { return Setting(L"/server/user-pwd"); }
  bool IsConfigurationRefreshRequested() const override { return refreshRequested; }
  void SetConfigurationRefreshRequested(bool requested) override { refreshRequested = requested; }
  bool IsConfigurationRefreshUsed() const override { return refreshUsed; }
  void SetConfigurationRefreshUsed(bool used) override { refreshUsed = used; }
  std::wstring ReadSetting(const std::wstring& key) const override { return Setting(key); }
  bool HasDeviceActivation() const override { return deviceActivation; }
  void StartRegistration() override {
    // Noted first: when failOnce names this operation, the exception leaves before the real
    // registration is touched. The stop and remove operations keep the same order.
    Note("StartRegistration");
    if (registration.start) registration.start();
  }
  void StopRegistration() override {
    Note("StopRegistration");
    if (registration.stop) registration.stop();
  }
  void RemoveRegistration() override {
    Note("RemoveRegistration");
    if (registration.remove) registration.remove();
  }
  mdl::IRemoteSettingsManager& GetRemoteSettingsManager() override {
    // Calls to a real manager bypass the journal and the request list, which then stay without
    // fetch entries.
    return realRemoteSettings != nullptr ? *realRemoteSettings : remoteSettings;
  }
  Network::IServiceManager& GetMainServiceManager() override { return mainServices; }
  Network::IServiceManager& GetChildServiceManager() override { return childServices; }
  void HangUpAllCalls() override { Note("HangUpAllCalls"); }
  void TerminateCtiCalls() override { Note("TerminateCtiCalls"); }
  void KeepCallsThroughNetworkLoss() override { Note("KeepCallsThroughNetworkLoss"); }
  void ResumeCallsAfterNetworkLoss() override { Note("ResumeCallsAfterNetworkLoss"); }
  void EndCallsKeptThroughNetworkLoss() override { Note("EndCallsKeptThroughNetworkLoss"); }
  void HoldCallEndsUntilRegistered() override { Note("HoldCallEndsUntilRegistered"); }
  void LetCallEndsGo() override { Note("LetCallEndsGo"); }
  void SubscribeApplicationConfiguration() override { Note("SubscribeApplicationConfiguration"); }
  void EndApplicationConfiguration() override { Note("EndApplicationConfiguration"); }
  std::int32_t GetFlowKey() const override { return flowKey; }
  void TerminateAndClearFlow() override { Note("TerminateAndClearFlow"); }
  void CloseConnections() override { Note("CloseConnections"); }
  void InitDnsResolver() override { Note("InitDnsResolver"); }
  void ResetHttpTransport() override { Note("ResetHttpTransport"); }
  mdl::network::ConnectionState GetNetworkState() const override { return network; }
  void RestartNetworkCheck() override { Note("RestartNetworkCheck"); }
  void SetNetworkCheckAddress(const std::wstring& address) override {
    Note("SetNetworkCheckAddress " + brisol::WideToUtf8(address));
  }
  mdl::ITimerSource& GetTimerSource() override { return timers; }

  Journal journal;
  std::vector<FiredEvent> events;
  std::map<std::wstring, std::wstring> settings;
  bool deviceActivation = false;
  // Instead of the one made of "/server/address".
  std::wstring configurationAddress;
  mdl::network::ConnectionState network = mdl::network::Connected;
  std::int32_t flowKey = 7;
  bool refreshRequested = false;
  bool refreshUsed = false;
  // Throws from the host operation of this name, once.
  std::string failOnce;
  // May stay empty; it runs synchronously inside FireEvent.
  std::function<void(int)> onEvent;
  // A real registration manager behind the registration operations.
  struct {
    // Each may be left empty on its own; the operation is then only journalled.
    std::function<void()> start, stop, remove;
  } registration;
  // Not owned: the test sets it, and must reset it if the machine goes before the host does.
  mdl::UserAccountFsm* fsm = nullptr;
  testsupport::ManualTimerSource timers;
  HandRemoteSettings remoteSettings;
  // When set, the machine talks to this one instead.
  mdl::IRemoteSettingsManager* realRemoteSettings = nullptr;
  JournalService mainService;
  JournalService childService;
  // The child first: the main container holds it until it goes.
  Network::ServiceManager childServices;
  Network::ServiceManager mainServices;

 private:
  std::wstring Setting(const std::wstring& key) const {
    const auto it = settings.find(key);
    // An unknown key reads as empty text, so a missing setting and a blank one look the same to
    // the machine.
    return it == settings.end() ? std::wstring() : it->second;
  }
  void Note(const std::string& call) {
    // Journalled before the possible throw, so a failed call still shows up and counts.
    journal.push_back(call);
    // A prefix match, so "SetNetworkCheckAddress" also catches the entry with its address behind
    // it. The emptiness check is needed because an empty prefix would match every call.
    if (!failOnce.empty() && call.rfind(failOnce, 0) == 0) {
      // Disarmed before throwing, so a second attempt at the same operation succeeds.
      failOnce.clear();
      throw std::runtime_error("host operation failed: " + call);
    }
  }
};

}  // namespace fsmtest
