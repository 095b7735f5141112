/*
 * Drives the event feed through doubles of the account's managers and checks the JSON texts that
 * arrive on the notification centre. A test sets a double's fields, fires its signal and reads
 * what the listener collected. Where the exact form matters the whole text is compared, member
 * order and indentation included; elsewhere it is parsed back and single members are read. Since
 * the feed posts on the shared centre, listeners pick out its events by name.
 */
#include "engine/rest/account_service_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "engine/contact/remote_id.h"
#include "engine/http/test/fake_account.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/uri.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/cti_call_channel_double.h"
#include "support/doubles/presence_doubles.h"
#include "support/doubles/server_service_doubles.h"

namespace account_service_events_test {

// Hands out a double for each manager the feed asks for, so ConnectEvents connects to all four.
// Tests reach the doubles as public members to set their data and fire their signals.
struct Account : httptest::FakeAccount {
  Account() : httptest::FakeAccount(engine, settings) {}
  mdl::IQueueManager* GetQueueManager() override { return &queues; }
  mdl::IMyCallsManager* GetMyCallsManager() override { return &calls; }
  mdl::presence::IPersonalPresenceManager* GetPersonalPresenceManager() override { return &presence; }
  mdl::ICTICallManager* GetCTICallManager() override { return &cti; }
  httptest::FakeEngine engine{nullptr};
  httptest::FakeSettings settings;
  doubles::QueueManagerDouble queues;
  doubles::MyCallsManagerDouble calls;
  doubles::PersonalPresenceDouble presence;
  doubles::CtiCallManagerDouble cti;
};

// An account, a connected feed and the events posted so far, oldest first. Members are destroyed
// in reverse order: the listener goes before the vector it writes to, and the feed before the
// account it refers to.
struct Rig {
  Rig() {
    listening = mdl::NotificationCentre::Instance()->Connect([this](const boost::shared_ptr<mdl::NotificationBase>& notification) {
      // The centre is shared, so other notifications may pass by; the name is checked before the
      // cast, which would throw on another payload type.
      if (notification->GetName() == sdk::rest::kJavascriptEvent) {
        events.push_back(boost::any_cast<std::wstring>(notification->GetData()));
      }
    });
    feed.ConnectEvents();
  }
  Account account;
  sdk::rest::AccountServiceEvents feed{account};
  std::vector<std::wstring> events;
  boost::signals2::scoped_connection listening;
};

// Night mode, reason, length and last are left at their defaults, so the expected text also shows
// how unset fields look: "false", "", "0" and "".
mdl::QueueInfo Queue() {
  mdl::QueueInfo queue;
  queue.id = L"q1";
  queue.domain = L"example.org";
  queue.active = true;
  queue.queueType = L"ACD";
  queue.description = L"Sales & \"Support\"";
  queue.next = L"00:01:10";
  queue.agents = 5;
  queue.freeAgents = 2;
  return queue;
}

// What the pages receive of the queues, word for word.
TEST(AccountServiceEventsTest, QueueEventsCarryEveryFieldAsText) {
  Rig r;
  // The list is set before the signal fires: the signal carries no data, the feed reads the queues
  // from the manager when it hears it.
  r.account.queues.queues = {Queue()};
  r.account.queues.changed();
  ASSERT_EQ(r.events.size(), 1u);
  // In the raw literal a backslash is a real character of the output: the quotes of the
  // description arrive escaped, the & as it is.
  EXPECT_EQ(r.events[0], LR"({
    "eventType": "queueEvent",
    "queues": [
        {
            "id": "q1",
            "domain": "example.org",
            "isActive": "true",
            "isNightmote": "false",
            "type": "ACD",
            "reason": "",
            "description": "Sales & \"Support\"",
            "length": "0",
            "next": "00:01:10",
            "last": "",
            "agents": "5",
            "freeAgent": "2"
        }
    ]
}
)");
  r.account.queues.queues.clear();
  // With no queue left the node has no children and is written as a scalar, so the pages get ""
  // where an array stood before.
  r.account.queues.changed();
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[1], L"{\n    \"eventType\": \"queueEvent\",\n    \"queues\": \"\"\n}\n");
}

