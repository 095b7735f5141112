// The my-calls manager over doubles of the dialog list and the HTTP calls:
// pairing a dialog with the call it belongs to, calls made for dialogs this
// client may control, their removal, and the restart on a new list address.

#include "engine/mycalls/my_calls_manager.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../http/test/fake_account.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/name_addr.h"
#include "support/doubles/my_calls_doubles.h"
#include "support/doubles/server_service_doubles.h"
#include "support/glib_loop.h"

namespace my_calls_test {

using namespace std::chrono_literals;
using doubles::RemoteCallDouble;

// Looks integers up in the string values a test has set, so a switch is given as text: L"1" comes
// back as 1, and a key nobody set yields the caller's default.
struct Settings : httptest::FakeSettings {
  int GetInt(const std::wstring& key, int defaultValue) const override {
    const auto found = values.find(key);
    // std::stoi throws on text that does not start with a number, so values stored for integer
    // keys must be numeric.
    return found == values.end() ? defaultValue : std::stoi(found->second);
  }
};

// Builds the user's settings from XML. An empty `callList` leaves the call-list-uri element out
// altogether instead of writing an empty one. The text goes in unescaped, so it must hold no XML
// markup characters.
boost::shared_ptr<mdl::IRemoteSettings> Configuration(const std::string& callList) {
  return boost::make_shared<mdl::RemoteSettings>(
      R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id></user-settings>)"
      R"(<sip-server-settings><domain>example.org</domain></sip-server-settings><configuration-settings>)" +
      (callList.empty() ? std::string() : "<call-list-uri>" + callList + "</call-list-uri>") +
      "</configuration-settings></user-info>");
}

// The account's remote settings manager: only its change signal counts.
struct RemoteSettingsDouble : mdl::IRemoteSettingsManager {
  void Start() override {}
  bool IsRunning() const override { return true; }
  void Stop() override {}
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped.Connect(slot); }
  void GetConfig(const std::wstring&, const std::wstring&, const std::wstring&, bool) override {}
  boost::shared_ptr<mdl::IRemoteSettings> GetRemoteSettings() const override { return current; }
  std::string GetConfigurationText() const override { return {}; }
  bool HasFailure() const override { return false; }
  const mdl::RemoteSettingsFailure* GetFailure() const override { return nullptr; }
  SettingsChangedSignal::Connection ConnectSettingsChanged(const SettingsChangedSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  StateChangedSignal::Connection ConnectStateChanged(const StateChangedSignal::Slot& slot) override {
    return state.Connect(slot);
  }
  SignOutSignal::Connection ConnectSignOut(const SignOutSignal::Slot& slot) override { return signOut.Connect(slot); }

  boost::shared_ptr<mdl::IRemoteSettings> current;
  StoppedSignal stopped;
  // A test raises this by hand with the old and the new settings; its slot count shows how many
  // listeners are watching.
  SettingsChangedSignal changed;
  StateChangedSignal state;
  SignOutSignal signOut;
};

// Hands out pointers to its own two members, so a test can raise the settings signal and run the
// services the manager sees. The pointers hold only while the account lives.
struct Account : httptest::FakeAccount {
  Account(mdl::IEngine& engine, mdl::ISettingsManager& settings) : httptest::FakeAccount(engine, settings) {}
  mdl::IRemoteSettingsManager* GetRemoteSettingsManager() override { return &remote; }
  Network::IServiceManager* GetServiceManager() override { return &services; }
  RemoteSettingsDouble remote;
  Network::ServiceManager services;
};

// Party("bob") is the SIP identity of bob in example.org, the domain that Configuration and the
// user's own address use too.
mdl::RemoteId Party(const std::string& user) {
  return mdl::RemoteId(resip::NameAddr(resip::Data("<sip:" + user + "@example.org>")), false);
}

