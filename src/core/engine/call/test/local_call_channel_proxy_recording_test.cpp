// Recording a call through the recording server, as the proxy's machine
// runs it: the recording leg, the transfer of the remote party into the
// server's conference, and the pick-up with Replaces.

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/irecording_leg_services.h"
#include "engine/call/local_call_channel_proxy.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/data.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "spy_channel.h"

namespace proxy_recording_test {

using calltest::CallRig;
using calltest::SpyChannel;
using Channel = mdl::ILocalCallChannel;

std::string Text(const resip::NameAddr& address) {
  std::ostringstream out;
  out << address.uri();
  return out.str();
}

// The server's conference-info document: its entity and one endpoint per
// user given as "entity callid fromtag totag".
std::unique_ptr<mdl::AdHocConfEvent> Conference(const std::vector<std::vector<std::string>>& endpoints) {
  // Each inner list must hold four entries, because e[0] to e[3] are read without a bounds check.
  // An empty outer list gives a document with no users.
  std::string users;
  int n = 0;
  for (const auto& e : endpoints) {
    // The counter keeps the user entities apart (user0, user1 and so on). The given values go into
    // the markup as they are, so they must not contain quotes, angle brackets or ampersands.
    users += "<user entity='sip:user" + std::to_string(n++) + "@rec.example'><endpoint entity='" + e[0] +
             "'><call-info><sip><call-id>" + e[1] + "</call-id><from-tag>" + e[2] + "</from-tag><to-tag>" + e[3] +
             "</to-tag></sip></call-info></endpoint></user>";
  }
  // The entity is the same whatever the users are. It is the address the remote party is later
  // transferred to, so the expected transfer texts below depend on it.
  const std::string xml =
      "<conference-info xmlns='urn:ietf:params:xml:ns:conference-info' entity='sip:conf7@rec.example'><users>" +
      users + "</users></conference-info>";
  return std::make_unique<mdl::AdHocConfEvent>(resip::HeaderFieldValue(resip::Data(xml)),
                                               mdl::AdHocConfEvent::getStaticType());
}

// The legs' side of the set-up, played by the test: new legs are spies,
// and what the machine asked is noted in order.
struct FakeLegs : mdl::IRecordingLegServices {
  // Keeps a reference to the rig because every spy made later needs it; the rig must outlive this
  // object.
  explicit FakeLegs(CallRig& r) : rig(r) {}

  // A leg without an entry answers 0. In these tests 0 on the call's leg makes the proxy set up a
  // recording leg, 1 makes it ask the leg itself, and 2 makes it do nothing.
  int RecordingCapability(const mdl::LocalCallChannel& leg) const override {
    const auto found = capability.find(&leg);
    return found == capability.end() ? 0 : found->second;
  }
  // Only notes the request. No completion is reported back, so a test that needs one has to raise
  // it on the spy.
  void RequestRecording(mdl::LocalCallChannel& leg, bool start) override {
    asked.push_back(std::string(start ? "record " : "stop ") + Name(leg));
  }
  // The pointer stays owned by the map, and putting a new document in for the same leg destroys
  // the old one. Null means that the server has announced nothing yet.
  const mdl::AdHocConfEvent* Conference(const mdl::LocalCallChannel& leg) const override {
    const auto found = conferences.find(&leg);
    return found == conferences.end() ? nullptr : found->second.get();
  }
  // Gives just the immediate answer. How the transfer ends is played by the test, which raises
  // transferCompleted or transferFailed on the remote spy.
  mdl::ICallControl::OperationResult TransferTo(mdl::LocalCallChannel& leg, const resip::NameAddr& target) override {
    asked.push_back("transfer " + Name(leg) + " " + Text(target));
    return transferAnswer;
  }
  boost::shared_ptr<mdl::LocalCallChannel> MakeLeg(const std::wstring& callId, const resip::NameAddr& target,
                                                   const std::optional<mdl::ReplaceDialogInfo>& replaces) override {
    // The id is narrowed character by character, which is enough for ASCII ids such as L"77".
    std::string text = "make " + std::string(callId.begin(), callId.end()) + " " + Text(target);
    if (replaces) text += " replaces " + replaces->callId + " to=" + replaces->toTag + " from=" + replaces->fromTag;
    asked.push_back(text);
    // The request has been noted by now, so a refused leg still shows up in the list as a "make"
    // entry.
    if (!canMake) return nullptr;
    // The list keeps a strong reference, so a test can go on using a leg after the proxy has let
    // go of it. The position gives the leg its name: the first one made is leg0.
    made.push_back(boost::make_shared<SpyChannel>(rig, callId, target));
    return made.back();
  }
  void Silence(mdl::LocalCallChannel& leg) override { asked.push_back("silence " + Name(leg)); }

