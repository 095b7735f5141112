// A call the server places for the user: its requests to the fake server's
// remote call control, and how it follows the dialog of the user's device
// (a real remote call made from dialog records).
#include "engine/mycalls/http_call_channel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../http/test/fake_account.h"
#include "brisolutils/text_conversions.h"
#include "engine/app_state_manager.h"
#include "engine/contact/contact.h"
#include "engine/contact/remote_id.h"
#include "engine/http/http_manager.h"
#include "engine/mycalls/http_call_factory.h"
#include "engine/mycalls/my_calls_manager.h"
#include "engine/mycalls/remote_call_channel.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "resip/name_addr.h"
#include "support/doubles/account_double.h"
#include "support/doubles/my_calls_doubles.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace http_call_channel_test {

using mdl::DialogInfo;
using mdl::HttpCallChannel;
using mdl::IHttpCallChannel;
using mdl::ILocalCallChannel;
using testsupport::FakeAnswer;

// The user and domain here are the ones the fixture gives the account. The tests append
// "/desktop/call", "/hangup/55" or "/transfer/55" and compare the whole path, so a change of the
// user or the domain has to be made in both places.
constexpr char kRemote[] = "/api/call/remote/example.org/ann";

// Call control on, as the user's option sets it.
struct Settings : httptest::FakeSettings {
  // Only this one key is forced on. Every other integer setting falls through to the caller's
  // default, so the tests run with default behaviour except for call control.
  int GetInt(const std::wstring& key, int defaultValue) const override {
    return key == L"/general/enable-call-control" ? 1 : defaultValue;
  }
};

// The account's tickets as the server renews them: a fetch runs until the
// test answers it, and a fetched ticket replaces the first one.
struct RenewingTickets : doubles::TicketsDouble {
  // Until a renewal has delivered something, the base double's ticket is used, which the requests
  // show as t=TICKET9. After Answer(200, L"FRESH") the same call gives t=FRESH.
  std::wstring GetTicket(std::int32_t type) override {
    return fresh.empty() ? doubles::TicketsDouble::GetTicket(type) : fresh;
  }
  bool IsFetching() const override { return fetching; }
  // Starting a fetch completes nothing: the fetch stays open until Answer, so a test can look at
  // the call while it waits for its ticket. The count shows whether a refusal led to one fetch or
  // to several.
  void FetchTickets() override {
    ++fetches;
    fetching = true;
  }
  // Both fields are written before the signal goes out, because a slot may ask IsFetching or
  // GetTicket at once and must then find the fetch over and the new ticket in place. The ticket is
  // stored whatever the status is.
  void Answer(long status, const std::wstring& ticket) {
    fetching = false;
    fresh = ticket;
    fetched(status, 0);
  }
  bool fetching = false;
  int fetches = 0;
  std::wstring fresh;
};

struct Account : httptest::FakeAccount {
  using httptest::FakeAccount::FakeAccount;
  mdl::IUserTicketManager* GetUserTicketManager() override { return &tickets; }
  mdl::IAppStateManager* GetAppStateManager() override { return &appState; }
  RenewingTickets tickets;
  mdl::AppStateManager appState;
};

// A dialog of the call on one of ann's devices: she calls bob, or bob calls
// her when `incoming`; `place` is the answer place of her side.
DialogInfo Dialog(std::optional<DialogInfo::State> state, bool incoming = false,
                  const std::wstring& place = L"desktop") {
  // Every dialog made here has the same id and Call-ID. A test that needs a second call must
  // change callId itself, as the binding test does with "sip-call-2".
  DialogInfo dialog(L"d1");
  dialog.callId = L"sip-call-1";
  dialog.localTag = L"ann-tag";
  dialog.remoteTag = L"bob-tag";
  dialog.state = state;
  // An outgoing call leaves the direction at DialogInfo's own default, and the side test checks
  // that this reads as not incoming.
  if (incoming) dialog.direction = DialogInfo::receiver;
  // The local side is ann's in both directions, and the remote side is bob's. Who called whom is
  // told by the direction alone, so the identities are not swapped for an incoming call.
  dialog.local.identity = resip::Uri(resip::Data("sip:ann@example.org"));
  dialog.local.target = resip::Uri(resip::Data("sip:ann@10.0.0.1:5060"));
  dialog.local.targetParameters[L"aptype"] = place;
  dialog.remote.identity = resip::Uri(resip::Data("sip:bob@example.org"));
  dialog.remote.target = resip::Uri(resip::Data("sip:bob@10.0.0.2:5060"));
  return dialog;
}