// A call's record, its changes and its end; a target parameter's value
// reaches the page as the server sent it, a "." in its name nests.
TEST(AccountServiceEventsTest, RemoteCallsAreToldFromStartToEnd) {
  Rig r;
  const auto call = boost::make_shared<doubles::RemoteCallDouble>(L"dialog-1");
  auto& remote = *call;
  // No number, so "fromNumber" falls back to the address; the name ends in a character past U+FFFF
  // for the surrogate check below.
  remote.from = mdl::RemoteId(L"", L"bob@example.org", L"Bob \U0001F600", L"", false);
  remote.fromAnswerPlace = L"desk";
  // One plain name with quotes in its value, and one dotted name with a slash in its value, for
  // nesting and escaping together.
  remote.remoteParams = {{L"a", L"say \"hi\""}, {L"x.y", L"1/2"}};
  r.account.calls.created(call);
  remote.updated();
  r.account.calls.terminated(call);
  // Fired after the end: the feed has dropped its connection by then, so the count below is 3 and
  // not 4.
  remote.updated();
  ASSERT_EQ(r.events.size(), 3u);
  boost::property_tree::wptree created;
  std::wistringstream text(r.events[0]);
  // Reading the text back with an ordinary JSON parser shows that it is well formed and that the
  // escapes give the original values again.
  boost::property_tree::read_json(text, created);
  EXPECT_EQ(created.get<std::wstring>(L"eventType"), L"remoteCallCreated");
  EXPECT_EQ(created.get<std::wstring>(L"callId"), L"dialog-1");
  EXPECT_EQ(created.get<std::wstring>(L"fromNumber"), L"bob@example.org");
  // A party that was not set still has its members, as empty texts.
  EXPECT_EQ(created.get<std::wstring>(L"toNumber"), L"");
  EXPECT_EQ(created.get<std::wstring>(L"fromAnswerPlace"), L"desk");
  EXPECT_EQ(created.get<std::wstring>(L"remoteParams.a"), L"say \"hi\"");
  EXPECT_EQ(created.get<std::wstring>(L"remoteParams.x.y"), L"1/2");
  // Parameters are the other way round: with none set the member is missing, not empty.
  EXPECT_FALSE(created.get_child_optional(L"localParams"));
  // Past U+FFFF as a surrogate pair, which JSON readers join again.
  EXPECT_NE(r.events[0].find(L"\"fromDisplayName\": \"Bob \\uD83D\\uDE00\""), std::wstring::npos) << r.events[0];
  // The raw text, since parsing would hide the form: x stands at 8 spaces inside "remoteParams", y
  // at 12, and the slash is written as \/.
  EXPECT_NE(r.events[0].find(L"\"x\": {\n            \"y\": \"1\\/2\"\n        }"), std::wstring::npos) << r.events[0];
  EXPECT_NE(r.events[1].find(L"\"eventType\": \"remoteCallUpdated\""), std::wstring::npos);
  EXPECT_EQ(r.events[2], L"{\n    \"eventType\": \"remoteCallTerminated\",\n    \"callId\": \"dialog-1\"\n}\n");
}