  // Names a leg by its address: the call's own leg is "remote", a made one "leg" and its index,
  // and a leg known to neither gives "?".
  std::string Name(const mdl::LocalCallChannel& leg) const {
    if (&leg == remote) return "remote";
    for (std::size_t i = 0; i < made.size(); ++i) {
      if (&leg == made[i].get()) return "leg" + std::to_string(i);
    }
    return "?";
  }
  // Hands over the notes and leaves the list empty, so an expectation covers just what was asked
  // since the previous Take.
  std::vector<std::string> Take() { return std::exchange(asked, {}); }

  CallRig& rig;
  // Not owned. It has to be set before the proxy is created, because creation can already ask for
  // something that is noted under this name.
  const mdl::LocalCallChannel* remote = nullptr;
  std::map<const mdl::LocalCallChannel*, int> capability;
  std::map<const mdl::LocalCallChannel*, std::unique_ptr<mdl::AdHocConfEvent>> conferences;
  std::vector<boost::shared_ptr<SpyChannel>> made;
  std::vector<std::string> asked;
  // Pending by default, so the set-up waits for the test to report the outcome of the transfer.
  mdl::ICallControl::OperationResult transferAnswer = mdl::ICallControl::OperationPending;
  bool canMake = true;
};

// What the proxy's listeners heard: "recording ok|failed start|stop",
// "updated", "terminated", "stopped".
struct Heard {
  // The listeners capture this, so the object must stay at one address while they are connected;
  // the rig therefore holds it through a unique_ptr.
  explicit Heard(Channel& proxy) {
    // The result code is dropped here. The text tells success and direction only, for example
    // "recording failed start".
    keep.push_back(proxy.ConnectOnRecordingRequestCompleted([this](Channel::Ptr, bool ok, bool start, long) {
      seen.push_back(std::string("recording ") + (ok ? "ok " : "failed ") + (start ? "start" : "stop"));
    }));
    keep.push_back(proxy.ConnectOnChannelUpdated([this](Channel::Ptr) { seen.push_back("updated"); }));
    keep.push_back(proxy.ConnectOnTerminated([this](mdl::ICallControl&, int, int) { seen.push_back("terminated"); }));
    keep.push_back(proxy.ConnectOnStopped([this](mdl::IStoppable&) { seen.push_back("stopped"); }));
  }
  std::vector<std::string> Take() { return std::exchange(seen, {}); }
  std::vector<std::string> seen;
  // Declared after seen, so it is destroyed first and the connection handles go before the list
  // the listeners write to.
  std::vector<boost::shared_ptr<void>> keep;
};

// Puts a server address into the account's remote settings before any proxy exists. The text is
// inserted into XML as it is, so special characters have to come escaped, and an empty string
// leaves the element empty.
struct RecordingRig : CallRig {
  explicit RecordingRig(const std::string& server = "sip:recorder@rec.example") {
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><configuration-settings><recording-uri>" + server +
        "</recording-uri></configuration-settings></user-info>");
  }
  mdl::CallChannelContext Context() {
    // The qualified call is needed: without it the method would call itself without end. The base
    // rig's context is then extended by the fake legs.
    mdl::CallChannelContext context = CallRig::Context();
    context.recordingLegs = legs;
    return context;
  }
  // A connected call behind its proxy.
  void Connect(const resip::NameAddr& target = CallRig::Caller()) {
    // The order matters. The leg's name and its connected state are set before Create, so the
    // proxy starts on a connected call, and listeners are attached last, so nothing reported
    // during creation is heard.
    remote = boost::make_shared<SpyChannel>(*this, L"77", target);
    legs->remote = remote.get();
    remote->state = Channel::StateConnected;
    proxy = mdl::LocalCallChannelProxy::Create(Context(), remote);
    heard = std::make_unique<Heard>(*proxy);
  }
  // Start, the recording leg placed (after the 0 ms step), answered and the
  // conference announced.
  SpyChannel& StartUntilTransfer() {
    // Clears earlier notes. On return the list holds what the set-up asked for, including the
    // transfer request, unless the test takes it.
    legs->Take();
    proxy->RequestRecording(true);
    timers.Advance(0);
    // Takes the first leg ever made in this rig, so the helper suits the first start only; at()
    // throws if no leg was made.
    SpyChannel& leg = *legs->made.at(0);
    // The document is in place before the connected report, so that single report is enough to
    // bring the set-up to the transfer.
    legs->conferences[&leg] = Conference({{"sip:bob@127.0.0.1", "cid-bob", "ftag", "ttag"}});
    leg.Report(Channel::StateConnected);
    return leg;
  }

