// A call to a conference focus: the conference subscription it makes, and
// the recording state that the focus's documents give the call.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "call_rig.h"
#include "engine/subscription/ad_hoc_conf_subscription.h"
#include "engine/subscription/ad_hoc_conference_uac.h"
#include "resip/header_field_value.h"
#include "session_rig.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace call_conference_test {

using namespace std::chrono_literals;
using calltest::CallRig;
using calltest::ChannelOf;

// The focus answers with "isfocus" in its Contact; the call subscribes to
// its conference once connected, and the documents' "on" and "off" become
// the call's record state; an older document after them changes nothing.
TEST(ConferenceFocus, TheConnectedCallSubscribesAndItsRecordStateFollowsTheDocuments) {
  CallRig calls;
  sipfixture::SessionRig sip;
  // The profile must list both body types before the subscription is made, as resip's dialog usage
  // manager turns down a NOTIFY whose content type is not supported.
  sip.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "conference-info+xml"));
  sip.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "pidf+xml"));
  mdl::AdHocConferenceUac uac(sip.dum);
  sip.dum.addClientSubscriptionHandler("conference", &uac);
  std::vector<std::string> subscribedTo;
  // Notes the address that the call asks for, then lets the real client make the subscription, so
  // the NOTIFYs travel over SIP.
  calls.subscribeConference = [&](const resip::Uri& focus) {
    subscribedTo.push_back(resip::Data::from(focus).str());
    return uac.CreateAdHocConfSubscription(focus, sip.profile);
  };
  // With "-m 2" SIPp exits by itself after two calls, which is what the wait on Running() below
  // relies on.
  sipfixture::SippPeer focus("uas_conference_focus.xml", {"-m", "2"});
  calls.media.session = sip.Call(focus);
  const auto call = calls.Outgoing();
  calls.manager.AddChannel(call);
  mdl::LocalCallChannel& channel = ChannelOf(*call);
  std::vector<int> recordStates;
  auto changed = call->ConnectOnStateChanged([&](mdl::ILocalCallChannel::Ptr) {
    // State changes also come for reasons other than recording, so a value equal to the last one
    // is skipped: 0, 0, 3, 3, 0 is kept as 0, 3, 0. The first change is always stored, which gives
    // the leading 0.
    if (recordStates.empty() || recordStates.back() != channel.GetRecordState()) {
      recordStates.push_back(channel.GetRecordState());
    }
  });
  call->InitOutgoing();
  const auto until = [&](const std::function<bool()>& done) {
    return testsupport::RunLoopUntil(
        [&] {
          // The rig's timers move only when told to. Advancing by zero on each poll runs what is
          // already due; without it work put off to the next tick would never run while the loop
          // waits.
          calls.timers.Advance(0);
          return done();
        },
        15s);
  };

  // Three entries are the state before any document, then "on" as 3, then "off" as 0.
  ASSERT_TRUE(until([&] { return recordStates.size() >= 3; })) << focus.Messages();
  EXPECT_EQ(recordStates, (std::vector<int>{0, 3, 0}));
  // At the focus's Contact.
  ASSERT_EQ(subscribedTo.size(), 1u);
  // rfind from position 0 tests for a prefix, so the transport's value is left open.
  EXPECT_EQ(subscribedTo[0].rfind("sip:conf@" + focus.Address() + ";transport=", 0), 0u) << subscribedTo[0];
  ASSERT_TRUE(channel.HasConferenceDescription());
  EXPECT_EQ(channel.GetConferenceDescription()->GetUsers().size(), 2u);
  call->Hangup();
  // The focus ends once the subscription's last NOTIFY is answered, after
  // the older document before it was handled.
  ASSERT_TRUE(until([&] { return !focus.Running(); })) << focus.Messages();
  // Compared again now that the focus is done: had the older "on" been taken, a fourth entry of 3
  // would stand at the end.
  EXPECT_EQ(recordStates, (std::vector<int>{0, 3, 0})) << "the older document's \"on\" was taken";
  calls.timers.Advance(2000);
  EXPECT_TRUE(focus.Passed()) << focus.Messages() << focus.Errors();
}

// The document's word on the recording, over what the call shows.
struct RecordingRow {
  const char* name;
  // Put into the call before the document arrives; true reads back as 3 and false as 0, the same
  // scale as expected.
  bool recording;
  const wchar_t* state;
  int expected;
};

// Makes GoogleTest print the row's name in place of its raw bytes.
std::ostream& operator<<(std::ostream& out, const RecordingRow& r) { return out << r.name; }

class ConferenceRecording : public ::testing::TestWithParam<RecordingRow> {};

TEST_P(ConferenceRecording, TheRecordStateFollowsOnlyOnAndOff) {
  const RecordingRow& row = GetParam();
  CallRig calls;
  const auto call = calls.Outgoing();
  mdl::LocalCallChannel& channel = ChannelOf(*call);
  channel.SetRecordState(row.recording);
  // The recording word sits in its own namespace, bound to the prefix b, inside the standard
  // conference-state element. It is inserted without escaping, so a row's word must not contain
  // "<" or "&".
  const std::string xml =
      std::string("<conference-info xmlns=\"urn:ietf:params:xml:ns:conference-info\" "
                  "xmlns:b=\"urn:brisol:params:xml:ns:conference-info\" entity=\"sip:conf@127.0.0.1\">"
                  "<conference-state><b:recording-state>") +
      brisol::WideToUtf8(row.state) + "</b:recording-state></conference-state></conference-info>";
  const mdl::AdHocConfEvent document(resip::HeaderFieldValue(resip::Data(xml)),
                                     mdl::AdHocConfEvent::getStaticType());
  // Counting starts after SetRecordState, so only changes caused by the document are seen.
  int changes = 0;
  auto changed = call->ConnectOnStateChanged([&](mdl::ILocalCallChannel::Ptr) { ++changes; });
  channel.OnConfUpdated(document);
  EXPECT_EQ(channel.GetRecordState(), row.expected);
  // One report comes per document even if the record state stays as it was: "off" while not
  // recording goes from 0 to 0 and still counts 1.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(channel.HasConferenceDescription());
}

// A word other than "on" or "off" keeps the earlier state, so "paused" leaves 3 in place. The row
// names double as test names and must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Table, ConferenceRecording,
                         ::testing::Values(RecordingRow{"OnWhileNotRecording", false, L"on", 3},
                                           RecordingRow{"OffWhileRecording", true, L"off", 0},
                                           RecordingRow{"OffWhileNotRecording", false, L"off", 0},
                                           RecordingRow{"OtherWordWhileRecording", true, L"paused", 3},
                                           RecordingRow{"OtherWordWhileNotRecording", false, L"", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace call_conference_test