class HttpCallChannelTest : public ::testing::Test {
 protected:
  HttpCallChannelTest() {
    // The fake server's address is known only once that member is built, so it enters the settings
    // here, before any test body can send a request.
    settings_.values[L"/server/address"] = brisol::Utf8ToWide(server_.Url(""));
    // The user id and domain in this document and the address of record below all name ann at
    // example.org, the pair that kRemote expects in the path.
    account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        std::string(R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id>)"
                    R"(</user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings>)"
                    R"(</user-info>)"));
    account_.addressOfRecord = resip::NameAddr(resip::Data("<sip:ann@example.org>"));
  }

  // An `initial` of L"55" stands for a call the server has already named, so the hang-up and
  // transfer tests can address it without placing it first. Watch runs after Create, so the log
  // holds only signals raised once the call exists.
  boost::shared_ptr<HttpCallChannel> Make(const std::wstring& number = L"+4711", const std::wstring& initial = L"") {
    const mdl::Contact bob(mdl::RemoteId(resip::NameAddr(resip::Data("\"Bob\" <sip:bob@example.org>")), false));
    auto call = HttpCallChannel::Create(account_, timers_, number, bob, L"desktop", L"extra", initial);
    Watch(call);
    return call;
  }
  // All signals of a call go into one list in the order they are raised, so comparing that list
  // also checks the order between different signals. The slots capture the fixture and not the
  // call, so watching a call does not keep it alive; the hang-up test depends on that.
  void Watch(const boost::shared_ptr<HttpCallChannel>& call) {
    connections_.push_back(call->ConnectOnStateChanged([this](ILocalCallChannel::Ptr) { seen_.push_back("state"); }));
    connections_.push_back(call->ConnectOnTerminated([this](mdl::ICallControl&, int reason, int code) {
      seen_.push_back("terminated " + std::to_string(reason) + " " + std::to_string(code));
    }));
    connections_.push_back(call->ConnectOnStopped([this](mdl::IStoppable&) { seen_.push_back("stopped"); }));
    // The number logged is the enumerator's integer value. Expected texts such as "call state 4"
    // therefore change when the enumeration is reordered.
    callStates_.push_back(call->ConnectOnCallStateChanged(
        [this](IHttpCallChannel::CallState s) { seen_.push_back("call state " + std::to_string(s)); }));
  }
  boost::shared_ptr<mdl::RemoteCallChannel> Remote(const DialogInfo& dialog) {
    return boost::make_shared<mdl::RemoteCallChannel>(account_, dialog);
  }
  // Waits for the n-th request to the server.
  testsupport::RecordedRequest Request(std::size_t n) {
    // The index starts at 0 and runs over all requests since the fixture was built, also those of
    // earlier rows in a loop. On a timeout the failure is recorded and an empty request is
    // returned instead of reading past the end, so the test goes on to its own comparisons.
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return server_.Requests().size() > n; }));
    const auto requests = server_.Requests();
    return requests.size() > n ? requests[n] : testsupport::RecordedRequest();
  }

  // The order of these members matters: the server is built from the directory's path, and the
  // account from the engine and the settings. C++ builds them in the order declared and destroys
  // them in reverse.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  Settings settings_;
  httptest::FakeEngine engine_{boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0")};
  Account account_{engine_, settings_};
  // Two clocks run in these tests. HTTP traffic moves while RunLoopUntil turns the real loop,
  // whereas back-off, delayed removal and the duration tick move only through Advance on this
  // source.
  testsupport::ManualTimerSource timers_;
  std::vector<std::string> seen_;
  // Declared after seen_, so the scoped connections are destroyed, and their slots cut, before the
  // list those slots write to.
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
  std::vector<IHttpCallChannel::CallStateSignal::Connection> callStates_;
};