  // Members are destroyed in reverse order: listeners, proxy, remote leg, then the fake legs, and
  // the base rig with its timers last. Keep that order when adding a member.
  boost::shared_ptr<FakeLegs> legs = boost::make_shared<FakeLegs>(*this);
  boost::shared_ptr<SpyChannel> remote;
  boost::shared_ptr<mdl::LocalCallChannelProxy> proxy;
  std::unique_ptr<Heard> heard;
};

// Builds a string vector from literals, so the lists returned by Take and the spies' took lists
// can be compared in one expression; V({}) is the empty list.
std::vector<std::string> V(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

// --- the main path ---

TEST(ProxyRecording, TheCallMovesToTheRecordingLegAndBackToAPickUpLeg) {
  // Follows one call through both moves: from its own leg to the recording leg after the transfer,
  // and from there to a pick-up leg after the stop. The proxy object and its identity stay the
  // same throughout.
  RecordingRig rig;
  rig.Connect();
  rig.proxy->RequestRecording(true);
  // The new leg gets the call's own id, 77, and the server address with x-recording added.
  EXPECT_EQ(rig.legs->Take(), V({"make 77 sip:recorder@rec.example;x-recording"}));
  // While the leg is set up the call shows as connected, recording starting,
  // and offers nothing but hanging up.
  EXPECT_EQ(rig.proxy->GetState(), Channel::StateConnected);
  EXPECT_EQ(rig.proxy->GetStateText(), L"Connected");
  EXPECT_EQ(rig.proxy->GetRecordState(), 2);
  EXPECT_FALSE(rig.proxy->IsRecording());
  EXPECT_EQ(rig.proxy->CanHold(), mdl::ICallControl::OperationNotPossible);
  // The proxy refuses by itself: neither the hold nor the hold click arrives at the remote leg.
  EXPECT_EQ(rig.proxy->Hold(), mdl::ICallControl::OperationNotPossible);
  rig.proxy->HoldClick();
  EXPECT_TRUE(rig.remote->took.empty());
  SpyChannel& rec = *rig.legs->made.at(0);
  EXPECT_TRUE(rec.took.empty());  // placed from the loop, not inside the request
  rig.timers.Advance(0);
  EXPECT_EQ(rec.took, V({"InitOutgoing"}));

  // Answered, but no conference yet: the set-up waits.
  rec.Report(Channel::StateConnected);
  EXPECT_TRUE(rig.legs->Take().empty());
  // Storing the document triggers nothing. It is the next report of the leg that makes the set-up
  // look for the conference again.
  rig.legs->conferences[&rec] = Conference({{"sip:bob@127.0.0.1", "cid-bob", "ftag", "ttag"}});
  rec.Report(Channel::StateConnected);
  // The target is the document's entity with isfocus and x-recording added. The old leg is
  // silenced after the transfer has been requested.
  EXPECT_EQ(rig.legs->Take(), V({"transfer remote sip:conf7@rec.example;isfocus;x-recording", "silence remote"}));

  // 180 is provisional and changes nothing; the final 200 completes the move, and only then is
  // recording requested on the new leg.
  rig.remote->transferCompleted(rig.remote, 180, L"");
  EXPECT_TRUE(rig.legs->Take().empty());
  rig.remote->transferCompleted(rig.remote, 200, L"");
  EXPECT_EQ(rig.legs->Take(), V({"record leg0"}));
  // The recording leg carries the call; the proxy's identity stays.
  EXPECT_EQ(rig.proxy->CurrentChannel().get(), &rec);
  EXPECT_EQ(rig.proxy->GetId(), L"77");
  // The leg now in use was made with the recorder's address, yet the proxy still names the party
  // of the original call.
  EXPECT_EQ(Text(rig.proxy->GetRemoteNameAddr()), "sip:bob@127.0.0.1");
  // The state is set without a report, so the matching answer shows that the proxy asks its
  // current leg each time instead of keeping a copy.
  rec.state = Channel::StateOnHold;
  EXPECT_EQ(rig.proxy->GetState(), Channel::StateOnHold);
  rec.took.clear();
  rig.proxy->HoldClick();
  EXPECT_EQ(rec.took, V({"HoldClick"}));
  Channel::Ptr talked;
  const auto keep = rig.proxy->ConnectOnTalk([&](Channel::Ptr c) { talked = c; });
  // The leg raises the report with itself as argument, and the listener must receive the proxy in
  // its place.
  rec.talk(rec.shared_from_this());
  EXPECT_EQ(talked, rig.proxy);
  rec.state = Channel::StateConnected;

  // Stop: a pick-up leg with Replaces for the party's dialog with the
  // server, the document's tags swapped.
  rig.legs->capability[&rec] = 1;
  rig.proxy->RequestRecording(false);
  // The document gives from-tag ftag and to-tag ttag for bob's endpoint, and the request carries
  // to=ftag and from=ttag. The recording leg is silenced once the pick-up leg has been requested.
  EXPECT_EQ(rig.legs->Take(), V({"make 77 sip:bob@127.0.0.1 replaces cid-bob to=ftag from=ttag", "silence leg0"}));
  EXPECT_EQ(rig.proxy->GetState(), Channel::StateConnected);
  // The record state tells the two phases apart: 2 while the start is under way, 1 while the stop
  // is.
  EXPECT_EQ(rig.proxy->GetRecordState(), 1);
  SpyChannel& pickup = *rig.legs->made.at(1);
  // Like the recording leg, the pick-up leg is placed by a 0 ms step and not inside the request.
  rig.timers.Advance(0);
  EXPECT_EQ(pickup.took, V({"InitOutgoing"}));
  rig.heard->Take();
  pickup.Report(Channel::StateConnected);
  EXPECT_EQ(rig.proxy->CurrentChannel().get(), &pickup);
  // Both reports are required, but their order is left open.
  EXPECT_THAT(rig.heard->Take(), ::testing::UnorderedElementsAre("recording ok stop", "updated"));
  pickup.took.clear();
  rig.proxy->HoldClick();
  EXPECT_EQ(pickup.took, V({"HoldClick"}));
}

// --- a start that fails leaves the call as it was ---

struct FailedStart {
  const char* name;
  // Inserted into the settings XML as it stands, which is why a row writes an opening angle
  // bracket in escaped form.
  std::string server;
  // Steps after the start request (false: the steps start it themselves).
  bool started;
  std::function<void(RecordingRig&)> steps;
  // Has a default so that just the one row about a leg that cannot be made needs to give it.
  bool canMake = true;
};

TEST(ProxyRecording, AFailedStartIsReportedOnceAndTheCallStaysOnItsLeg) {
  // Looks the leg up when a step runs, since it does not exist while the table is being built.
  auto rec = [](RecordingRig& rig) -> SpyChannel& { return *rig.legs->made.at(0); };
  const std::vector<FailedStart> table = {
      {"no server address", "", true, [](RecordingRig&) {}},
      {"no usable server address", "&lt;sip:", true, [](RecordingRig&) {}},
      {"no leg can be made", "sip:recorder@rec.example", true, [](RecordingRig&) {}, false},
      {"the server refuses the leg", "sip:recorder@rec.example", true,
       [&](RecordingRig& rig) {
         rig.timers.Advance(0);
         rec(rig).End(3, 486);
       }},
      {"the remote party refuses the transfer at once", "sip:recorder@rec.example", false,
       [&](RecordingRig& rig) {
         // Has to be set before the helper runs, because the answer is given inside the transfer
         // request.
         rig.legs->transferAnswer = mdl::ICallControl::OperationNotPossible;
         rig.StartUntilTransfer();
         // After a refusal in the request itself the loop gets a turn before the hang-up is
         // expected; the two rows with a reported failure expect it at once.
         rig.timers.Advance(0);
         EXPECT_EQ(rec(rig).took.back(), "HangupClick");
         // The leg's own end comes after the failure has been reported and must not produce a
         // second report.
         rec(rig).End();
       }},
      {"the transfer ends with a failure code", "sip:recorder@rec.example", false,
       [&](RecordingRig& rig) {
         rig.StartUntilTransfer();
         rig.remote->transferCompleted(rig.remote, 486, L"");
         EXPECT_EQ(rec(rig).took.back(), "HangupClick");
         rec(rig).End();
       }},
      {"the transfer is reported failed", "sip:recorder@rec.example", false,
       [&](RecordingRig& rig) {
         rig.StartUntilTransfer();
         rig.remote->transferFailed(*rig.remote);
         EXPECT_EQ(rec(rig).took.back(), "HangupClick");
       }},
      {"the server never announces its conference", "sip:recorder@rec.example", true,
       [&](RecordingRig& rig) {
         rig.timers.Advance(0);
         rec(rig).Report(Channel::StateConnected);
         // The leg is connected but has no document, so nothing except the passing of time can end
         // this set-up. After 32 s it must have been given up.
         rig.timers.Advance(32000);
         EXPECT_EQ(rec(rig).took.back(), "HangupClick");
       }},
  };
  // Each row gets its own rig, so a leg index or a running timer cannot carry over from the row
  // before.
  for (const FailedStart& row : table) {
    RecordingRig rig(row.server);
    rig.Connect();
    rig.heard->Take();
    rig.legs->canMake = row.canMake;
    // Rows marked false use StartUntilTransfer, which makes the request itself.
    if (row.started) rig.proxy->RequestRecording(true);
    row.steps(rig);
    const auto heard = rig.heard->Take();
    // An assertion, because front() on an empty list would be undefined. The failure must be the
    // first thing heard; other reports may follow it.
    ASSERT_FALSE(heard.empty()) << row.name;
    EXPECT_EQ(heard.front(), "recording failed start") << row.name;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "recording failed start"), 1) << row.name;
    rig.remote->took.clear();
    // The call must be under control again on its old leg: the click refused during a set-up now
    // arrives there, exactly once.
    rig.proxy->HoldClick();
    EXPECT_EQ(rig.remote->took, V({"HoldClick"})) << row.name;
    EXPECT_EQ(rig.proxy->CurrentChannel(), rig.remote) << row.name;
  }
}

