// The call list on a screen, following a local call manager and the
// conference that the test drives by hand.
#include "calls/call_list/call_list_window.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "calls/call_list/call_rows.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/doubles/adhoc_conf_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/manual_timer_source.h"
#include "test_look.h"

namespace {

using ChannelDouble = doubles::LocalCallChannelDouble;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// Holds the calls that exist before the list follows the manager. The list picks these up when it
// is first populated, while later calls reach it through the added signal.
struct CallsDouble : doubles::LocalCallManagerDouble {
  std::vector<mdl::ILocalCallChannel::Ptr> GetChannels() const override { return existing; }
  std::vector<mdl::ILocalCallChannel::Ptr> existing;
};

using ConferenceDouble = doubles::AdHocConfDouble;

// Makes a ringing call. The id is what Rows() prints for it, so it must differ between the calls
// of one test.
boost::shared_ptr<ChannelDouble> Call(const std::wstring& id) {
  auto call = boost::make_shared<ChannelDouble>();
  call->id = id;
  call->SetState(mdl::ILocalCallChannel::StateRinging, L"Ringing");
  return call;
}

// The list's timers run on a manual clock, so nothing timed happens until a test advances it.
// Tests call MakeList and then Populate before firing a manager signal, because the list connects
// to those signals at its first population.
class CallListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "calls", wxDefaultPosition, wxSize(420, 360));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  // The list is a child window of the frame and goes with it, so it is not deleted separately.
  void TearDown() override { frame->Destroy(); }

  gui::CallListWindow& MakeList() {
    gui::CallListServices services;
    services.localCalls = &calls;
    services.conference = &conference;
    services.timers = &clock;
    // The services not set above keep their defaults, so these tests involve local calls and the
    // conference alone.
    list = new gui::CallListWindow(nullptr, services, frame);
    frame->GetSizer()->Add(list, 1, wxEXPAND);
    frame->Show();
    frame->Layout();
    return *list;
  }
  void Populate() { clock.Advance(gui::CallListWindow::kFirstPopulationMs); }

  // What the rows say, top to bottom: headings by their text, calls by id.
  std::vector<std::wstring> Rows() const {
    std::vector<std::wstring> shown;
    for (gui::ListItem* row : list->GetItems()) {
      if (auto* heading = dynamic_cast<gui::CallListHeadingItem*>(row)) {
        shown.push_back(heading->GetText().ToStdWstring());
      } else if (auto* call = dynamic_cast<gui::CallListItem*>(row)) {
        // A call row without a channel is the conference's row, printed as "conference". Rows of
        // other kinds are left out of the result.
        shown.push_back(call->GetChannel() ? call->GetChannel()->GetId() : L"conference");
      }
    }
    return shown;
  }
  // Rows the list removed on a later turn are gone once the loop ran.
  void Settle() { PumpIdle(); }

  testlook::TestLook look;
  testsupport::ManualTimerSource clock;
  CallsDouble calls;
  ConferenceDouble conference;
  wxFrame* frame = nullptr;
  gui::CallListWindow* list = nullptr;
};

const std::wstring kNoCalls = L"There are currently no active calls";
const std::wstring kLocal = L"Local calls";
const std::wstring kConference = L"Local conference call";

TEST_F(CallListTest, ANewListShowsTheNoCallsHeadingAndFollowsTheManagerOnlyAfterTenMilliseconds) {
  MakeList();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoCalls});
  EXPECT_FALSE(calls.added.HasConnections());
  // The delay is 10 ms: 9 ms stop just short of it and one more reaches it, which pins the limit
  // from both sides.
  clock.Advance(9);
  EXPECT_FALSE(list->IsPopulated());
  clock.Advance(1);
  EXPECT_TRUE(list->IsPopulated());
  EXPECT_TRUE(calls.added.HasConnections());
  EXPECT_TRUE(calls.removed.HasConnections());
  testsupport::gui::SaveScreenshot(*frame, "call-list-no-calls");
}

TEST_F(CallListTest, AListGoneBeforeItsFirstPopulationLeavesNoSubscription) {
  MakeList();
  list->Destroy();
  list = nullptr;
  // The loop runs first so that the list is really gone, then the clock passes the delay. A
  // population timer that outlived the list would show up as a connection here.
  PumpIdle();
  clock.Advance(100);
  EXPECT_FALSE(calls.added.HasConnections());
  EXPECT_FALSE(conference.created.HasConnections());
}

TEST_F(CallListTest, CallsOfTheManagerAreListedAtFirstAndNewOnesAsTheyComeEachSelected) {
  // Call 0 is never announced by a signal, so its row can come from GetChannels alone.
  calls.existing = {Call(L"0")};
  MakeList();
  Populate();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kLocal, L"0"}));
  auto second = Call(L"1");
  calls.added(second);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kLocal, L"0", L"1"}));
  EXPECT_EQ(list->GetSelectedCall(), second);
  EXPECT_EQ(list->GetLocalCallCount(), 2);
  testsupport::gui::SaveScreenshot(*frame, "call-list-two-local-calls");
}