// The call goes to the number given, else to the contact's address, from
// the device type given; the server's answer names the call.
TEST_F(HttpCallChannelTest, PlacingTheCallAsksTheServerAndLearnsTheCallId) {
  server_.Script("POST", "/api/call/remote/*", FakeAnswer().Json(R"({"call": {"id": "55"}})"));
  struct Row {
    std::wstring number;
    std::string query;
  };
  // The values are compared in escaped form. The plus sign must arrive as %2B, since a bare plus
  // in a query may be read as a space. With no number the contact's address is used without its
  // "sip:" scheme and with the @ as %40.
  const std::vector<Row> rows = {
      {L"+4711", "t=TICKET9&destination=%2B4711"},
      {L"", "t=TICKET9&destination=bob%40example.org"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const auto call = Make(rows[i].number);
    EXPECT_EQ(call->GetDestination(), rows[i].number.empty() ? L"bob@example.org" : rows[i].number);
    call->InitOutgoing();
    // Each row sends exactly one request, so the row's index is also the request's index.
    const auto request = Request(i);
    EXPECT_EQ(request.path, std::string(kRemote) + "/desktop/call");
    EXPECT_EQ(request.query, rows[i].query);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->GetInitialCallId() == L"55"; }));
    EXPECT_TRUE(call->IsPlacedByClient());
    EXPECT_EQ(call->GetState(), ILocalCallChannel::StateIdle);
    EXPECT_EQ(call->GetExtraInfo(), L"extra");
  }
  // The server's acceptance by itself raises none of the watched signals. The call learns its id
  // and stays idle; its state moves once a dialog is bound.
  EXPECT_TRUE(seen_.empty());
}

TEST_F(HttpCallChannelTest, ARefusedCallFails) {
  server_.Script("POST", "/api/call/remote/*",
                 FakeAnswer(409).Json(R"({"validationResult": {"destination": {"code": "X", "description": "no"}}})"));
  const auto call = Make();
  call->InitOutgoing();
  const auto request = Request(0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->GetCallState() == IHttpCallChannel::Failed; }))
      << request.path << " " << static_cast<int>(call->GetCallControlManager()->GetMakeCallStatus());
  EXPECT_EQ(call->GetState(), ILocalCallChannel::StateFailed);
  EXPECT_EQ(call->GetStateText(), L"");
  // The refusal is announced by the state signal alone: neither a call state nor a termination is
  // logged, although GetCallState already answers Failed.
  EXPECT_EQ(seen_, std::vector<std::string>{"state"});
  // Nothing is removed by itself: the user closes the row.
  EXPECT_EQ(timers_.Pending(), 0u);
}

// A stale ticket: the server's 403 is asked again 10 s later, then with a
// renewed ticket, and the call reports once, with the last answer.
TEST_F(HttpCallChannelTest, ARefusedTicketIsRenewedBeforeTheCallReports) {
  struct Row {
    long renewal;
    IHttpCallChannel::CallState state;
    std::wstring callId;
  };
  const std::vector<Row> rows = {
      {200, IHttpCallChannel::Idle, L"55"},
      {500, IHttpCallChannel::Failed, L""},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // The server keeps the requests of the earlier row, so this row's requests are counted from
    // here: base, base + 1 and base + 2.
    const std::size_t base = server_.Requests().size();
    account_.tickets.fetches = 0;
    account_.tickets.fresh.clear();
    server_.Script("POST", "/api/call/remote/*",
                   {FakeAnswer(403), FakeAnswer(403), FakeAnswer().Json(R"({"call": {"id": "55"}})")});
    seen_.clear();
    const auto call = Make();
    std::vector<mdl::callcontrol::RequestStatus> statuses;
    // Connected before InitOutgoing, so that the Pending raised when the request starts is
    // recorded too.
    const auto status = call->GetCallControlManager()->ConnectOnMakeCallStatusChanged(
        [&](mdl::callcontrol::RequestStatus s, const mdl::callcontrol::OperationResult&) { statuses.push_back(s); });
    call->InitOutgoing();
    Request(base);
    // The first refusal waits for its back-off, and nothing has reported.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return timers_.Pending() > 0; }));
    EXPECT_EQ(statuses, std::vector<mdl::callcontrol::RequestStatus>{mdl::callcontrol::RequestStatus::Pending});
    timers_.Advance(10000);
    Request(base + 1);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return account_.tickets.fetches == 1; }));
    // The second 403 starts the fetch and is not reported either: Pending is still the only
    // status, and the call has not failed.
    EXPECT_EQ(statuses.size(), 1u);
    EXPECT_EQ(call->GetCallState(), IHttpCallChannel::Idle);
    // Both rows hand over the same ticket, so the status alone decides whether a third request
    // follows.
    account_.tickets.Answer(rows[i].renewal, L"FRESH");
    if (rows[i].renewal == 200) {
      const auto again = Request(base + 2);
      EXPECT_EQ(again.query, "t=FRESH&destination=%2B4711");
    }
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return statuses.size() == 2; }));
    // Completed means that the exchange is over, not that it succeeded: the row with the failed
    // renewal ends with it as well. The outcome is read from the call state below.
    EXPECT_EQ(statuses.back(), mdl::callcontrol::RequestStatus::Completed);
    // For the failed renewal the expected id is empty, as it has been from the start, so this wait
    // holds at once; only the successful row really waits here.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->GetInitialCallId() == rows[i].callId; }));
    EXPECT_EQ(call->GetCallState(), rows[i].state);
    // Three requests are the refusal, the repeat after the back-off, and the one with the new
    // ticket. When the renewal fails, the third is never sent.
    EXPECT_EQ(server_.Requests().size() - base, rows[i].renewal == 200 ? 3u : 2u);
    EXPECT_EQ(statuses.size(), 2u);
  }
}