TEST(ProxyRecording, AStartWithoutAnAddressMakesNoLeg) {
  RecordingRig rig("");
  rig.Connect();
  rig.proxy->RequestRecording(true);
  // MakeLeg notes even requests it refuses, so an empty list proves that no leg was asked for, not
  // merely that none was made.
  EXPECT_TRUE(rig.legs->Take().empty());
}

// --- ending the call during the set-up ---

TEST(ProxyRecording, AHangUpDuringTheSetUpEndsBothLegsAndTheCallEndsOnce) {
  RecordingRig rig;
  rig.Connect();
  rig.proxy->RequestRecording(true);
  rig.timers.Advance(0);
  SpyChannel& rec = *rig.legs->made.at(0);
  rig.heard->Take();
  rig.proxy->HangupClick();
  EXPECT_EQ(rec.took.back(), "HangupClick");
  EXPECT_EQ(rig.remote->took.back(), "HangupClick");
  // Both legs have been asked to hang up but neither has ended, so the call shows as
  // disconnecting. The record state drops to 0 at once.
  EXPECT_EQ(rig.proxy->GetState(), Channel::StateDisconnecting);
  EXPECT_EQ(rig.proxy->GetRecordState(), 0);
  rec.End();
  EXPECT_TRUE(rig.heard->Take().empty());  // asked for: not a failed start
  // The recording leg's end alone was silent; the end of the call is heard when the remote leg
  // ends too.
  rig.remote->End();
  EXPECT_EQ(rig.heard->Take(), V({"terminated", "stopped"}));
}