TEST_F(CallListTest, TheNoCallsHeadingComesBackWhenTheLastCallLeftTheManagerWhileItsRowStaysUntilItGoes) {
  MakeList();
  Populate();
  auto first = Call(L"0");
  auto second = Call(L"1");
  calls.added(first);
  calls.added(second);
  // The count falls from 2 to 1, so the local heading stays. The next removal takes it to 0 and
  // swaps the heading, although both rows are still in the list.
  calls.removed(first);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kLocal, L"0", L"1"})) << "the heading stays for the other call";
  calls.removed(second);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kNoCalls, L"0", L"1"}));
  // The rows go when they are done with their calls, on a later turn.
  gui::ListItem* row = list->GetItems().back();
  list->RemoveCallRow(row);
  // Still at index 2, behind the heading and call 0: the removal is queued and takes effect when
  // the loop runs in Settle.
  EXPECT_EQ(list->GetItemIndex(row), 2);
  Settle();
  // The last row is now that of call 0, since the row of call 1 went in the previous turn.
  list->RemoveCallRow(list->GetItems().back());
  list->RemoveCallRow(row);  // twice: the second finds it gone
  Settle();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{kNoCalls});
}

TEST_F(CallListTest, ACallTakenIntoTheConferenceStopsCountingOnce) {
  MakeList();
  Populate();
  auto merged = Call(L"0");
  auto other = Call(L"1");
  calls.added(merged);
  calls.added(other);
  // Index 0 is the heading, so index 1 is the row of call 0, the call that is merged.
  list->RemoveLocalCallItem(list->GetItems()[1]);
  Settle();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kLocal, L"1"}));
  // Its end must not count the other call out as well.
  calls.removed(merged);
  // Two calls were counted and the merge took one out. The merged call's own end finds no row any
  // more, so the count stays at 1 instead of reaching 0.
  EXPECT_EQ(list->GetLocalCallCount(), 1);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kLocal, L"1"}));
  calls.removed(other);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kNoCalls, L"1"}));
}

TEST_F(CallListTest, ATerminationOfACallWithoutRowChangesNothing) {
  MakeList();
  Populate();
  calls.added(Call(L"0"));
  // This is a new channel with an id the list never saw, so it matches no row and must not lower
  // the count.
  calls.removed(Call(L"7"));
  EXPECT_EQ(list->GetLocalCallCount(), 1);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kLocal, L"0"}));
}

TEST_F(CallListTest, TheConferenceCountsAsACallWhileItsRowIsThereAndStandsFirst) {
  MakeList();
  Populate();
  auto local = Call(L"0");
  calls.added(local);
  // The state is set before the signal, so a handler that reads it sees a conference being set up.
  conference.state = mdl::ILocalCallChannel::StateCalling;
  conference.created(conference.Self());
  // The conference's own call is announced like any other; the conference
  // row stands for it.
  auto own = Call(L"-1");
  // This flag marks the call as the conference's own. Without it the call would be expected to get
  // a row under the local heading.
  own->adHocConferenceCall = true;
  calls.added(own);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kConference, L"conference", kLocal, L"0"}));
  EXPECT_EQ(list->GetSelectedCall(), nullptr) << "the conference row has no call of its own";
  // A conference being set up is a call: the local call's end leaves no
  // "no calls" heading beside it.
  calls.removed(local);
  Settle();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kConference, L"conference", L"0"}));
  testsupport::gui::SaveScreenshot(*frame, "call-list-conference");

  conference.state = mdl::ILocalCallChannel::StateTerminated;
  conference.terminated(conference.Self());
  Settle();
  // The local call's row is still there because nothing asked for its removal. With both the call
  // and the conference gone nothing counts any more, so the heading for no calls returns.
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kNoCalls, L"0"}));
  EXPECT_EQ(list->GetConferenceHeading(), nullptr);
}

TEST_F(CallListTest, AConferenceRunningWhenTheListIsMadeIsListed) {
  // No created signal is fired here, so the list has to find the running conference by itself when
  // it is populated.
  conference.state = mdl::ILocalCallChannel::StateConnected;
  MakeList();
  Populate();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kConference, L"conference"}));
}

TEST_F(CallListTest, ShowCallsFocusesTheFirstCallRowPastTheHeadings) {
  MakeList();
  Populate();
  auto first = Call(L"0");
  calls.added(first);
  calls.added(Call(L"1"));
  // Keyboard focus needs an active window and may arrive on a later turn of the loop, hence the
  // waits after each focus change.
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  // The rows are the heading, call 0 and call 1, so the first row that can take the focus is call
  // 0, at index 1.
  list->FocusFirstItem();
  ASSERT_TRUE(PumpUntil([&] { return list->GetFocusedCall() != nullptr; }));
  EXPECT_EQ(list->GetFocusedCall(), first);
  list->OnMenuAttendantOperation(gui::MenuAttendantOperation::CallsDown);
  ASSERT_TRUE(PumpUntil([&] { return list->GetFocusedCall() != first; }));
  EXPECT_EQ(list->GetFocusedCall()->GetId(), L"1");
  list->OnMenuAttendantOperation(gui::MenuAttendantOperation::CallsUp);
  ASSERT_TRUE(PumpUntil([&] { return list->GetFocusedCall() == first; }));
}

TEST_F(CallListTest, WithoutACallRowNeitherFocusNorSelectionHasACall) {
  MakeList();
  Populate();
  list->FocusFirstItem();
  EXPECT_EQ(list->GetFocusedCall(), nullptr);
  EXPECT_EQ(list->GetSelectedCall(), nullptr);
  // There is no row to act on. The test passes if the request is simply ignored.
  list->OnMenuCallOperation(gui::MenuCallOperation::Hangup);
}

}  // namespace