// One manager with all its doubles. The settings and the account are filled in before the manager
// is built, and the signals are connected last. The handlers capture `this`, so a rig must stay
// where it was constructed.
struct Rig {
  explicit Rig(bool callControl = true, const std::string& callList = "") {
    // Without call control the key is left out rather than set to 0, so the reader's default
    // applies.
    if (callControl) settings.values[L"/general/enable-call-control"] = L"1";
    account.remoteSettings = Configuration(callList);
    account.addressOfRecord = resip::NameAddr(resip::Data("<sip:ann@example.org>"));
    manager = std::make_unique<mdl::MyCallsManager>(mdl::MyCallsManagerParts{account, dialogs, http, &control});
    // `seen` keeps both signals in the order they came. A removal also carries the call's id, as
    // in "removed d1", while a creation is recorded without one.
    created = manager->ConnectOnHttpCallCreated([this](mdl::IHttpCallChannel::Ptr) { seen.push_back("created"); });
    removed = manager->ConnectOnHttpCallRemoved([this](mdl::IHttpCallChannel::Ptr c) {
      seen.push_back("removed " + brisol::WideToUtf8(c->GetCallId()));
    });
  }
  // A dialog of the user's on a device that can be controlled.
  boost::shared_ptr<RemoteCallDouble> Dialog(const std::wstring& id, const std::string& from = "ann",
                                             const std::string& to = "bob") {
    // The defaults describe ann calling bob from her desk phone in a confirmed dialog, which is
    // enough for the manager to make a call of it. Nothing is reported yet; a test can still
    // change fields before it passes the dialog to `dialogs`.
    auto call = boost::make_shared<RemoteCallDouble>(id);
    call->from = Party(from);
    call->to = Party(to);
    call->fromAnswerPlace = L"DESKPHONE";
    call->toAnswerPlace = L"external";
    call->state = mdl::IRemoteCallChannel::Confirmed;
    return call;
  }

  // The order of these members matters. The account takes references to the engine and the
  // settings, and the manager gets references to the account and the doubles, so each is declared
  // after what it refers to and destroyed before it.
  Settings settings;
  httptest::FakeEngine engine{nullptr};
  Account account{engine, settings};
  doubles::RemoteCallManagerDouble dialogs;
  doubles::HttpCallFactoryDouble http;
  doubles::CallControlDouble control;
  std::unique_ptr<mdl::MyCallsManager> manager;
  std::vector<std::string> seen;
  mdl::MyCallsManager::HttpCallSignal::Connection created;
  mdl::MyCallsManager::HttpCallSignal::Connection removed;
};

// Without call control the dialogs make no calls, and their ends remove
// none.
TEST(MyCalls, WithoutCallControlMakesNoCalls) {
  // An absent setting and an explicit 0 must behave alike.
  for (const std::optional<std::wstring>& setting :
       {std::optional<std::wstring>(), std::optional<std::wstring>(L"0")}) {
    Rig rig(false);
    if (setting) rig.settings.values[L"/general/enable-call-control"] = *setting;
    // A call placed directly is made even without call control. It accounts for the count of 1 and
    // for the single "created" below; the dialog adds nothing and is not paired with it.
    auto placed = rig.manager->CreateHttpChannel(L"bob@example.org", nullptr, L"dev", L"DESKPHONE");
    auto dialog = rig.Dialog(L"d1");
    rig.dialogs.Report(dialog);
    EXPECT_EQ(rig.manager->GetHttpCallCount(), 1u);
    EXPECT_FALSE(placed->GetRemoteCallChannel());
    rig.dialogs.End(dialog);
    EXPECT_EQ(rig.manager->GetHttpCallCount(), 1u);
    EXPECT_EQ(rig.seen, std::vector<std::string>{"created"});
  }
}