TEST(ProxyRecording, ARemoteHangUpBeforeTheLegIsPlacedKeepsItUnplaced) {
  RecordingRig rig;
  rig.Connect();
  rig.proxy->RequestRecording(true);
  rig.remote->Report(Channel::StateDisconnected);
  EXPECT_EQ(rig.proxy->GetState(), Channel::StateDisconnected);
  // The 0 ms step would have placed the leg. Its list holds the hang-up and no InitOutgoing, so
  // the step was dropped.
  rig.timers.Advance(0);
  EXPECT_EQ(rig.legs->made.at(0)->took, V({"HangupClick"}));
}

// --- stopping when the pick-up does not work out ---

struct FailedStop {
  const char* name;
  // What the conference contains at the time of the stop, in the form taken by Conference().
  std::vector<std::vector<std::string>> endpoints;
  std::function<void(RecordingRig&)> steps;
};

// In every row the stop is reported as failed, and the call, still connected through the server,
// has to remain usable on the recording leg.
TEST(ProxyRecording, AFailedPickUpLeavesTheCallOnTheRecordingLegUnderControl) {
  const std::vector<std::vector<std::string>> bob = {{"sip:bob@127.0.0.1", "cid-bob", "f", "t"}};
  const std::vector<FailedStop> table = {
      {"the pick-up leg fails", bob, [](RecordingRig& rig) { rig.legs->made.at(1)->End(3, 481); }},
      {"the pick-up takes too long", bob,
       [](RecordingRig& rig) {
         rig.timers.Advance(32000);
         EXPECT_EQ(rig.legs->made.at(1)->took.back(), "HangupClick");
       }},
      // Every endpoint is the recording leg's own dialog.
      {"nobody to pick up", {{"sip:me@127.0.0.1", "cid-own", "f", "t"}}, [](RecordingRig&) {}},
  };
  for (const FailedStop& row : table) {
    RecordingRig rig;
    rig.Connect();
    SpyChannel& rec = rig.StartUntilTransfer();
    // Replaces the helper's document, so the stop searches the endpoints of this row.
    rig.legs->conferences[&rec] = Conference(row.endpoints);
    // The recording leg's own dialog must not be picked up. cid-own matches the endpoint of the
    // last row and excludes it, while cid-bob in the other rows remains a candidate.
    rec.callIds = {L"cid-own"};
    rig.remote->transferCompleted(rig.remote, 200, L"");
    rig.legs->capability[&rec] = 1;
    rig.heard->Take();
    // Drops the "record leg0" noted when the transfer completed, so the loop below would catch
    // only a second one.
    rig.legs->Take();
    rig.proxy->RequestRecording(false);
    // Places the pick-up leg in the rows that have one. In the last row no leg exists and the
    // failure does not need one.
    rig.timers.Advance(0);
    row.steps(rig);
    EXPECT_EQ(rig.heard->Take(), V({"recording failed stop"})) << row.name;
    // The recording leg carries the call again, its recording not asked anew.
    EXPECT_EQ(rig.proxy->CurrentChannel().get(), &rec) << row.name;
    for (const auto& asked : rig.legs->Take()) EXPECT_NE(asked, "record leg0") << row.name;
    rec.took.clear();
    rig.proxy->HangupClick();
    EXPECT_EQ(rec.took, V({"HangupClick"})) << row.name;
  }
}

