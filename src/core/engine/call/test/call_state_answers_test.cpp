// What each state of the call machine says of itself. Rows are the states'
// published answers; where a hold or a transfer would be dropped by the
// state, it is refused (2) instead of reported as pending (1), and a call
// that is ending has nothing to hold (0).

#include <gtest/gtest.h>

#include "engine/call/local_call_channel_fsm.h"

namespace {

using mdl::StateAnswers;
// Looks up call states by name through AnswersOfState and compares what comes back with a table of
// expected answers. Each table row becomes its own test: the parameter carries the name used for
// the lookup and the fifteen answers expected for it. These short aliases keep a row on one line,
// k0, k1 and k2 standing for done, pending and not possible. One state is kept out of the table
// and checked apart, because its lookup must give nothing.
constexpr auto k0 = mdl::ICallControl::OperationDone;
constexpr auto k1 = mdl::ICallControl::OperationPending;
constexpr auto k2 = mdl::ICallControl::OperationNotPossible;
constexpr bool T = true;
constexpr bool F = false;

// The name is both the key of the lookup and the source of the test's name. The answers are filled
// in by position, so two neighbouring flags swapped in a row still compile and show up only as a
// failing comparison.
struct Row {
  const wchar_t* state;
  StateAnswers expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter. A narrow stream
// does not print wide text, so only the name's length is written, 7 for "Initial"; the state
// itself is read from the test's name.
std::ostream& operator<<(std::ostream& out, const Row& row) { return out << std::wstring(row.state).size(); }

class CallStateAnswers : public ::testing::TestWithParam<Row> {};

TEST_P(CallStateAnswers, AreThoseOfTheState) {
  const Row& row = GetParam();
  const auto got = mdl::AnswersOfState(row.state);
  // Must stop the test here, since every line below dereferences the optional. A misspelt state
  // name ends here too, not in fifteen mismatches.
  ASSERT_TRUE(got.has_value());
  const StateAnswers& e = row.expected;
  // Both sides become std::wstring so that the characters are compared, never two addresses. From
  // here on the checks are EXPECTs: one run shows all the answers that differ for a state.
  EXPECT_EQ(std::wstring(got->text), std::wstring(e.text));
  EXPECT_EQ(got->initial, e.initial);
  EXPECT_EQ(got->answer, e.answer);
  EXPECT_EQ(got->hangup, e.hangup);
  EXPECT_EQ(got->talking, e.talking);
  EXPECT_EQ(got->localHold, e.localHold);
  EXPECT_EQ(got->transfer, e.transfer);
  EXPECT_EQ(got->allowsTransfer, e.allowsTransfer);
  EXPECT_EQ(got->prepareTransferLocalHold, e.prepareTransferLocalHold);
  EXPECT_EQ(got->ringing, e.ringing);
  EXPECT_EQ(got->hold, e.hold);
  EXPECT_EQ(got->unhold, e.unhold);
  EXPECT_EQ(got->transferTo, e.transferTo);
  EXPECT_EQ(got->alert, e.alert);
  EXPECT_EQ(got->held, e.held);
}

// text, initial, answer, hangup, talking, local hold, transferring, can
// transfer, preparing transfer on hold, ringing, hold, unhold, transfer to,
// alerting, held.
INSTANTIATE_TEST_SUITE_P(
    EveryState, CallStateAnswers,
    ::testing::Values(
        Row{L"Initial", {L"", T, F, T, F, F, F, F, F, F, k0, k0, k2, F, F}},
        Row{L"ReplacedInitial", {L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F}},
        Row{L"InCall", {L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F}},
        Row{L"Calling", {L"Calling", F, F, T, F, F, F, F, F, F, k2, k0, k2, F, F}},
        Row{L"Proceeding", {L"Calling", F, F, T, F, F, F, F, F, F, k2, k0, k2, F, F}},
        Row{L"Ringing", {L"Ringing", F, T, T, F, F, F, F, F, T, k2, k0, k2, T, F}},
        Row{L"WaitForSdpAnswer", {L"Ringing", F, F, T, F, F, F, F, F, F, k2, k0, k2, T, F}},
        Row{L"IncomingHoldingOthers", {L"Ringing", F, F, T, F, F, F, F, F, F, k2, k0, k2, T, F}},
        Row{L"Rejecting", {L"Declining call", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F}},
        Row{L"Failed", {L"Failed", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F}},
        Row{L"DisconnectingIncoming", {L"Disconnected", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F}},
        Row{L"DisconnectingOutgoing", {L"Disconnecting", F, F, T, F, F, F, F, F, F, k0, k0, k2, F, F}},
        Row{L"Connected", {L"Unknown", F, F, F, F, F, F, F, F, F, k2, k0, k2, F, F}},
        Row{L"Active", {L"Connected", F, F, T, T, F, F, T, F, F, k1, k0, k1, F, F}},
        Row{L"Holding", {L"Holding", F, F, T, F, F, F, F, F, F, k1, k0, k2, F, F}},
        Row{L"Unholding", {L"Resuming", F, F, T, F, F, F, F, F, F, k2, k2, k2, F, F}},
        Row{L"UnholdingHoldingOthers", {L"Resuming", F, F, T, F, F, F, F, F, F, k2, k0, k2, F, F}},
        Row{L"B2BUATxIdle", {L"On Hold", F, F, T, F, T, F, T, F, F, k0, k1, k1, F, T}},
        Row{L"B2BUATxWaitMohAnswer", {L"On Hold", F, F, T, F, T, F, T, F, F, k0, k1, k1, F, T}},
        Row{L"B2BUATxWaitRemoteAnswer", {L"On Hold", F, F, T, F, T, F, T, F, F, k0, k1, k1, F, T}},
        Row{L"UserInitiatedTransfer", {L"Transfer Started", F, F, T, F, F, T, F, F, F, k2, k0, k2, F, F}},
        Row{L"Transferring", {L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F}},
        Row{L"PrepareTransferHolding", {L"Transfer Started", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F}},
        Row{L"PrepareTransferLocalHold", {L"On Hold", F, F, T, F, T, T, F, T, F, k0, k2, k1, F, T}},
        Row{L"BlindTransferring", {L"Transfer requested", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, T}},
        Row{L"BlindTransferringNotifyWaiting", {L"Transferring", F, F, T, F, F, T, F, F, F, k2, k0, k2, F, T}},
        Row{L"AttendedTransferring", {L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F}},
        Row{L"HoldingOther", {L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F}},
        Row{L"AttendedTransferringReplaces", {L"Unknown", F, F, F, F, F, T, F, F, F, k2, k0, k2, F, F}},
        Row{L"AttendedTransferringNotifyWaiting", {L"Transferring", F, F, T, F, F, T, F, F, F, k2, k0, k2, F, T}}),
    [](const ::testing::TestParamInfo<Row>& info) {
      // GoogleTest wants suffixes that are unique and made of letters, digits or underscores, so a
      // state may have one row only. The cast narrows character by character, which is right just
      // for ASCII names such as "B2BUATxIdle".
      std::string name;
      for (const wchar_t* c = info.param.state; *c; ++c) name += static_cast<char>(*c);
      return name;
    });

// The lookup yields an empty optional for this name, so a "LocalHold" row in the table would fail
// at its has_value check.
TEST(CallStateAnswersOfLocalHold, AreLeftToItsInnerStates) { EXPECT_FALSE(mdl::AnswersOfState(L"LocalHold")); }

}  // namespace