// One row of the table below. A party or state left as nullopt is never assigned to the dialog
// double, so the manager meets it unset.
struct Dialog {
  const char* name;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::wstring fromPlace;
  std::wstring toPlace;
  std::optional<unsigned> state;
  // What the manager made of it ("" for nothing).
  std::string made;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the row would
// be shown as raw bytes. It has to stay in the namespace of `Dialog` to be found.
std::ostream& operator<<(std::ostream& out, const Dialog& d) { return out << d.name; }

class MyCallsDialog : public ::testing::TestWithParam<Dialog> {};

TEST_P(MyCallsDialog, BecomesACallWithThePeerAsItsParty) {
  const Dialog& row = GetParam();
  Rig rig;
  // Built by hand instead of with the rig's helper, which would fill in the parties and the state
  // that some rows need missing.
  auto dialog = boost::make_shared<RemoteCallDouble>(L"d1");
  if (row.from) dialog->from = Party(*row.from);
  if (row.to) dialog->to = Party(*row.to);
  dialog->fromAnswerPlace = row.fromPlace;
  dialog->toAnswerPlace = row.toPlace;
  dialog->state = row.state;
  // No call was placed here, so this id matches nothing. The call made afterwards is named after
  // the dialog's own id, d1, not after cti-1.
  dialog->localParams = {{L"brisol-cti-initial-callid", L"cti-1"}};
  rig.dialogs.Report(dialog);
  // For a refused dialog both the list and the signals are checked, so a call that was announced
  // but not kept would show as well.
  if (row.made.empty()) {
    EXPECT_EQ(rig.manager->GetHttpCallCount(), 0u);
    EXPECT_TRUE(rig.seen.empty());
    return;
  }
  ASSERT_EQ(rig.http.made.size(), 1u);
  // The text recorded by the factory double names the peer and the dialog. For UserIsCalled, where
  // bob calls ann, the peer is the caller, bob.
  EXPECT_EQ(rig.http.made[0]->made, row.made);
  EXPECT_EQ(rig.http.made[0]->GetRemoteCallChannel(), dialog);
  EXPECT_EQ(rig.manager->GetHttpCalls(), std::vector<mdl::IHttpCallChannel::Ptr>{rig.http.made[0]});
  EXPECT_EQ(rig.seen, std::vector<std::string>{"created"});
}

// A dialog needs the user as a party and a usable device. NotTheUsers has DESKPHONE on both sides
// and still makes no call, since ann is in neither role. A missing state is accepted, state 4 is
// not. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    MyCalls, MyCallsDialog,
    ::testing::Values(
        Dialog{"UserCalls", "ann", "bob", L"DESKPHONE", L"", 3u, "remote bob@example.org d1"},
        Dialog{"UserIsCalled", "bob", "ann", L"", L"mobile", 1u, "remote bob@example.org d1"},
        Dialog{"WithoutState", "ann", "bob", L"soft", L"", std::nullopt, "remote bob@example.org d1"},
        Dialog{"NotTheUsers", "bob", "carol", L"DESKPHONE", L"DESKPHONE", 3u, ""},
        Dialog{"NoIdentities", std::nullopt, std::nullopt, L"DESKPHONE", L"DESKPHONE", 3u, ""},
        Dialog{"NoControllableDevice", "ann", "bob", L"desk", L"Mobile", 3u, ""},
        Dialog{"AlreadyEnded", "ann", "bob", L"DESKPHONE", L"", 4u, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A placed call is paired with its dialog once its request gave it an id;
// before, a dialog without that id is not taken for it. A second dialog for
// the same id finds the call taken and gets a call of its own.
TEST(MyCalls, PairsADialogWithThePlacedCallItBelongsTo) {
  Rig rig;
  rig.manager->CreateHttpChannel(resip::NameAddr(resip::Data("<sip:bob@example.org>")), L"dev", L"DESKPHONE");
  ASSERT_EQ(rig.http.made.size(), 1u);
  auto placed = rig.http.made[0];
  EXPECT_EQ(placed->made, "placed bob@example.org dev DESKPHONE ");

  // The placed call has no id from its request yet and must not take just any dialog. This one
  // gets its own call, which makes two.
  auto unrelated = rig.Dialog(L"d0");
  rig.dialogs.Report(unrelated);
  EXPECT_FALSE(placed->GetRemoteCallChannel());
  EXPECT_EQ(rig.manager->GetHttpCallCount(), 2u);

  // Set by hand here in place of a request's answer. From now on a dialog naming cti-7 as its
  // initial id belongs to the placed call, so reporting it leaves the count at 2.
  placed->httpCallId = L"cti-7";
  auto first = rig.Dialog(L"d1");
  first->localParams = {{L"brisol-cti-initial-callid", L"cti-7"}};
  rig.dialogs.Report(first);
  EXPECT_EQ(placed->GetRemoteCallChannel(), first);
  EXPECT_EQ(rig.manager->GetHttpCallCount(), 2u);

  auto second = rig.Dialog(L"d2");
  // The same initial id again. The pairing with the first dialog must hold, and the count goes
  // from 2 to 3.
  second->localParams = first->localParams;
  rig.dialogs.Report(second);
  EXPECT_EQ(placed->GetRemoteCallChannel(), first);
  EXPECT_EQ(rig.manager->GetHttpCallCount(), 3u);

  // A dialog whose own id is the call's pairs too.
  rig.manager->CreateHttpChannel(L"carol@example.org", nullptr, L"dev", L"DESKPHONE");
  // This dialog has no initial id parameter, only its own id to match. Placing the call raised the
  // count from 3 to 4; pairing adds none.
  rig.http.made.back()->httpCallId = L"d3";
  rig.dialogs.Report(rig.Dialog(L"d3"));
  EXPECT_EQ(rig.http.made.back()->GetRemoteCallChannel()->GetId(), L"d3");
  EXPECT_EQ(rig.manager->GetHttpCallCount(), 4u);
}

// A call leaves the list when its dialog ends; an end that matches no call
// removes nothing.
TEST(MyCalls, RemovesTheCallWhoseDialogEnded) {
  Rig rig;
  auto dialog = rig.Dialog(L"d1");
  rig.dialogs.Report(dialog);
  // This dialog was never reported, so its end must leave d1's call alone and raise no removal
  // signal.
  rig.dialogs.End(rig.Dialog(L"other"));
  EXPECT_EQ(rig.manager->GetHttpCallCount(), 1u);
  rig.dialogs.End(dialog);
  EXPECT_EQ(rig.manager->GetHttpCallCount(), 0u);
  EXPECT_EQ(rig.seen, (std::vector<std::string>{"created", "removed d1"}));
}

// The list address: "call-list-uri" when it parses, else the user's own
// address with the user part "myCalls".
TEST(MyCalls, SubscribesToTheCallListAddress) {
  struct Row {
    std::string callList;
    std::string address;
  };
  // The last row's address has a blank and no host, does not parse and falls back like the empty
  // one: ann's address with ann replaced by myCalls.
  for (const Row& row : {Row{"", "sip:myCalls@example.org"}, Row{"sip:calls@pbx.example.org", "sip:calls@pbx.example.org"},
                         Row{"sip:a b@", "sip:myCalls@example.org"}}) {
    Rig rig(true, row.callList);
    rig.manager->Start();
    EXPECT_EQ(rig.dialogs.starts, std::vector<std::string>{row.address}) << row.callList;
  }
}

// A new list address restarts the service: the calls are stopped and
// dropped silently, the list is subscribed anew, and the settings are
// watched once.
TEST(MyCalls, RestartsOnANewCallListAddress) {
  Rig rig(true, "sip:calls@example.org");
  // The manager runs under the account's service manager here, instead of being started directly,
  // so that stopping and starting again can go through it.
  rig.account.services.AddService(*rig.manager);
  rig.account.services.Start();
  rig.dialogs.Report(rig.Dialog(L"d1"));
  // Held separately because the restart drops the call from the manager's list, and its stop count
  // is checked afterwards.
  auto call = rig.http.made.at(0);
  const auto same = Configuration("sip:calls@example.org");
  const auto moved = Configuration("sip:moved@example.org");
  // A settings change that leaves the list address as it was must not stop the subscription.
  rig.account.remote.changed(*same, *same, nullptr);
  EXPECT_EQ(rig.dialogs.stops, 0);
  // The account has to hold the new settings before the signal is raised, since the signal is what
  // sets off the restart.
  rig.account.remoteSettings = moved;
  rig.account.remote.changed(*same, *moved, nullptr);
  // The restart need not be finished when the signal returns, so the loop runs until the second
  // subscription is recorded, for 15 seconds at most.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return rig.dialogs.starts.size() == 2; }, 15s));
  EXPECT_EQ(rig.dialogs.stops, 1);
  EXPECT_EQ(call->stops, 1);
  EXPECT_EQ(rig.manager->GetHttpCallCount(), 0u);
  EXPECT_EQ(rig.dialogs.starts.back(), "sip:moved@example.org");
  EXPECT_EQ(rig.seen, std::vector<std::string>{"created"});
  // Starting again must not connect a second time, or one later change would be handled twice.
  EXPECT_EQ(rig.account.remote.changed.NumSlots(), 1u);
  // The stop is awaited too, so that it completes while the rig's objects still exist.
  rig.account.services.Stop();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !rig.account.services.IsRunning(); }, 15s));
}

}  // namespace my_calls_test