TEST(ProxyRecording, AHangUpWhileThePartyIsPickedUpEndsBothLegs) {
  RecordingRig rig;
  rig.Connect();
  SpyChannel& rec = rig.StartUntilTransfer();
  rig.remote->transferCompleted(rig.remote, 200, L"");
  rig.legs->capability[&rec] = 1;
  rig.proxy->RequestRecording(false);
  SpyChannel& pickup = *rig.legs->made.at(1);
  EXPECT_TRUE(rig.proxy->CanHangup());
  rec.took.clear();
  rig.proxy->HangupClick();
  EXPECT_EQ(rec.took, V({"HangupClick"}));
  // The loop has not run since the stop, so the pick-up leg was not yet placed; the hang-up is the
  // only thing it gets.
  EXPECT_EQ(pickup.took, V({"HangupClick"}));
  rig.heard->Take();
  // Two legs end, but listeners hear one end of the call.
  pickup.End();
  rec.End();
  EXPECT_EQ(rig.heard->Take(), V({"terminated", "stopped"}));
}

// --- a second start, a late step ---

TEST(ProxyRecording, ASecondStartNeverActsOnTheLegOfAnEarlierOne) {
  RecordingRig rig;
  rig.Connect();
  rig.proxy->RequestRecording(true);
  rig.timers.Advance(0);
  SpyChannel& first = *rig.legs->made.at(0);
  // Ends the first start with a failure, which makes the proxy ready to accept another.
  first.End(3, 503);
  rig.proxy->RequestRecording(true);
  SpyChannel& second = *rig.legs->made.at(1);
  rig.legs->Take();
  // The first leg, answered late with a conference, moves nothing.
  rig.legs->conferences[&first] = Conference({{"sip:bob@127.0.0.1", "c", "f", "t"}});
  first.Report(Channel::StateConnected);
  // No transfer has been requested in the second set-up yet, so a completion arriving now must not
  // move the call.
  rig.remote->transferCompleted(rig.remote, 200, L"");
  EXPECT_TRUE(rig.legs->Take().empty());
  rig.proxy->RequestRecording(true);  // dropped while the set-up runs
  EXPECT_EQ(rig.legs->made.size(), 2u);
  rig.timers.Advance(0);
  rig.legs->conferences[&second] = Conference({{"sip:bob@127.0.0.1", "c", "f", "t"}});
  second.Report(Channel::StateConnected);
  // The stray reports have not disturbed the second set-up: it reaches its transfer as usual.
  EXPECT_EQ(rig.legs->Take(), V({"transfer remote sip:conf7@rec.example;isfocus;x-recording", "silence remote"}));
}

