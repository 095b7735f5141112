/*
 * Tests the mail client's side of the remote control against the program's real object on a
 * private session bus. Query and Place start a request, run the GLib loop until its callback has
 * come and hand back the result, so the tests read as if the client were synchronous. The
 * program's side is steered through program.account, which supplies the answers and records the
 * calls. SilentProgram takes the real object's place where a test needs requests left unanswered.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/app.h"
#include "core/program_link.h"
#include "program_on_bus.h"
#include "support/glib_loop.h"

namespace {

using mailaddintest::ProgramOnBus;
using pellwick::AppRemoteClient;
using pellwick::CallOutcome;
using pellwick::ProgramState;

class ProgramLink : public ::testing::Test {
 protected:
  // When no answer comes, the expectation fails and a default state is returned, so the test goes
  // on to its other checks instead of reading an empty optional.
  ProgramState Query(AppRemoteClient& client) {
    std::optional<ProgramState> state;
    client.QueryState([&](const ProgramState& s) { state = s; });
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return state.has_value(); }));
    return state.value_or(ProgramState());
  }
  CallOutcome Place(AppRemoteClient& client, const std::wstring& number, const std::wstring& type) {
    std::optional<CallOutcome> outcome;
    client.PlaceCall(number, type, [&](CallOutcome o) { outcome = o; });
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return outcome.has_value(); }));
    // The fallback is reached only after the expectation above has failed, so a missing answer
    // can't pass for a placed call.
    return outcome.value_or(CallOutcome::placed);
  }

  // Made anew for each test and destroyed after the test's body, so the bus outlives the clients
  // declared there.
  ProgramOnBus program;
};

// One client is asked before the program starts, while it runs and after it has stopped, so it
// must notice each change and not keep an earlier answer.
TEST_F(ProgramLink, TellsWhetherTheProgramRunsAndItsUserIsSignedIn) {
  AppRemoteClient client(program.Client());
  ProgramState state = Query(client);
  EXPECT_FALSE(state.running);
  EXPECT_FALSE(state.signedIn);

  // The account is signed in by default, so this has to be set before the first query of the
  // running program.
  program.account.signedIn = false;
  program.Start();
  state = Query(client);
  EXPECT_TRUE(state.running);
  EXPECT_FALSE(state.signedIn);
  EXPECT_FALSE(state.texts.has_value());  // asked only while signed in
  EXPECT_FALSE(state.answerPlaces.has_value());

  // No restart is needed: the services read the account each time they are called.
  program.account.signedIn = true;
  program.account.places = {{L"soft", L"This computer", L"sip:me@example.org"}, {L"desk", L"Desk phone", L"sip:d"}};
  state = Query(client);
  EXPECT_TRUE(state.running);
  EXPECT_TRUE(state.signedIn);
  ASSERT_TRUE(state.texts.has_value());
  EXPECT_EQ(state.texts->size(), 10u);
  // The blanks at both ends belong to the text.
  EXPECT_EQ(state.texts->at(108), L"    using ");
  // The module's own texts, for while the program is away, are the program's.
  EXPECT_EQ(*state.texts, pellwick::App::BuiltInTexts());
  ASSERT_TRUE(state.answerPlaces.has_value());
  ASSERT_EQ(state.answerPlaces->size(), 2u);
  EXPECT_EQ(state.answerPlaces->at(1), (pellwick::AnswerPlace{L"desk", L"Desk phone", L"sip:d"}));

  program.Stop();
  EXPECT_FALSE(Query(client).running);
}

TEST_F(ProgramLink, PlacesCallsAndSaysWhyNot) {
  AppRemoteClient client(program.Client());
  EXPECT_EQ(Place(client, L"0123456789", L""), CallOutcome::notRunning);
  program.Start();
  struct Case {
    bool signedIn;
    std::wstring number;
    std::wstring type;
    CallOutcome outcome;
    std::vector<std::string> calls;
  };
  // An empty type reaches callHere and a named one callFrom, which the recorded "here" and "from"
  // tell apart. "+46 (8) 123 4567" arrives as +4681234567, with the account's domain added. The
  // refused rows expect an empty list: the request must not reach the account at all.
  const std::vector<Case> cases = {
      {true, L"0123456789", L"", CallOutcome::placed, {"here 0123456789@example.org"}},
      // As the recogniser found it: the program takes the separators out.
      {true, L"+46 (8) 123 4567", L"", CallOutcome::placed, {"here +4681234567@example.org"}},
      {true, L"08-123456", L"desk", CallOutcome::placed, {"from 'desk' 08123456@example.org"}},
      {true, L"not a number at all", L"", CallOutcome::failed, {}},
      {false, L"0123456789", L"", CallOutcome::notSignedIn, {}},
  };
  for (const Case& c : cases) {
    program.account.signedIn = c.signedIn;
    // The account gathers calls across rows, so without this a row would also find those of the
    // rows before it.
    program.account.calls.clear();
    EXPECT_EQ(Place(client, c.number, c.type), c.outcome) << std::string(c.number.begin(), c.number.end());
    EXPECT_EQ(program.account.calls, c.calls);
  }
}

// A program that takes the requests and never answers them.
class SilentProgram {
 public:
  explicit SilentProgram(const std::string& address) : connection_(mailaddintest::Connect(address)) {
    static const char xml[] =
        "<node><interface name='com.brisol.VozeRudiv.AppRemote1'><method name='GetStatus'>"
        "<arg type='u' direction='out'/></method></interface></node>";
    info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* invocation, gpointer self) {
          // The handler owns the invocation it is given, so keeping the pointer leaves the request
          // open until the destructor answers it.
          static_cast<SilentProgram*>(self)->held_.push_back(invocation);
        },
        nullptr, nullptr, {}};
    id_ = g_dbus_connection_register_object(connection_.get(), AppRemoteClient::kObjectPath, info_->interfaces[0],
                                            &vtable, this, nullptr, nullptr);
    // The name is taken last, so whoever sees it on the bus finds the object already registered.
    mailaddintest::OwnName(connection_.get(), AppRemoteClient::kBusName);
  }
  // Answering is what releases an invocation, so each held one is answered here, with a value of
  // the type the XML declares. The object is unregistered before this instance goes, since the
  // registration holds a plain pointer to it.
  ~SilentProgram() {
    for (GDBusMethodInvocation* invocation : held_) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 0u));
    }
    g_dbus_connection_unregister_object(connection_.get(), id_);
    g_dbus_node_info_unref(info_);
  }

 private:
  mailaddintest::Connection connection_;
  GDBusNodeInfo* info_;
  guint id_;
  std::vector<GDBusMethodInvocation*> held_;
};

TEST_F(ProgramLink, AProgramThatDoesNotAnswerCountsAsSignedOutAfterTheTimeout) {
  SilentProgram silent(program.Address());
  // The real program is not started, which leaves the bus name to the silent one. The short
  // timeout of 200 keeps the test quick.
  AppRemoteClient client(program.Client(), 200);
  const ProgramState state = Query(client);
  // The owned name is enough to count as running; the missing answer costs only the signed-in
  // state. A call therefore reports notSignedIn, not notRunning.
  EXPECT_TRUE(state.running);
  EXPECT_FALSE(state.signedIn);
  EXPECT_EQ(Place(client, L"0123456789", L""), CallOutcome::notSignedIn);
}

TEST_F(ProgramLink, NoAnswerReachesAClientThatIsGone) {
  program.Start();
  bool answered = false;
  {
    // The loop does not run inside this block, so both requests are still open when the client is
    // destroyed.
    AppRemoteClient client(program.Client());
    client.QueryState([&](const ProgramState&) { answered = true; });
    client.PlaceCall(L"0123456789", L"", [&](CallOutcome) { answered = true; });
  }
  // The program answers in order: once a later client has its answer, the
  // answers to the one that is gone have arrived too.
  AppRemoteClient later(program.Client());
  EXPECT_TRUE(Query(later).signedIn);
  EXPECT_FALSE(answered);
}

}  // namespace
