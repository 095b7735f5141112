// INVITEs from sipp reaching the call manager through the session layer:
// the ones refused before any call exists, and a second INVITE while the
// first call rings.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "call_rig.h"
#include "engine/call/local_call_channel.h"
#include "session_rig.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using calltest::CallRig;
using Channel = mdl::ILocalCallChannel;

std::vector<std::string> Keys(const std::string& toParams, const std::string& h1, const std::string& v1,
                              const std::string& target) {
  return {"-key", "to_params", toParams, "-key", "h1", h1, "-key", "v1", v1, target};
}

struct AdmissionRefusal {
  const char* name;
  std::function<void(CallRig&)> arrange;
  std::string toParams;
  std::string h1;
  std::string v1;
  std::string status;
  // Text the refusal carries, when it must carry one.
  std::string text;
};

std::ostream& operator<<(std::ostream& out, const AdmissionRefusal& r) { return out << r.name; }

class RefusedInviteTest : public ::testing::TestWithParam<AdmissionRefusal> {};

TEST_P(RefusedInviteTest, IsAnsweredWithoutACall) {
  const AdmissionRefusal& row = GetParam();
  sipfixture::SessionRig sip;
  CallRig calls(&sip.factory);
  calls.manager.Start();
  row.arrange(calls);
  const std::size_t before = calls.manager.GetChannelCount();
  sipfixture::SippPeer sipp("uac_invite_admission.xml", Keys(row.toParams, row.h1, row.v1, sip.Target()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  const std::string trace = sipp.Messages();
  EXPECT_NE(trace.find("SIP/2.0 " + row.status), std::string::npos) << trace;
  EXPECT_EQ(trace.find("SIP/2.0 180"), std::string::npos) << trace;
  if (!row.text.empty()) {
    EXPECT_NE(trace.find(row.text), std::string::npos) << trace;
  }
  EXPECT_EQ(calls.manager.GetChannelCount(), before);
}

// A call of the account, not on hold.
void OneCall(CallRig& rig) { rig.manager.AddChannel(rig.Outgoing()); }

INSTANTIATE_TEST_SUITE_P(
    CallManager, RefusedInviteTest,
    ::testing::Values(
        AdmissionRefusal{"stopped", [](CallRig& rig) { rig.manager.Stop(); }, "", "X-Filler", "1", "503", ""},
        AdmissionRefusal{"no voice engine", [](CallRig& rig) { rig.source.noEngine = true; }, "", "X-Filler", "1",
                         "488", "\"Can't instantiate voice engine. Check sound devices.\""},
        AdmissionRefusal{"media not possible", [](CallRig& rig) { rig.source.mediaPossible = false; }, "", "X-Filler",
                         "1", "488", ""},
        AdmissionRefusal{"call limit reached",
                         [](CallRig& rig) {
                           rig.settings.values[L"/general/incoming-calls-limit"] = L"1";
                           OneCall(rig);
                         },
                         "", "X-Filler", "1", "486", ""},
        AdmissionRefusal{"intercom while a call is not held", OneCall, ";intercom=true", "X-Filler", "1", "486", ""},
        AdmissionRefusal{"media leg cannot be made", [](CallRig& rig) { rig.source.throwFrom = "leg"; }, "", "X-Filler",
                         "1", "500", ""}),
    [](const ::testing::TestParamInfo<AdmissionRefusal>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(CallManagerSip, SecondInviteWhileTheFirstRingsIsBusy) {
  sipfixture::SessionRig sip;
  CallRig calls(&sip.factory);
  calls.manager.Start();
  sipfixture::SippPeer first("uac_invite_admission.xml", Keys("", "X-Filler", "1", sip.Target()));
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return calls.manager.GetChannelCount() == 1 && calls.manager.GetChannels()[0]->IsRinging(); }, 15s))
      << first.Messages();
  const Channel::Ptr ringing = calls.manager.GetChannels()[0];
  // The window comes up for the call.
  const auto alerts = calls.alerts->Take();
  EXPECT_NE(std::find(alerts.begin(), alerts.end(), "attention"), alerts.end());

  sipfixture::SippPeer second("uac_invite_admission.xml", Keys("", "X-Filler", "2", sip.Target()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !second.Running(); }, 15s)) << second.Messages();
  EXPECT_TRUE(second.Passed()) << second.Messages() << second.Errors();
  EXPECT_NE(second.Messages().find("SIP/2.0 486"), std::string::npos) << second.Messages();
  EXPECT_EQ(calls.manager.GetChannelCount(), 1u);

  ringing->Hangup();
  calls.timers.Advance(0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !first.Running(); }, 15s)) << first.Messages();
  EXPECT_TRUE(first.Passed()) << first.Messages() << first.Errors();
  EXPECT_NE(first.Messages().find("SIP/2.0 603"), std::string::npos) << first.Messages();
  calls.timers.Advance(1000);
  EXPECT_EQ(calls.manager.GetChannelCount(), 0u);
}

}  // namespace
