// The call list of the "call" package: what each document changes and
// tells, and the subscription against a sipp server of the package.
#include "engine/subscription/cti_call_subscription.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/subscription/cti_call_uac.h"
#include "resip/dum/test/dum_rig.h"
#include "resip/header_field_value.h"
#include "sip_manager/bodies/cti_call_info.h"
#include "sip_manager/bodies/cti_call_info_contents.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace cti_call_list_test {

using namespace std::chrono_literals;

// Wraps raw text as a message body of the package's own type, so a row can also hold text that is
// not JSON.
mdl::CTICallInfoContents Document(const std::string& json) {
  return mdl::CTICallInfoContents(resip::HeaderFieldValue(resip::Data(json)),
                                  mdl::CTICallInfoContents::getStaticType());
}

// What the list's signals told, in order: "+A:RINGING" added, "~A:ACTIVE"
// updated (with the status of the record each carries), "-A" removed.
struct Told {
  // The slots capture `this`, so a Told must stay where it was built. Declare it after the list,
  // so that it is destroyed first.
  explicit Told(mdl::CTICalls& list) {
    connections.push_back(list.ConnectOnCallAdded([this](std::shared_ptr<mdl::CTICallInfo> call) { Note("+", call); }));
    connections.push_back(
        list.ConnectOnCallUpdated([this](std::shared_ptr<mdl::CTICallInfo> call) { Note("~", call); }));
    removed = list.ConnectOnCallRemoved([this](const std::wstring& id) { lines.push_back("-" + brisol::WideToUtf8(id)); });
  }
  // Reads the record as the signal fires, so a line shows the state the listener would see at that
  // moment. A null record becomes "+null" or "~null" and fails the comparison instead of crashing.
  void Note(const char* sign, const std::shared_ptr<mdl::CTICallInfo>& call) {
    if (!call) {
      lines.push_back(std::string(sign) + "null");
      return;
    }
    std::wstring id, status;
    call->GetCallId(id);
    call->GetStatus(status);
    lines.push_back(sign + brisol::WideToUtf8(id + L":" + status));
  }
  // All three signals write to this one vector, so their order relative to each other is checked
  // too.
  std::vector<std::string> lines;
  std::vector<mdl::ICTICallSubscription::CallSignal::Connection> connections;
  mdl::ICTICallSubscription::RemovedSignal::Connection removed;
};

// The values are inserted without escaping, so they must hold no quotes or backslashes. Call("A",
// "HELD") gives {"callId": "A", "status": "HELD"}.
std::string Call(const std::string& id, const std::string& status) {
  return R"({"callId": ")" + id + R"(", "status": ")" + status + R"("})";
}

