// Where the GUI's call manager places a dial, and what it sends with it.
#include "calls/call_manager/call_manager.h"

#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../../../src/core/engine/media/test/memory_settings.h"
#include "engine/cti/test/cti_rig.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/name_addr.h"
#include "support/doubles/call_control_doubles.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/my_calls_doubles.h"
#include "support/doubles/server_service_doubles.h"
#include "support/doubles/sound_settings_double.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

struct RecordingCalls : doubles::LocalCallManagerDouble {
  mdl::ILocalCallChannel::Ptr CreateOutgoing(const resip::NameAddr& remote, bool holdOthers) override {
    std::ostringstream text;
    remote.uri().encode(text);
    targets.push_back(text.str());
    holds.push_back(holdOthers);
    if (refuse) return nullptr;
    return boost::make_shared<doubles::LocalCallChannelDouble>();
  }
  // As the engine answers while another call is being set up.
  bool refuse = false;
  std::vector<std::string> targets;
  std::vector<bool> holds;
};

// The user's answer places: this computer and a desk phone.
const char* const kAnswerPlaces =
    "<answerplaces><answerplace type=\"soft\" label=\"This computer\" uri=\"sip:alice@pbx.example.com\"/>"
    "<answerplace type=\"desktop\" label=\"Desk phone\" uri=\"sip:alice@pbx.example.com;aptype=desktop\"/>"
    "</answerplaces>";

std::string Configuration(bool ctiv5, const std::string& ownDeviceId, const std::string& places = "") {
  std::string features = ctiv5 ? "<feature><name>ctiv5</name><enabled>true</enabled></feature>" : "";
  std::string device = ownDeviceId.empty() ? "" : "<device-id>" + ownDeviceId + "</device-id>";
  return "<user-info><user-settings><features>" + features + "</features>" + places +
         "</user-settings><configuration-settings>" + device + "</configuration-settings></user-info>";
}

// The server's placed calls: what was asked for, and the set-up outcome the
// test reports.
struct PlacedCalls : doubles::MyCallsManagerDouble {
  struct PlacedCall : doubles::HttpCallDouble {
    void InitOutgoing() override { ++starts; }
    int starts = 0;
  };
  boost::shared_ptr<mdl::IHttpCallChannel> CreateHttpChannel(const resip::NameAddr& target, const std::wstring& device,
                                                             const std::wstring& answerPlace) override {
    std::ostringstream text;
    target.uri().encode(text);
    asked.push_back("server " + text.str() + " " + brisol::WideToUtf8(device) + " " + brisol::WideToUtf8(answerPlace));
    if (refuse) return {};
    placed = boost::make_shared<PlacedCall>();
    return placed;
  }
  bool RequestRemoteCall(const resip::NameAddr& place, const resip::NameAddr& target) override {
    std::ostringstream text;
    place.uri().encode(text);
    text << " ";
    target.uri().encode(text);
    asked.push_back("click " + text.str());
    return !refuse;
  }
  // The server offers no such call (no click-to-call address, no channel).
  bool refuse = false;
  std::vector<std::string> asked;
  boost::shared_ptr<PlacedCall> placed;
};

struct CallManagerRig {
  RecordingCalls calls;
  mediatest::MemorySettings settings;
  boost::shared_ptr<mdl::IRemoteSettings> remote = boost::make_shared<mdl::RemoteSettings>(Configuration(false, ""));
  PlacedCalls placed;
  doubles::NullCallControl control;
  testsupport::ManualTimerSource timers;
  doubles::SoundSettingsDouble sound;
  int created = 0;
  mdl::CallManager manager{{[this] { return &calls; }, &settings, [this] { return remote; }, {}, {},
                            [this] { return &placed; }, [this] { return &control; }, &timers,
                            [this] { return &sound; }}};
  mdl::ICallManager::CallCreatedSignal::Connection connection = manager.ConnectCallCreated([this] { ++created; });

