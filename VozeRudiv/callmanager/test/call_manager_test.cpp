// Where the GUI's call manager places a dial, and what it sends with it.
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../../src/core/engine/media/test/memory_settings.h"
#include "callmanager/call_manager.h"
#include "engine/cti/test/cti_rig.h"
#include "engine/remote_settings/remote_settings.h"
#include "liveaid/live_aid_item.h"
#include "liveaid/live_aid_manager.h"
#include "resip/name_addr.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/server_service_doubles.h"
#include "support/glib_loop.h"

namespace {

// Stands in for the engine and notes what it was asked. Only the URI is encoded, so the strings
// compared in the tests carry the URI parameters but no display name or angle brackets.
struct RecordingCalls : doubles::LocalCallManagerDouble {
  mdl::ILocalCallChannel::Ptr CreateOutgoing(const resip::NameAddr& remote, bool holdOthers) override {
    std::ostringstream text;
    remote.uri().encode(text);
    targets.push_back(text.str());
    holds.push_back(holdOthers);
    // Comes after the recording, so a refused attempt still counts in `targets`.
    if (refuse) return nullptr;
    return boost::make_shared<doubles::LocalCallChannelDouble>();
  }
  // As the engine answers while another call is being set up.
  bool refuse = false;
  // Grows in step with `holds`: the same index in both belongs to the same attempt.
  std::vector<std::string> targets;
  std::vector<bool> holds;
};

// Builds the smallest configuration document the tests need. With ctiv5 false the feature is left
// out altogether rather than listed as disabled, and an empty id leaves out the device-id element.
// The id is pasted in unescaped, so pass plain ids.
std::string Configuration(bool ctiv5, const std::string& ownDeviceId) {
  std::string features = ctiv5 ? "<feature><name>ctiv5</name><enabled>true</enabled></feature>" : "";
  std::string device = ownDeviceId.empty() ? "" : "<device-id>" + ownDeviceId + "</device-id>";
  return "<user-info><user-settings><features>" + features + "</features></user-settings><configuration-settings>" +
         device + "</configuration-settings></user-info>";
}

// Member order matters: the manager keeps pointers to `calls` and `settings` and reads `remote`
// through `this`, so these are declared before it and outlive it. `connection` comes last and is
// dropped first, while the manager and `created` still exist.
struct Rig {
  RecordingCalls calls;
  mediatest::MemorySettings settings;
  boost::shared_ptr<mdl::IRemoteSettings> remote = boost::make_shared<mdl::RemoteSettings>(Configuration(false, ""));
  int created = 0;
  // The remote settings are fetched at each use, so a test may replace `remote` after
  // construction. The two empty CTI functions make GetCallControlDevice answer empty, so this
  // manager always calls from here.
  mdl::CallManager manager{{[this] { return &calls; }, &settings, [this] { return remote; }, {}, {}}};
  mdl::ICallManager::CallCreatedSignal::Connection connection = manager.ConnectCallCreated([this] { ++created; });