TEST(CTICallList, EachDocumentChangesTheListAndTellsItAfterwards) {
  struct Row {
    const char* name;
    std::vector<std::string> before;  // documents applied first
    std::string document;
    // Lines expected from `document` alone, in firing order.
    std::vector<std::string> told;
    // Ids expected to remain, in the order GetCalls lists them.
    std::vector<std::string> left;
  };
  const std::string a = Call("A", "RINGING"), b = Call("B", "RINGING");
  // As a `before` document this leaves A and B in the list, both ringing.
  const std::string ab = R"({"calls": [)" + a + "," + b + "]}";
  // The signals tell the outcome of the whole document, not each record. With A and B known, a
  // full state naming only A as ACTIVE gives "~A:ACTIVE" and then "-B". A record lacking its
  // status does not count as naming its call, so {"callId": "A"} in a full state still leads to
  // "-A".
  const std::vector<Row> rows = {
      {"two new calls", {}, ab, {"+A:RINGING", "+B:RINGING"}, {"A", "B"}},
      {"a call first reported ended is no call", {},
       R"({"calls": [)" + a + "," + Call("B", "TERMINATED") + "]}", {"+A:RINGING"}, {"A"}},
      {"added and ended in one document leaves nothing, tells nothing", {},
       R"({"calls": [)" + a + "," + Call("A", "TERMINATED") + "]}", {}, {}},
      {"updated and ended in one document is only removed", {ab},
       R"({"calls": [)" + Call("A", "ACTIVE") + "," + Call("A", "TERMINATED") + "]}", {"-A"}, {"B"}},
      {"full state ends what it does not name, after the updates", {ab},
       R"({"fullState": true, "calls": [)" + Call("A", "ACTIVE") + "]}", {"~A:ACTIVE", "-B"}, {"A"}},
      {"a partial document changes only what it names", {ab},
       R"({"calls": [)" + Call("A", "TERMINATED") + "]}", {"-A"}, {"B"}},
      {"an empty full state ends everything", {ab}, R"({"fullState": true, "calls": []})", {"-A", "-B"}, {}},
      {"a record without id or status is skipped, and full state ends its call", {ab},
       R"({"fullState": true, "calls": [{"callId": "A"}, {"status": "ACTIVE"}, )" + Call("B", "HELD") + "]}",
       {"~B:HELD", "-A"}, {"B"}},
      {"the same new id twice carries the last record in both signals", {},
       R"({"calls": [)" + a + "," + Call("A", "ACTIVE") + "]}", {"+A:ACTIVE", "~A:ACTIVE"}, {"A"}},
      {"a document that is not JSON changes nothing", {ab}, "{\"calls\": [", {}, {"A", "B"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh list for each row keeps one row's calls out of the next.
    mdl::CTICalls list;
    for (const std::string& earlier : row.before) {
      const auto document = Document(earlier);
      document.GetVersion();
      list.Process(document);
    }
    // Connected only after the earlier documents, or a row starting from `ab` would also record
    // "+A:RINGING" and "+B:RINGING".
    Told told(list);
    const auto document = Document(row.document);
    document.GetVersion();
    list.Process(document);
    EXPECT_EQ(told.lines, row.told);
    std::vector<std::string> left;
    for (const auto& [id, call] : list.GetCalls()) {
      ASSERT_TRUE(call);
      left.push_back(brisol::WideToUtf8(id));
    }
    EXPECT_EQ(left, row.left);
  }
}

// The subscription against a server of the package: a stale document and a
// body of another type are kept from the list (the usage's own signal still
// fires for the stale one), the calls change as the documents say, and the
// end of the subscription comes with its reason.
TEST(CTICallSubscription, FollowsTheServersDocumentsInOrder) {
  dumtest::DumRig rig;
  rig.master->addSupportedMethod(resip::NOTIFY);
  rig.master->addSupportedMimeType(resip::NOTIFY, mdl::CTICallInfoContents::getStaticType());
  // Allowed in the stack so that the foreign body gets past its type check and it is the
  // subscription that has to keep it from the list.
  rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "pidf+xml"));
  mdl::CTICallUac uac(rig.dum);
  rig.dum.addClientSubscriptionHandler("call", &uac);
  rig.dum.process();
  // The -inf option gives sipp a file of field values for its scenario.
  sipfixture::SippPeer server("uas_cti_calls.xml",
                              {"-inf", (sipfixture::FixturesDir() / "sipp" / "uas_cti_calls.csv").string()});

  const resip::Uri aor(resip::Data("sip:alice@" + server.Address() + ";transport=tcp"));
  std::unique_ptr<mdl::ICTICallSubscription> usage = uac.CreateCTICallSubscription(aor, rig.profile);
  // The interface hides the call list, so the concrete type is needed; the reference cast throws
  // if the factory made something else.
  auto& list = dynamic_cast<mdl::CTICallSubscription&>(*usage);
  Told told(list);
  int bodies = 0;
  // An optional tells "not ended yet" from an end with an empty reason.
  std::optional<std::wstring> ended;
  // The listeners are connected before the loop is run below, so they are in place when the first
  // document is handled.
  const auto updated = usage->ConnectOnUpdated([&](const resip::Contents*) { ++bodies; });
  const auto terminated = usage->ConnectOnTerminated([&](long, const std::wstring& reason) { ended = reason; });

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ended.has_value(); }, 15s))
      << server.Messages() << server.Errors();
  EXPECT_EQ(*ended, L"noresource");
  // A and B arrive ringing, A becomes active and B ends. Any further line would mean the stale
  // document had reached the list.
  EXPECT_EQ(told.lines, (std::vector<std::string>{"+A:RINGING", "+B:RINGING", "~A:ACTIVE", "-B"}));
  // Four documents of the package, the stale one among them.
  EXPECT_EQ(bodies, 4);
  // Asserted rather than expected, because begin() of an empty list must not be read.
  ASSERT_EQ(list.GetCalls().size(), 1u);
  EXPECT_EQ(list.GetCalls().begin()->first, L"A");
  // The client can see the end before sipp has exited, so its verdict is read only once it has
  // stopped.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !server.Running(); }, 5s));
  EXPECT_TRUE(server.Passed()) << server.Messages() << server.Errors();
}

}  // namespace cti_call_list_test