  ~CallManagerRig() { mdl::LiveAidManager::Get().DropAdopted(); }
  std::size_t FailureNotices() const { return Shown(L"Failed to setup the call").size(); }
  // The "more..." text of each shown failure, as the user reads it.
  static std::vector<std::wstring> FailureDetails() {
    std::vector<std::wstring> details;
    mdl::LiveAidManager::Get().SetMoreInfoPresenter([&](const std::wstring& text) {
      details.push_back(text);
      return mdl::LiveAidDetailCloser();
    });
    for (mdl::LiveAidItem* item : mdl::LiveAidManager::Get().GetShown()) {
      if (item->GetText().find(L"Failed to setup the call") == std::wstring::npos) continue;
      for (const auto& member : item->GetMembers()) {
        if (auto* link = dynamic_cast<mdl::LiveAidItemMember*>(member.get()); link && link->GetText() == L"more...")
          link->Click();
      }
    }
    mdl::LiveAidManager::Get().SetMoreInfoPresenter(nullptr);
    return details;
  }
  // The texts of the shown notices that hold `text`.
  static std::vector<std::wstring> Shown(const std::wstring& text) {
    std::vector<std::wstring> found;
    for (mdl::LiveAidItem* item : mdl::LiveAidManager::Get().GetShown()) {
      if (item->GetText().find(text) != std::wstring::npos) found.push_back(item->GetText());
    }
    return found;
  }
};

resip::NameAddr Target() { return resip::NameAddr(resip::Data(std::string("<sip:2001@pbx.example.com>"))); }

// Where a dial is placed, by the call-with choice: here, or by the server
// from another of the user's answer places (click to call from the
// place's address, or over the server's call control when it is on and
// drives that place). A call from another place returns no call of this
// device and shows "Calling with <place>" for five seconds.
TEST(CallManager, TheCallWithChoiceDecidesWhereTheCallIsPlaced) {
  struct Case {
    bool ctiv5;
    std::wstring answerPlaceType;
    std::wstring chosenDevice;  // "/advanced-call-options/device-info-device-id"
    std::string ownDevice;      // the configuration's "device-id"
    bool callControl;           // "/general/enable-call-control"
    // "local", else what the server was asked for.
    std::string placed;
    std::wstring notice;  // empty: none
  };
  const std::string here = "local";
  const std::string click = "click sip:alice@pbx.example.com;aptype=desktop sip:2001@pbx.example.com";
  const std::string server = "server sip:2001@pbx.example.com desktop desktop";
  const std::vector<Case> cases = {
      {false, L"soft", L"", "", false, here, L""},
      {false, L"VOZERUDIV", L"", "", false, here, L""},
      {false, L"", L"", "", false, here, L""},
      {false, L"soft", L"desk-1", "me", false, here, L""},
      {false, L"soft", L"", "", true, here, L""},
      {false, L"desktop", L"", "", false, click, L"Calling with Desk phone"},
      {false, L"desktop", L"", "", true, server, L"Calling with Desk phone"},
      // CTI version 5 chooses devices, not answer places: without call
      // control, or with this device chosen, the call is made here.
      {true, L"desktop", L"", "", false, here, L""},
      {true, L"desktop", L"", "me", false, here, L""},
      {true, L"soft", L"me", "me", false, here, L""},
      {true, L"soft", L"desk-1", "me", false, here, L""},
      {true, L"soft", L"desk-1", "", false, here, L""},
  };
  for (const Case& c : cases) {
    CallManagerRig rig;
    rig.remote = boost::make_shared<mdl::RemoteSettings>(Configuration(c.ctiv5, c.ownDevice, kAnswerPlaces));
    if (!c.chosenDevice.empty()) rig.settings.SetString(L"/advanced-call-options/device-info-device-id", c.chosenDevice);
    if (c.callControl) rig.settings.SetString(L"/general/enable-call-control", L"1");
    rig.manager.GetNextCallOptions().answerPlaceType = c.answerPlaceType;
    const std::string label = std::string(c.ctiv5 ? "ctiv5" : "classic") + " type " +
                              brisol::WideToUtf8(c.answerPlaceType) + " chosen " +
                              brisol::WideToUtf8(c.chosenDevice) + " own " + c.ownDevice +
                              (c.callControl ? " call control" : "");
    EXPECT_EQ(rig.manager.IsCallingWithOtherDevice(), c.placed != here) << label;
    const std::size_t noticesBefore = rig.FailureNotices();
    const auto call = rig.manager.Create(Target());
    if (c.placed == here) {
      EXPECT_EQ(rig.calls.targets, std::vector<std::string>{"sip:2001@pbx.example.com"}) << label;
      EXPECT_NE(call, nullptr) << label;
      EXPECT_TRUE(rig.placed.asked.empty()) << label;
    } else {
      EXPECT_TRUE(rig.calls.targets.empty()) << label << ": nothing is called from here";
      EXPECT_EQ(call, nullptr) << label;
      EXPECT_EQ(rig.placed.asked, std::vector<std::string>{c.placed}) << label;
    }
    if (c.placed == server) {
      ASSERT_TRUE(rig.placed.placed) << label;
      EXPECT_EQ(rig.placed.placed->starts, 1) << label << ": the placed call is asked for";
    }
    EXPECT_EQ(rig.created, 1) << label;
    EXPECT_EQ(rig.FailureNotices(), noticesBefore) << label;
    EXPECT_EQ(CallManagerRig::Shown(L"Calling"),
              c.notice.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.notice})
        << label;
    rig.timers.Advance(mdl::CallManager::kCallingNoticeMs - 1);
    EXPECT_EQ(CallManagerRig::Shown(L"Calling").size(), c.notice.empty() ? 0u : 1u) << label;
    rig.timers.Advance(1);
    EXPECT_TRUE(CallManagerRig::Shown(L"Calling").empty()) << label << ": gone after its five seconds";
  }
}