// Everything the pages read of a call on another device, word for word:
// the parties and whether each is the organisation's own, the call's place
// and state, who parked it, the referrer's forwarding rule; and which of
// the members only come when there is something to tell.
TEST(AccountServiceEventsTest, RemoteCallsCarryTheWholeRecord) {
  Rig r;
  const auto call = boost::make_shared<doubles::RemoteCallDouble>(L"dialog-2");
  // Number and address both given: the number, 100, is expected. `to` below has only an address,
  // which takes its place.
  call->from = mdl::RemoteId(L"100", L"ann@example.org", L"Ann", L"", false);
  call->to = mdl::RemoteId(L"", L"bob@example.org", L"", L"", false);
  call->fromInternal = true;
  call->stateText = L"Parked";
  call->toAnswerPlace = L"mobile";
  call->canPickUp = true;
  call->info = L"Invoice 42";
  // Name and number both known: "parkedBy" is expected to be the name.
  call->history = mdl::IRemoteCallChannel::HistoryNote{mdl::IRemoteCallChannel::HistoryNote::Parked, L"Carol", L"300"};
  // %C3%A9 is the UTF-8 form of U+00E9. It has to arrive as that one character, unescaped, as it
  // lies within Latin-1.
  call->referredBy = resip::Uri(resip::Data("sip:carol@example.org;fnrid=r%C3%A9gle-7"));
  // The desk phone's call under the server's control is this dialog.
  const auto desk = boost::make_shared<doubles::CtiCallChannelDouble>();
  // The same id as the dialog's, which is what makes "isMonitored" true in the record.
  desk->ctiCallId = L"dialog-2";
  r.account.cti.calls = {desk};
  r.account.calls.created(call);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0], LR"({
    "eventType": "remoteCallCreated",
    "callId": "dialog-2",
    "fromDisplayName": "Ann",
    "fromNumber": "100",
    "fromInternal": "true",
    "toDisplayName": "",
    "toNumber": "bob@example.org",
    "toInternal": "false",
    "isLocalCall": "false",
    "isOwnDevice": "false",
    "isMonitored": "true",
    "parkedBy": "Carol",
    "stateName": "Parked",
    "fromAnswerPlace": "",
    "toAnswerPlace": "mobile",
    "pickupState": "true",
    "info": "Invoice 42",
    "fnrid": "r)" L"\u00e9" LR"(gle-7"
}
)");

  // One case for the optional members. A null expectation means that the member must be missing,
  // which is not the same as being there with an empty text.
  struct Row {
    const char* name;
    std::optional<mdl::IRemoteCallChannel::HistoryNote> history;
    std::optional<resip::Uri> referredBy;
    const wchar_t* parkedBy;  // null: left out
    const wchar_t* fnrid;     // null: left out
  };
  using Note = mdl::IRemoteCallChannel::HistoryNote;
  // For "parkedBy": the number steps in for a missing name, nothing known leaves it out, and so
  // does a kind other than Parked even with a name. For "fnrid": no parameter and an empty one
  // both leave it out.
  const Row rows[] = {
      {"no history, nobody referred", std::nullopt, std::nullopt, nullptr, nullptr},
      {"parked by someone without a name", Note{Note::Parked, L"", L"300"}, std::nullopt, L"300", nullptr},
      {"parked by nobody known", Note{Note::Parked, L"", L""}, std::nullopt, nullptr, nullptr},
      {"diverted, not parked", Note{Note::Diverted, L"Carol", L"300"}, std::nullopt, nullptr, nullptr},
      {"a referrer without a rule", std::nullopt, resip::Uri(resip::Data("sip:carol@example.org")), nullptr, nullptr},
      {"a referrer with an empty rule", std::nullopt, resip::Uri(resip::Data("sip:carol@example.org;fnrid=")), nullptr,
       nullptr},
      {"a rule", std::nullopt, resip::Uri(resip::Data("sip:carol@example.org;fnrid=7")), nullptr, L"7"},
  };
  // Without the desk phone's channel the same call is no longer monitored; the feed has to find
  // that out anew for each event.
  r.account.cti.calls.clear();
  for (const Row& row : rows) {
    // The rows change one and the same call, whose "updated" the feed connected to when it was
    // created above. Each row sets both fields, so nothing of the row before is left.
    call->history = row.history;
    call->referredBy = row.referredBy;
    // Emptied so that the count of 1 belongs to this row alone.
    r.events.clear();
    call->updated();
    ASSERT_EQ(r.events.size(), 1u) << row.name;
    boost::property_tree::wptree told;
    std::wistringstream text(r.events[0]);
    boost::property_tree::read_json(text, told);
    EXPECT_EQ(told.get<std::wstring>(L"eventType"), L"remoteCallUpdated") << row.name;
    EXPECT_EQ(told.get<std::wstring>(L"isMonitored"), L"false") << row.name;
    // The default comes back only for a missing member; an empty "parkedBy" would read as "" and
    // fail the comparison.
    EXPECT_EQ(told.get<std::wstring>(L"parkedBy", L"(left out)"), row.parkedBy ? row.parkedBy : L"(left out)")
        << row.name;
    EXPECT_EQ(told.get<std::wstring>(L"fnrid", L"(left out)"), row.fnrid ? row.fnrid : L"(left out)") << row.name;
  }
}

