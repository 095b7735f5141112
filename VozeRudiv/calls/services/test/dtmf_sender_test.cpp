// Digits dialled after a number, sent when the call connects, on a clock
// the test moves by hand.
#include "calls/services/dtmf_sender.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/manual_timer_source.h"

namespace {

using doubles::LocalCallChannelDouble;
using State = mdl::ILocalCallChannel::State;

struct Rig {
  doubles::LocalCallManagerDouble calls;
  testsupport::ManualTimerSource clock;
  gui::DtmfSender sender{calls, clock};
  std::vector<boost::shared_ptr<LocalCallChannelDouble>> made;

  boost::shared_ptr<LocalCallChannelDouble> Call(const std::wstring& id) {
    auto call = boost::make_shared<LocalCallChannelDouble>();
    call->id = id;
    call->SetState(State::StateCalling, L"Calling");
    made.push_back(call);
    return call;
  }
  void Move(const boost::shared_ptr<LocalCallChannelDouble>& call, State state) {
    call->SetState(state, L"");
    calls.stateChanged(call);
  }
  // The tones the calls were asked to send, in the order of the calls made.
  std::vector<int> Tones() const {
    std::vector<int> tones;
    for (const auto& call : made) {
      for (const std::wstring& action : call->actions) {
        if (action.rfind(L"SendDtmf:", 0) == 0) tones.push_back(std::stoi(action.substr(9)));
      }
    }
    return tones;
  }
};

TEST(DtmfSender, DigitsGoOutWhenTheCallConnectsAfterTheirPauses) {
  struct Case {
    std::wstring digits;
    // (ms after connecting, the tones sent by then)
    std::vector<std::pair<unsigned, std::vector<int>>> timeline;
  };
  const std::vector<Case> cases = {
      {L"p5678", {{0, {}}, {1999, {}}, {1, {5, 6, 7, 8}}}},
      {L",,*9#", {{0, {}}, {2000, {}}, {1999, {}}, {1, {10, 9, 11}}}},
      {L"12p3", {{0, {1, 2}}, {2000, {1, 2, 3}}}},
      {L"PABCD 7", {{0, {7}}}},  // upper-case P, letters and blanks are skipped, not waited for
      {L"", {{0, {}}, {5000, {}}}},
  };
  for (const Case& c : cases) {
    Rig rig;
    auto call = rig.Call(L"call-1");
    rig.sender.QueueDtmfString(call, c.digits);
    rig.Move(call, State::StateRinging);
    EXPECT_TRUE(rig.Tones().empty()) << "nothing before the call connects";
    rig.Move(call, State::StateConnected);
    for (const auto& [ms, tones] : c.timeline) {
      rig.clock.Advance(ms);
      EXPECT_EQ(rig.Tones(), tones) << brisol::WideToUtf8(c.digits) << " after " << ms;
    }
    EXPECT_FALSE(rig.sender.HasPending(L"call-1")) << brisol::WideToUtf8(c.digits);
    // Hold and resume later: nothing is sent again.
    const auto sentBefore = rig.Tones().size();
    rig.Move(call, State::StateOnHold);
    rig.Move(call, State::StateConnected);
    rig.clock.Advance(10000);
    EXPECT_EQ(rig.Tones().size(), sentBefore);
  }
}

TEST(DtmfSender, TheLastQueuedStringWinsAndAnEndedCallSendsNothing) {
  Rig rig;
  auto first = rig.Call(L"call-1");
  rig.sender.QueueDtmfString(first, L"111");
  rig.sender.QueueDtmfString(first, L"22");
  auto second = rig.Call(L"call-2");
  rig.sender.QueueDtmfString(second, L"p33");
  auto third = rig.Call(L"call-3");
  rig.sender.QueueDtmfString(third, L"44");

  rig.Move(first, State::StateConnected);
  EXPECT_EQ(rig.Tones(), (std::vector<int>{2, 2}));

  // Hung up during its pause: the rest is dropped.
  rig.Move(second, State::StateConnected);
  rig.calls.removed(second);
  rig.clock.Advance(3000);
  EXPECT_EQ(rig.Tones(), (std::vector<int>{2, 2}));
  EXPECT_FALSE(rig.sender.HasPending(L"call-2"));

  // Failed before it connected: no entry is left behind.
  rig.Move(third, State::StateFailed);
  rig.calls.removed(third);
  EXPECT_FALSE(rig.sender.HasPending(L"call-3"));
}

TEST(DtmfSender, OnlyANumberIsSplitFromItsDigits) {
  const std::vector<std::pair<std::wstring, std::pair<std::wstring, std::wstring>>> cases = {
      {L"1234p5678", {L"1234", L"p5678"}},
      {L"555,,*9#", {L"555", L",,*9#"}},
      {L"tel:+4722334455p1#", {L"tel:+4722334455", L"p1#"}},
      {L"callto:1234,9", {L"callto:1234", L",9"}},
      {L"1234", {L"1234", L""}},
      {L"sip:alice@pbx.example.com", {L"sip:alice@pbx.example.com", L""}},
      {L"sip:1234p5@pbx", {L"sip:1234p5@pbx", L""}},
      {L"callto:philip", {L"callto:philip", L""}},
  };
  for (const auto& [text, split] : cases) {
    EXPECT_EQ(gui::DtmfSender::SplitDialString(text), split) << brisol::WideToUtf8(text);
  }
}

}  // namespace