// A call from another answer place that does not come about is told where
// the user dialled: the server refuses it, offers no such call, or the
// chosen place is no longer in the configuration. Nothing is then called
// from this device instead.
TEST(CallManager, ACallFromAnotherPlaceThatFailsIsReported) {
  struct Case {
    const char* name;
    std::string places;
    bool callControl;
    bool serverRefuses;  // the request itself
    long setupDone;      // the click to call's outcome; -1: none
    std::wstring why;    // the failure's "more..." text; empty: no failure
  };
  const std::vector<Case> cases = {
      {"accepted", kAnswerPlaces, false, false, 0, L""},
      {"refused by the server", kAnswerPlaces, false, false, 404, L"Received an http error message: 404"},
      {"no click to call", kAnswerPlaces, false, true, -1, L"The server places no calls from your other devices."},
      {"the place is gone", "", false, false, -1,
       L"\"desktop\" is no longer one of your answer places: choose another under Call with."},
      {"no server-placed call", kAnswerPlaces, true, true, -1, L"The server cannot place calls from Desk phone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallManagerRig rig;
    rig.remote = boost::make_shared<mdl::RemoteSettings>(Configuration(false, "", c.places));
    if (c.callControl) rig.settings.SetString(L"/general/enable-call-control", L"1");
    rig.placed.refuse = c.serverRefuses;
    rig.manager.GetNextCallOptions().answerPlaceType = L"desktop";
    rig.manager.GetNextCallOptions().callAsRole = L"Sales";
    EXPECT_EQ(rig.manager.Create(Target()), nullptr);
    if (c.setupDone >= 0) rig.placed.setupDone(c.setupDone);
    EXPECT_TRUE(rig.calls.targets.empty()) << "never called from here instead";
    EXPECT_TRUE(rig.manager.GetNextCallOptions().callAsRole.empty());
    if (c.why.empty()) {
      EXPECT_EQ(rig.FailureNotices(), 0u);
      EXPECT_EQ(CallManagerRig::Shown(L"Calling with Desk phone").size(), 1u);
      continue;
    }
    EXPECT_EQ(rig.FailureNotices(), 1u);
    EXPECT_EQ(CallManagerRig::FailureDetails(), std::vector<std::wstring>{c.why});
    EXPECT_TRUE(CallManagerRig::Shown(L"Calling").empty()) << "the calling notice goes with a failure";
  }
}

TEST(CallManager, TheNextCallsOptionsTravelAsUriParametersOnceAndOnlyOnce) {
  CallManagerRig rig;
  auto& options = rig.manager.GetNextCallOptions();
  options.callAsRole = L"Sales Ø; x=1";
  options.bypassDiversionRules = true;
  options.intrudeOngoingCall = true;
  options.transferBypassDiversion = true;
  options.transferToVoicemail = true;
  rig.manager.Create(Target());
  rig.manager.Create(Target());
  ASSERT_EQ(rig.calls.targets.size(), 2u);
  const std::string& first = rig.calls.targets[0];
  EXPECT_NE(first.find(";call-with-role=Sales%20%C3%98%3B%20x%3D1"), std::string::npos) << first;
  EXPECT_NE(first.find(";diversion-bypass=true"), std::string::npos) << first;
  EXPECT_NE(first.find(";intrusion=true"), std::string::npos) << first;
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
  CallManagerRig rig;
  rig.calls.refuse = true;
  const std::size_t before = rig.FailureNotices();
  EXPECT_EQ(rig.manager.Create(Target()), nullptr);
  EXPECT_EQ(rig.calls.targets.size(), 1u);
  EXPECT_EQ(rig.FailureNotices(), before + 1);
  rig.calls.refuse = false;
  EXPECT_NE(rig.manager.Create(Target()), nullptr);
  EXPECT_EQ(rig.FailureNotices(), before + 1) << "a placed call tells nothing";
  mdl::LiveAidManager::Get().DropAdopted();
}

// Without a sound device the engine makes no call: the refusal's "more..."
// says why, so that the user knows what to start or plug in.
TEST(CallManager, ACallRefusedForWantOfSoundSaysWhy) {
  const struct {
    const char* name;
    bool soundCard;
    const wchar_t* serverProblem;
    const wchar_t* why;
  } rows[] = {
      {"no sound server", false, L"Connection refused",
       L"The call could not be placed: no sound server."},
      {"no device", false, L"", L"The call could not be placed: no speaker or microphone."},
      {"sound, another call being set up", true, L"", L"The call could not be placed now."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CallManagerRig rig;
    rig.calls.refuse = true;
    rig.sound.soundCard = row.soundCard;
    rig.sound.serverProblem = row.serverProblem;
    EXPECT_EQ(rig.manager.Create(Target()), nullptr);
    EXPECT_EQ(CallManagerRig::FailureDetails(), std::vector<std::wstring>{row.why});
  }
}

TEST(CallManager, WithoutAnAccountADialIsReportedNotLost) {
  mediatest::MemorySettings settings;
  mdl::CallManager manager({[] { return nullptr; }, &settings, [] { return nullptr; }, {}, {}, {}, {}, nullptr});
  int created = 0;
  auto connection = manager.ConnectCallCreated([&] { ++created; });
  const auto before = mdl::LiveAidManager::Get().GetShown().size();
  manager.GetNextCallOptions().callAsRole = L"Support";
  manager.GetNextCallOptions().bypassDiversionRules = true;
  EXPECT_EQ(manager.Create(Target()), nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_TRUE(manager.GetNextCallOptions().callAsRole.empty()) << "cleared also when nothing was placed";
  EXPECT_FALSE(manager.GetNextCallOptions().bypassDiversionRules);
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
  devices.selected = *devices.list[0];
  CallManagerRig rig;
  mdl::CallManager manager{{[&] { return &rig.calls; }, &rig.settings, [&] { return rig.remote; },
                            [&] { return &cti.manager; }, [&] { return &devices; }, {}, {}, &rig.timers}};
  rig.settings.SetString(L"/advanced-call-options/device-info-device-id", L"desk-1");
  EXPECT_FALSE(manager.IsCallingWithOtherDevice()) << "call control off";

  rig.settings.SetString(L"/general/enable-call-control", L"1");
  EXPECT_TRUE(manager.IsCallingWithOtherDevice());
  const auto call = manager.Create(Target());
  ASSERT_TRUE(call);
  EXPECT_TRUE(rig.calls.targets.empty()) << "nothing is called from here";
  EXPECT_EQ(CallManagerRig::Shown(L"Calling"), std::vector<std::wstring>{L"Calling with Desk phone"}) << "the device's name";
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !cti.Requests().empty(); }));
  EXPECT_EQ(cti.Requests()[0].rfind("make desk-1", 0), 0u) << cti.Requests()[0];
  EXPECT_NE(cti.Requests()[0].find("2001"), std::string::npos) << cti.Requests()[0];

  rig.settings.SetString(L"/advanced-call-options/device-info-device-id", L"gone-1");
  EXPECT_FALSE(manager.IsCallingWithOtherDevice());
  manager.Create(Target());
  EXPECT_EQ(rig.calls.targets.size(), 1u);
}

}  // namespace