// The own presence as the server told it, with the user of the account's
// configuration.
TEST(AccountServiceEventsTest, PresenceEventsCarryTheOwnPresence) {
  Rig r;
  r.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><user-id>alice</user-id></user-settings><sip-server-settings><domain>example.org"
      "</domain></sip-server-settings></user-info>");
  r.account.presence.activity = {L"meeting", std::wstring(L"2026-12-19T18:00:00Z")};
  // Reaches the page as a number in text form, "2" in the expected event.
  r.account.presence.availability = mdl::presence::kNotAvailable;
  r.account.presence.role = L"sales";
  r.account.presence.note = L"Back at 3/4 \u00e9 \u2192";
  r.account.presence.presenceChanged();
  ASSERT_EQ(r.events.size(), 1u);
  // Latin-1 as it is, past it escaped; the end of the activity stays out.
  EXPECT_EQ(r.events[0], LR"({
    "eventType": "presence",
    "user": "alice@example.org",
    "activity": "meeting",
    "available": "2",
    "role": "sales",
    "note": "Back at 3\/4 )" L"\u00e9" LR"( \u2192"
}
)");
}

// A CTI call's object reaches the page as the server wrote it (its names,
// nested objects and arrays, its scalars as texts); its end carries the id.
TEST(AccountServiceEventsTest, CTICallEventsCopyTheServersCallObject) {
  Rig r;
  boost::property_tree::wptree raw;
  // A number, a boolean, a nested object and an array: the shapes whose passage through the tree
  // is checked. The parser keeps 12 and true as plain texts, so they come out quoted.
  std::wistringstream json(LR"({"callId": "c7", "status": "ACTIVE", "duration": 12, "inbound": true,
                                "remoteParty": {"name": "Bob"}, "deviceIds": ["d1", "d2"]})");
  boost::property_tree::read_json(json, raw);
  const auto call = boost::make_shared<doubles::CtiCallChannelDouble>();
  call->ctiCallId = L"c7";
  // The feed copies this raw tree, while the log lines and the end event use the channel's own
  // ctiCallId; both are set to c7.
  call->info.SetRawCall(L"c7", raw);
  r.account.cti.created(call);
  r.account.cti.updated(call);
  r.account.cti.terminated(call);
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[0], LR"({
    "eventType": "ctiCallCreated",
    "call": {
        "callId": "c7",
        "status": "ACTIVE",
        "duration": "12",
        "inbound": "true",
        "remoteParty": {
            "name": "Bob"
        },
        "deviceIds": [
            "d1",
            "d2"
        ]
    }
}
)");
  // The first comma follows the event type, so the text is compared in two halves: the type
  // differs from the created event, and what comes after it has to be identical.
  EXPECT_EQ(r.events[1].substr(0, r.events[1].find(L',')), L"{\n    \"eventType\": \"ctiCallUpdated\"");
  EXPECT_EQ(r.events[1].substr(r.events[1].find(L',')), r.events[0].substr(r.events[0].find(L',')));
  EXPECT_EQ(r.events[2], L"{\n    \"eventType\": \"ctiCallTerminated\",\n    \"callId\": \"c7\"\n}\n");
}

// After the feed is gone, nothing of the account's managers reaches it.
TEST(AccountServiceEventsTest, ADestroyedFeedHearsNoMore) {
  // Built without the Rig, because here the feed has to go while the account and the listener live
  // on.
  Account account;
  std::vector<std::wstring> events;
  boost::signals2::scoped_connection listening =
      mdl::NotificationCentre::Instance()->Connect([&](const boost::shared_ptr<mdl::NotificationBase>& n) {
        if (n->GetName() == sdk::rest::kJavascriptEvent) events.push_back(L"event");
      });
  {
    sdk::rest::AccountServiceEvents feed{account};
    feed.ConnectEvents();
    // Fired once while the feed lives, to show that it was connected: without this a feed that
    // never worked would pass as well.
    account.presence.presenceChanged();
  }
  // Presence, CTI and queue signals after the end: the doubles still fire, and the count must stay
  // at the one event from before.
  account.presence.presenceChanged();
  account.cti.created(boost::make_shared<doubles::CtiCallChannelDouble>());
  account.queues.changed();
  EXPECT_EQ(events.size(), 1u);
}

}  // namespace account_service_events_test