TEST(ProxyRecording, APendingStepOfADestroyedProxyNeverRuns) {
  RecordingRig rig;
  rig.Connect();
  rig.proxy->RequestRecording(true);
  // A reference of the test's own, so the leg can be examined after the proxy is gone.
  const boost::shared_ptr<SpyChannel> rec = rig.legs->made.at(0);
  rig.heard.reset();
  rig.proxy.reset();
  // The 0 ms step was still queued when the proxy went. Running the loop must neither place the
  // leg nor hang it up.
  rig.timers.Advance(0);
  EXPECT_TRUE(rec->took.empty());
}

// --- the call's own recording, and a call to a recording conference ---

TEST(ProxyRecording, ACallThatRecordsByItselfIsAskedDirectlyAndOneThatCannotIsLeftAlone) {
  RecordingRig rig;
  rig.Connect();
  rig.legs->capability[rig.remote.get()] = 1;
  rig.proxy->RequestRecording(true);
  rig.proxy->RequestRecording(false);
  // With capability 1 both requests go to the call's own leg and no recording leg is made.
  EXPECT_EQ(rig.legs->Take(), V({"record remote", "stop remote"}));
  rig.legs->capability[rig.remote.get()] = 2;
  rig.heard->Take();
  rig.proxy->RequestRecording(true);
  rig.proxy->RequestRecording(false);
  EXPECT_TRUE(rig.legs->Take().empty());
  // With capability 2 the requests vanish quietly: the listeners do not even hear a failure.
  EXPECT_TRUE(rig.heard->Take().empty());
}

TEST(ProxyRecording, ACallToARecordingConferenceIsCheckedOnceByItsUserCount) {
  // Two users lead to a recording request, three do not; everything else is the same in both
  // passes.
  for (const bool twoUsers : {true, false}) {
    RecordingRig rig;
    const resip::NameAddr conf(resip::Data("<sip:conf7@rec.example;ad-hoc-conf-id=5>"));
    auto remote = boost::make_shared<SpyChannel>(rig, L"78", conf);
    rig.legs->remote = remote.get();
    remote->state = Channel::StateConnected;
    std::vector<std::vector<std::string>> users = {{"sip:a@x", "1", "f", "t"}, {"sip:b@x", "2", "f", "t"}};
    if (!twoUsers) users.push_back({"sip:c@x", "3", "f", "t"});
    // Create makes the check itself, so the document, the connected state and the leg's name must
    // all be ready before it. That is why Connect is not used here.
    rig.legs->conferences[remote.get()] = Conference(users);
    const auto proxy = mdl::LocalCallChannelProxy::Create(rig.Context(), remote);
    EXPECT_EQ(rig.legs->Take(), twoUsers ? V({"record remote"}) : V({})) << twoUsers;
    EXPECT_NE(proxy->GetDuration(), boost::posix_time::time_duration(boost::posix_time::not_a_date_time));
    // Either way the call is its own leg; without recording the check is
    // not repeated when the call changes.
    EXPECT_EQ(proxy->CurrentChannel(), remote);
    // Another connected report must not lead to a further request in either pass.
    remote->Report(Channel::StateConnected);
    EXPECT_TRUE(rig.legs->Take().empty());
    remote->took.clear();
    proxy->HoldClick();
    EXPECT_EQ(remote->took, V({"HoldClick"}));
  }
}

}  // namespace proxy_recording_test