// The dialog of a call the server placed carries the server's id as
// "brisol-cti-initial-callid"; without it the Call-ID becomes the call's id.
TEST_F(HttpCallChannelTest, BindingTakesTheServersIdFromTheDialog) {
  // Two ids meet in this test: the server's id, 55, which the dialog carries as a parameter, and
  // the dialog's SIP Call-ID, which is answered separately as the CTI call id.
  DialogInfo tagged = Dialog(DialogInfo::trying);
  tagged.local.targetParameters[L"brisol-cti-initial-callid"] = L"55";
  const auto call = Make(L"+4711", L"55");
  const auto remote = Remote(tagged);
  call->SetRemoteCallChannel(remote);
  EXPECT_EQ(call->GetRemoteCallChannel(), remote);
  EXPECT_EQ(call->GetInitialCallId(), L"55");
  EXPECT_EQ(call->GetCTICallId(), L"sip-call-1");
  EXPECT_TRUE(call->HasCTICallId(L"sip-call-1"));

  // A second dialog is refused; the first stays bound, the id unchanged.
  DialogInfo other = Dialog(DialogInfo::confirmed);
  other.callId = L"sip-call-2";
  call->SetRemoteCallChannel(Remote(other));
  EXPECT_EQ(call->GetRemoteCallChannel(), remote);
  EXPECT_EQ(call->GetInitialCallId(), L"55");

  const auto untagged = Make(L"+4711", L"55");
  untagged->SetRemoteCallChannel(Remote(Dialog(DialogInfo::trying)));
  // The id 55 given at creation does not survive a dialog without the parameter: the Call-ID
  // replaces it.
  EXPECT_EQ(untagged->GetInitialCallId(), L"sip-call-1");
}