  // Counts across the process-wide list of shown notices, not those of this rig, which is why
  // tests compare a count before with a count after.
  std::size_t FailureNotices() const {
    std::size_t n = 0;
    for (mdl::LiveAidItem* item : mdl::LiveAidManager::Get().GetShown()) {
      n += item->GetText().find(L"Failed to setup the call") != std::wstring::npos;
    }
    return n;
  }
};

resip::NameAddr Target() { return resip::NameAddr(resip::Data(std::string("<sip:2001@pbx.example.com>"))); }

// Calls on the user's other devices are not part of the program: whatever
// the call-with choice (one an earlier version stored included), a dial
// calls from this device and never ends in a notice.
TEST(CallManager, EveryCallWithChoiceCallsFromThisDevice) {
  struct Case {
    bool ctiv5;
    std::wstring answerPlaceType;
    std::wstring chosenDevice;  // "/advanced-call-options/device-info-device-id"
    std::string ownDevice;      // the configuration's "device-id"
  };
  // With ctiv5 off, a stored "desk-1" is not looked at and the answer place type decides. With it
  // on, the type is ignored and the stored id is compared with the own one: "me" against "me" is
  // this device, "desk-1" against "me" is another. Either answer must end in the same local call.
  const std::vector<Case> cases = {
      {false, L"soft", L"", ""},      {false, L"VOZERUDIV", L"", ""},  {false, L"", L"", ""},
      {false, L"desktop", L"", ""},   {false, L"mobile", L"", ""},     {false, L"Soft", L"", ""},
      {false, L"soft", L"desk-1", "me"}, {true, L"desktop", L"", ""},  {true, L"desktop", L"", "me"},
      {true, L"soft", L"me", "me"},   {true, L"soft", L"desk-1", "me"}, {true, L"soft", L"desk-1", ""},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.remote = boost::make_shared<mdl::RemoteSettings>(Configuration(c.ctiv5, c.ownDevice));
    // An empty choice leaves the key unset, which is the state of a user who never chose a device.
    if (!c.chosenDevice.empty()) rig.settings.SetString(L"/advanced-call-options/device-info-device-id", c.chosenDevice);
    rig.manager.GetNextCallOptions().answerPlaceType = c.answerPlaceType;
    const std::string label = std::string(c.ctiv5 ? "ctiv5" : "classic") + " type " +
                              brisol::WideToUtf8(c.answerPlaceType) + " chosen " +
                              brisol::WideToUtf8(c.chosenDevice) + " own " + c.ownDevice;
    EXPECT_FALSE(rig.manager.IsCallingWithOtherDevice()) << label;
    const std::size_t noticesBefore = rig.FailureNotices();
    const auto call = rig.manager.Create(Target());
    // One entry and no parameters: the call was attempted exactly once, and neither the answer
    // place type nor the chosen device shows up in the URI.
    EXPECT_EQ(rig.calls.targets, std::vector<std::string>{"sip:2001@pbx.example.com"}) << label;
    EXPECT_NE(call, nullptr) << label;
    EXPECT_EQ(rig.created, 1) << label;
    EXPECT_EQ(rig.FailureNotices(), noticesBefore) << label;
  }
  mdl::LiveAidManager::Get().DropAdopted();
}

TEST(CallManager, TheNextCallsOptionsTravelAsUriParametersOnceAndOnlyOnce) {
  Rig rig;
  // A reference into the manager, so the checks at the end see what Create did to the options
  // themselves.
  auto& options = rig.manager.GetNextCallOptions();
  // The role holds characters that mean something in a URI. In UTF-8, Ø is the bytes C3 98, so the
  // expected value is "Sales%20%C3%98%3B%20x%3D1", with the semicolon as %3B and the equals sign
  // as %3D.
  options.callAsRole = L"Sales Ø; x=1";
  options.bypassDiversionRules = true;
  options.intrudeOngoingCall = true;
  options.transferBypassDiversion = true;
  options.transferToVoicemail = true;
  rig.manager.Create(Target());
  // Same target, with no option set again: anything extra in the second URI would be left over
  // from the first dial.
  rig.manager.Create(Target());
  ASSERT_EQ(rig.calls.targets.size(), 2u);
  const std::string& first = rig.calls.targets[0];
  EXPECT_NE(first.find(";call-with-role=Sales%20%C3%98%3B%20x%3D1"), std::string::npos) << first;
  EXPECT_NE(first.find(";diversion-bypass=true"), std::string::npos) << first;
  EXPECT_NE(first.find(";intrusion=true"), std::string::npos) << first;
  // Unescaped, the semicolon would end the role and "x=1" would be read as a parameter of its own.
  EXPECT_EQ(first.find("x=1"), std::string::npos) << "the role cannot add a parameter: " << first;
  EXPECT_EQ(rig.calls.targets[1], "sip:2001@pbx.example.com") << "the next call carries none of them";
  EXPECT_EQ(rig.calls.holds, (std::vector<bool>{true, true})) << "other calls are held";
  EXPECT_TRUE(options.callAsRole.empty());
  EXPECT_FALSE(options.bypassDiversionRules);
  EXPECT_FALSE(options.intrudeOngoingCall);
  EXPECT_TRUE(options.transferBypassDiversion) << "the transfer flags are the rows'";
  EXPECT_TRUE(options.transferToVoicemail);

  mdl::LiveAidManager::Get().DropAdopted();
}

// The engine places no call now (another is being set up): whoever asked
// (a page, another program) hears of it in the window, once.
TEST(CallManager, ACallTheEngineRefusesIsReported) {
  Rig rig;
  rig.calls.refuse = true;
  const std::size_t before = rig.FailureNotices();
  EXPECT_EQ(rig.manager.Create(Target()), nullptr);
  // The engine was really asked, so the null comes from its refusal and not from a missing
  // account.
  EXPECT_EQ(rig.calls.targets.size(), 1u);
  EXPECT_EQ(rig.FailureNotices(), before + 1);
  rig.calls.refuse = false;
  EXPECT_NE(rig.manager.Create(Target()), nullptr);
  EXPECT_EQ(rig.FailureNotices(), before + 1) << "a placed call tells nothing";
  // The notice was given away in ReportNotPlaced, so its life is not tied to the rig's.
  mdl::LiveAidManager::Get().DropAdopted();
}

TEST(CallManager, WithoutAnAccountADialIsReportedNotLost) {
  mediatest::MemorySettings settings;
  // Both getters are callable but answer null, which is the signed-out state. It differs from an
  // empty function, though Create treats the two alike.
  mdl::CallManager manager({[] { return nullptr; }, &settings, [] { return nullptr; }, {}, {}});
  int created = 0;
  auto connection = manager.ConnectCallCreated([&] { ++created; });
  const auto before = mdl::LiveAidManager::Get().GetShown().size();
  manager.GetNextCallOptions().callAsRole = L"Support";
  manager.GetNextCallOptions().bypassDiversionRules = true;
  EXPECT_EQ(manager.Create(Target()), nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_TRUE(manager.GetNextCallOptions().callAsRole.empty()) << "cleared also when nothing was placed";
  EXPECT_FALSE(manager.GetNextCallOptions().bypassDiversionRules);
  // Compares the number of all shown notices, so a second notice of any text would fail here too.
  EXPECT_EQ(mdl::LiveAidManager::Get().GetShown().size(), before + 1);
  EXPECT_TRUE(manager.GetAnswerPlaces().empty());
  mdl::LiveAidManager::Get().DropAdopted();
}

}  // namespace

namespace {

// With call control on and another of the user's devices chosen, a dial is
// placed by the server from that device (the real CTI call manager and call
// control against the fake server); a device the list no longer holds is
// no choice, and the call is made here.
TEST(CallManager, WithCallControlADialIsPlacedFromTheChosenDevice) {
  ctitest::Rig cti;
  doubles::CtiDeviceInfoDouble devices;
  devices.Add({L"own-1", L"VOZERUDIV", L"This computer", L""});
  devices.Add({L"desk-1", L"DESKPHONE", L"Desk phone", L""});
  // The selected device is this computer, while the settings name another: the stored id is what
  // decides.
  devices.selected = *devices.list[0];
  Rig rig;
  // A manager of its own, since the rig's has no CTI services. It shares the rig's local calls and
  // settings, so a call that wrongly stays here would show up in rig.calls; rig.created does not
  // count its dials.
  mdl::CallManager manager{{[&] { return &rig.calls; }, &rig.settings, [&] { return rig.remote; },
                            [&] { return &cti.manager; }, [&] { return &devices; }}};
  rig.settings.SetString(L"/advanced-call-options/device-info-device-id", L"desk-1");
  // The device is already chosen here, so the switch to true below comes from the call control
  // setting alone.
  EXPECT_FALSE(manager.IsCallingWithOtherDevice()) << "call control off";

  rig.settings.SetString(L"/general/enable-call-control", L"1");
  EXPECT_TRUE(manager.IsCallingWithOtherDevice());
  const auto call = manager.Create(Target());
  ASSERT_TRUE(call);
  EXPECT_TRUE(rig.calls.targets.empty()) << "nothing is called from here";
  // The request reaches the fake server through the event loop, so it is not there yet when Create
  // returns.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !cti.Requests().empty(); }));
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(cti.Requests()[0].rfind("make desk-1", 0), 0u) << cti.Requests()[0];
  EXPECT_NE(cti.Requests()[0].find("2001"), std::string::npos) << cti.Requests()[0];

  rig.settings.SetString(L"/advanced-call-options/device-info-device-id", L"gone-1");
  EXPECT_FALSE(manager.IsCallingWithOtherDevice());
  manager.Create(Target());
  // The count was zero after the CTI call, so this one entry is the dial made after the device
  // disappeared from the list.
  EXPECT_EQ(rig.calls.targets.size(), 1u);
}

}  // namespace