TEST_F(HttpCallChannelTest, TheCallFollowsItsDialog) {
  const auto call = Make();
  // One record is changed in place and reported again with the same id and Call-ID, so the updates
  // below are all about the dialog the channel was made with.
  DialogInfo dialog = Dialog(DialogInfo::proceeding);
  const auto remote = Remote(dialog);
  call->SetRemoteCallChannel(remote);
  EXPECT_TRUE(seen_.empty()) << "proceeding alone changes nothing";
  struct Step {
    DialogInfo::State state;
    ILocalCallChannel::State shown;
    std::wstring text;
    std::vector<std::string> signals;
  };
  // Each row is one update and exactly the signals it may raise. The repeated early and confirmed
  // rows expect none, since an update that leaves the state as it was must stay silent. Trying
  // already shows the calling state, but the text appears only with early.
  const std::vector<Step> steps = {
      {DialogInfo::trying, ILocalCallChannel::StateCalling, L"", {"state", "call state 1"}},
      {DialogInfo::early, ILocalCallChannel::StateCalling, L"Calling", {"state", "call state 2"}},
      {DialogInfo::early, ILocalCallChannel::StateCalling, L"Calling", {}},
      {DialogInfo::confirmed, ILocalCallChannel::StateConnected, L"Connected", {"state", "call state 3"}},
      {DialogInfo::confirmed, ILocalCallChannel::StateConnected, L"Connected", {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    seen_.clear();
    dialog.state = step.state;
    remote->UpdateDialog(dialog);
    EXPECT_EQ(seen_, step.signals);
    EXPECT_EQ(call->GetState(), step.shown);
    EXPECT_EQ(call->GetStateText(), step.text);
  }
  EXPECT_EQ(call->GetSelectedDevice(), L"desktop");
  // One tick runs, started once.
  EXPECT_EQ(timers_.Pending(), 1u);

  seen_.clear();
  dialog.state = DialogInfo::terminated;
  dialog.event = DialogInfo::ctiRemoteEarlyTerminate;
  // The dialog's code travels with its end: 486, SIP's "Busy Here", is the second number of the
  // termination signal and also the status in the failure info. Event and code are set before
  // UpdateDialog so that they arrive in the same update as the terminated state.
  dialog.code = 486;
  remote->UpdateDialog(dialog);
  EXPECT_EQ(seen_, (std::vector<std::string>{"state", "call state 4", "terminated 4 486"}));
  mdl::CallFailureInfo failure;
  ASSERT_TRUE(call->GetFailureInfo(failure));
  EXPECT_EQ(failure.statusCode, 486);
  EXPECT_EQ(call->GetTerminatedReason(), 4);
  EXPECT_TRUE(call->IsTerminated());

  seen_.clear();
  dialog.state = DialogInfo::confirmed;
  remote->UpdateDialog(dialog);
  EXPECT_TRUE(seen_.empty()) << "an ended call follows its dialog no more";
}

// Whose side the user is on decides the texts and the device selected.
TEST_F(HttpCallChannelTest, TheUsersSideAndAnswerPlace) {
  struct Row {
    const char* name;
    bool incoming;
    std::wstring place;
    ILocalCallChannel::State shown;
    std::wstring text;
    std::wstring device;
  };
  // All rows use an early dialog, so the difference between ringing and calling comes from the
  // direction alone. The answer place is translated for the device: "mobile_voip" becomes
  // "mobile", while a place with no counterpart leaves the device the call was created with.
  const std::vector<Row> rows = {
      {"ringing on ann's mobile", true, L"mobile_voip", ILocalCallChannel::StateRinging, L"Ringing", L"mobile"},
      {"ann calling from the desk phone", false, L"desktop", ILocalCallChannel::StateCalling, L"Calling", L"desktop"},
      {"a device call control cannot name", true, L"VOZERUDIV", ILocalCallChannel::StateRinging, L"Ringing", L"fxs"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const mdl::Contact bob(mdl::RemoteId(resip::NameAddr(resip::Data("<sip:bob@example.org>")), false));
    // Created with "fxs", which no translated place in the rows yields. If the device still reads
    // "fxs" after binding, it was left alone; any other value came from the dialog.
    const auto call = HttpCallChannel::Create(account_, timers_, L"", bob, L"fxs", L"", L"");
    call->SetRemoteCallChannel(Remote(Dialog(DialogInfo::early, row.incoming, row.place)));
    EXPECT_EQ(call->IsIncoming(), row.incoming);
    EXPECT_EQ(call->GetState(), row.shown);
    EXPECT_EQ(call->GetStateText(), row.text);
    EXPECT_EQ(call->GetSelectedDevice(), row.device);
  }
}

// The tick counts from the dialog's own start.
TEST_F(HttpCallChannelTest, DurationCountsFromTheDialogsAge) {
  for (const int age : {30, -5}) {
    SCOPED_TRACE(age);
    const auto call = Make();
    DialogInfo dialog = Dialog(DialogInfo::confirmed);
    dialog.duration = age;
    std::optional<boost::posix_time::time_duration> first;
    const auto c = call->ConnectOnDurationChanged(
        [&](ILocalCallChannel::Ptr, const boost::posix_time::time_duration& d) {
          // Only the first tick is kept, because it shows the offset the count started from.
          if (!first) first = d;
        });
    call->SetRemoteCallChannel(Remote(dialog));
    timers_.Advance(1000);
    ASSERT_TRUE(first);
    // An age of 30 gives 31 s at the first tick. The negative age counts as 0, so -5 gives 1 s.
    EXPECT_EQ(*first, boost::posix_time::seconds(std::max(age, 0) + 1));
    EXPECT_EQ(call->GetDuration(), boost::posix_time::seconds(0));
    // Stops the repeating tick, so that the next age starts without the former call's tick in the
    // shared timer source.
    call->StopDurationTimer();
  }
}

// The hang-up reports the call stopped at once; an answer, also a refusal,
// removes it 400 ms later; without one it stays ended.
TEST_F(HttpCallChannelTest, HangingUpRemovesTheCallOnceTheServerAnswered) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    bool removed;
  };
  const std::vector<Row> rows = {
      {"accepted", FakeAnswer(200), true},
      {"refused", FakeAnswer(500), true},
      {"no answer", FakeAnswer::Close(), false},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    server_.Script("POST", "/api/call/remote/*", rows[i].answer);
    seen_.clear();
    boost::weak_ptr<HttpCallChannel> weak;
    {
      // The call is a local of this block so that the test's own reference ends with it. What the
      // weak pointer finds afterwards is kept alive by something else, here the pending removal.
      const auto call = Make(L"+4711", L"55");
      weak = call;
      bool answered = false;
      // Connected after the call's own slot: the call has seen the answer.
      const auto c = call->GetCallControlManager()->ConnectOnHangupCallStatusChanged(
          [&](mdl::callcontrol::RequestStatus s, const mdl::callcontrol::OperationResult&) {
            // Completed is reported for the dropped connection too, so this flag marks the end of
            // the exchange, not that the server replied.
            answered = s == mdl::callcontrol::RequestStatus::Completed;
          });
      call->HangupClick();
      EXPECT_EQ(seen_, std::vector<std::string>{"stopped"});
      const auto request = Request(i);
      EXPECT_EQ(request.path, std::string(kRemote) + "/hangup/55");
      ASSERT_TRUE(testsupport::RunLoopUntil([&] { return answered; }))
          << static_cast<int>(call->GetCallControlManager()->GetHangupCallStatus()) << " " << request.path;
      EXPECT_TRUE(call->IsTerminated());
    }
    EXPECT_EQ(static_cast<bool>(weak.lock()), rows[i].removed) << "a removal pending holds the call";
    // The manual clock has not moved since the answer, so 399 ms and then 1 ms test the delay at
    // its exact edge: nothing new at 399, the removal at 400.
    timers_.Advance(399);
    EXPECT_EQ(seen_, std::vector<std::string>{"stopped"});
    timers_.Advance(1);
    if (rows[i].removed) {
      // Both removed rows expect the same entries, so the code told is 200 even where the server
      // refused with 500. The reason is 3 here, unlike the 4 of a call ended by its dialog.
      EXPECT_EQ(seen_, (std::vector<std::string>{"stopped", "call state 4", "terminated 3 200", "state"}));
    } else {
      EXPECT_EQ(seen_, std::vector<std::string>{"stopped"});
    }
  }
}

TEST_F(HttpCallChannelTest, TransferOpenedCancelledAndAsked) {
  server_.Script("POST", "/api/call/remote/*", FakeAnswer(200));
  const auto call = Make(L"+4711", L"55");
  // Opening and cancelling a transfer sends nothing: the first request the server sees in this
  // test is the one from TransferTo.
  call->TransferClick();
  EXPECT_EQ(call->GetState(), ILocalCallChannel::StateTransferring);
  EXPECT_EQ(call->GetStateText(), L"Transfer Started");
  EXPECT_TRUE(call->IsInTransferMode());
  EXPECT_EQ(account_.appState.GetTransferChannel(), call.get());
  call->TransferCancelClick();
  // Cancelling puts the call into the confirmed state even though no dialog was ever bound to it.
  EXPECT_EQ(call->GetCallState(), IHttpCallChannel::Confirmed);
  EXPECT_FALSE(call->IsInTransferMode());
  EXPECT_EQ(account_.appState.GetTransferChannel(), nullptr);

  const mdl::RemoteId carol(resip::NameAddr(resip::Data("<sip:carol@example.org>")), false);
  // The state changes at once, before the server has answered, and the result says only that the
  // request is under way.
  EXPECT_EQ(call->TransferTo(carol, false, false, false, false, false), mdl::ICallControl::OperationPending);
  EXPECT_EQ(call->GetState(), ILocalCallChannel::StateBlindTransferring);
  const auto request = Request(0);
  EXPECT_EQ(request.path, std::string(kRemote) + "/transfer/55");
  // The query is compared as a whole string, so the order of the parameters counts. Here the
  // destination comes before the ticket, the reverse of placing a call.
  EXPECT_EQ(request.query, "destination=carol%40example.org&t=TICKET9");
  // One entry each for opening, cancelling and asking. The call state changed on the way without a
  // call state signal.
  EXPECT_EQ(seen_, (std::vector<std::string>{"state", "state", "state"}));
}

// Park and transfer only on a connected call that is no follow-me or
// recorder leg; a conference by either side's media service.
TEST_F(HttpCallChannelTest, WhatTheDialogAllows) {
  struct Row {
    const char* name;
    DialogInfo::State state;
    std::wstring localService, remoteService, remoteKey;
    bool park, conference;
  };
  // The park column is also the expectation for CanTransfer, so the two are allowed or refused
  // together. The conference flag is independent of them: a conference can still be parked and
  // transferred.
  const std::vector<Row> rows = {
      {"connected", DialogInfo::confirmed, L"", L"", L"", true, false},
      {"ringing", DialogInfo::early, L"", L"", L"", false, false},
      {"recorder", DialogInfo::confirmed, L"", L"voice_rec", L"", false, false},
      {"follow-me", DialogInfo::confirmed, L"", L"", L"fnr", false, false},
      {"conference here", DialogInfo::confirmed, L"conference", L"", L"", true, true},
      {"conference there", DialogInfo::confirmed, L"", L"conference", L"", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DialogInfo dialog = Dialog(row.state);
    // A parameter is written only when the row names one, so in the other rows the key is absent
    // rather than present with an empty value.
    if (!row.localService.empty()) dialog.local.targetParameters[L"brisol-media-service"] = row.localService;
    if (!row.remoteService.empty()) dialog.remote.targetParameters[L"brisol-media-service"] = row.remoteService;
    if (!row.remoteKey.empty()) dialog.remote.targetParameters[row.remoteKey] = L"1";
    const auto call = Make();
    EXPECT_FALSE(call->GetParkState()) << "nothing bound";
    call->SetRemoteCallChannel(Remote(dialog));
    EXPECT_EQ(call->GetParkState(), row.park);
    EXPECT_EQ(call->CanTransfer(), row.park);
    EXPECT_EQ(call->IsConference(), row.conference);
    call->StopDurationTimer();
  }
}

// The end of the remote call ends the channel for its listeners.
TEST_F(HttpCallChannelTest, TheEndOfTheRemoteCallEndsTheCall) {
  const auto call = Make();
  DialogInfo dialog = Dialog(DialogInfo::confirmed);
  dialog.event = DialogInfo::remoteBye;
  const auto remote = Remote(dialog);
  call->SetRemoteCallChannel(remote);
  // Binding a confirmed dialog raises signals of its own; they are dropped so that only those of
  // the removal are compared.
  seen_.clear();
  remote->RemoveDialog(dialog);
  // Removing the dialog raises no state entry, unlike an update to the terminated state, which
  // logs "state" first. The code is 0 because this dialog was given none.
  EXPECT_EQ(seen_, (std::vector<std::string>{"call state 4", "terminated 4 0"}));
  call->StopDurationTimer();
}

// The factory makes a call for a dialog this client may drive as one on
// this client, known by the dialog's server id.
TEST_F(HttpCallChannelTest, TheFactorysCallForADialog) {
  mdl::HttpCallFactory factory(timers_);
  DialogInfo dialog = Dialog(DialogInfo::confirmed);
  dialog.local.targetParameters[L"brisol-cti-initial-callid"] = L"77";
  const auto remote = Remote(dialog);
  const auto bob = std::make_shared<mdl::Contact>(
      mdl::RemoteId(resip::NameAddr(resip::Data("<sip:bob@example.org>")), false));
  const auto call = factory.CreateFromRemoteCall(account_, L"bob@example.org", bob, remote);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->GetInitialCallId(), L"77");
  EXPECT_EQ(call->GetSelectedDevice(), L"soft");
  EXPECT_FALSE(call->IsPlacedByClient());
  // Without a contact the factory makes no call and returns an empty pointer, which a caller has
  // to check for.
  EXPECT_FALSE(factory.CreatePlacedCall(account_, L"1", nullptr, L"soft", L"", L""));
}

// The my-calls manager with the account's factory: a call it placed takes
// the dialog that carries the server's id, and follows it.
TEST_F(HttpCallChannelTest, TheManagerBindsTheDialogOfACallItPlaced) {
  server_.Script("POST", "/api/call/remote/*", FakeAnswer().Json(R"({"call": {"id": "55"}})"));
  // Stands in for the manager of remote calls: Report and End play a dialog's arrival and its end.
  // It and the factory are declared before the manager built from them, so they outlive it.
  doubles::RemoteCallManagerDouble dialogs;
  mdl::HttpCallFactory factory(timers_);
  mdl::MyCallsManager manager(mdl::MyCallsManagerParts{account_, dialogs, factory, nullptr});
  const auto bob = std::make_shared<mdl::Contact>(
      mdl::RemoteId(resip::NameAddr(resip::Data("<sip:bob@example.org>")), false));
  const IHttpCallChannel::Ptr call = manager.CreateHttpChannel(L"+4711", bob, L"desktop", L"");
  ASSERT_TRUE(call);
  call->InitOutgoing();
  // The id has to be known before the dialog is reported, because the two are matched by it: the
  // call holds 55 and the dialog below carries 55.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->GetInitialCallId() == L"55"; }));

  auto dialog = boost::make_shared<doubles::RemoteCallDouble>(L"sip-call-9");
  dialog->state = mdl::IRemoteCallChannel::Confirmed;
  dialog->from = mdl::RemoteId(resip::NameAddr(resip::Data("<sip:ann@example.org>")), false);
  dialog->to = mdl::RemoteId(resip::NameAddr(resip::Data("<sip:bob@example.org>")), false);
  dialog->fromAnswerPlace = L"mobile_voip";
  dialog->localParams[L"brisol-cti-initial-callid"] = L"55";
  dialogs.Report(dialog);
  // Still one call: the dialog was bound to the call already in the list, and no second one was
  // made for it.
  EXPECT_EQ(manager.GetHttpCallCount(), 1u);
  EXPECT_EQ(call->GetRemoteCallChannel(), dialog);
  EXPECT_EQ(call->GetState(), ILocalCallChannel::StateConnected);
  EXPECT_EQ(call->GetSelectedDevice(), L"mobile");

  std::vector<IHttpCallChannel::Ptr> removed;
  const auto c = manager.ConnectOnHttpCallRemoved([&](IHttpCallChannel::Ptr r) { removed.push_back(r); });
  dialogs.End(dialog);
  // The listener is handed the very object CreateHttpChannel returned, so it can find its row by
  // pointer.
  EXPECT_EQ(removed, std::vector<IHttpCallChannel::Ptr>{call});
  EXPECT_EQ(manager.GetHttpCallCount(), 0u);
  call->StopDurationTimer();
}

// A call hung up before its dialog came leaves the manager's list once the
// server has answered, instead of staying there for ever.
TEST_F(HttpCallChannelTest, AHungUpCallWithoutADialogLeavesTheManager) {
  server_.Script("POST", "/api/call/remote/*", FakeAnswer().Json(R"({"call": {"id": "55"}})"));
  doubles::RemoteCallManagerDouble dialogs;
  mdl::HttpCallFactory factory(timers_);
  mdl::MyCallsManager manager(mdl::MyCallsManagerParts{account_, dialogs, factory, nullptr});
  std::vector<IHttpCallChannel::Ptr> removed;
  const auto c = manager.ConnectOnHttpCallRemoved([&](IHttpCallChannel::Ptr r) { removed.push_back(r); });
  const auto bob = std::make_shared<mdl::Contact>(
      mdl::RemoteId(resip::NameAddr(resip::Data("<sip:bob@example.org>")), false));
  const IHttpCallChannel::Ptr call = manager.CreateHttpChannel(L"+4711", bob, L"desktop", L"");
  call->InitOutgoing();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->GetInitialCallId() == L"55"; }));
  call->HangupClick();
  // No dialog is bound, so no duration tick runs, and a pending timer can only be the removal that
  // the server's answer to the hang-up started. Advancing earlier would move the clock before that
  // timer exists.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return timers_.Pending() > 0; }));
  // The call stays listed during the delay and leaves only when the 400 ms have passed.
  EXPECT_EQ(manager.GetHttpCallCount(), 1u);
  timers_.Advance(400);
  EXPECT_EQ(removed, std::vector<IHttpCallChannel::Ptr>{call});
  EXPECT_EQ(manager.GetHttpCallCount(), 0u);
}

}  // namespace http_call_channel_test
