// The "move here" notice of a call the server's CTI call control runs on
// another of the user's devices: shown while the call runs there, naming
// the device; its "Move here" asks the server to move the call to the
// device chosen for call control (this client's own).
#include "call_row_fixture.h"
#include "support/doubles/cti_call_channel_double.h"
#include "support/doubles/server_service_doubles.h"

namespace {

using namespace calltest;

class MoveHereNoticeTest : public LocalCallRowTest {
 protected:
  void SetUp() override {
    LocalCallRowTest::SetUp();
    devices_.Add({L"desk-1", L"DESKPHONE", L"Desk phone", L""});
    devices_.Add({L"soft-1", L"SOFTPHONE", L"This computer", L""});
    devices_.selected = {L"soft-1", L"SOFTPHONE", L"This computer", L""};
    services_.ctiDevices = &devices_;
    call_->currentDevice = L"desk-1";
  }
  void MakeCtiRow() { ShowRow(new gui::MonitoredCallListItem(list_, list_, call_, true)); }
  // The shown notices that offer "Move here".
  std::vector<std::wstring> MoveHereNotices() const {
    std::vector<std::wstring> found;
    for (const auto& text : ShownNotices())
      if (text.find(L"[Move here]") != std::wstring::npos) found.push_back(text);
    return found;
  }

  doubles::CtiDeviceInfoDouble devices_;
  boost::shared_ptr<doubles::CtiCallChannelDouble> call_ = boost::make_shared<doubles::CtiCallChannelDouble>();
};

// Which calls show the notice, and what it says.
TEST_F(MoveHereNoticeTest, TheNoticeShowsWhileTheCallRunsOnAnotherDevice) {
  struct Case {
    const char* title;
    State state;
    bool otherDevice;
    std::wstring device;
    std::vector<std::wstring> shown;
  };
  const std::wstring onDesk = L"You are currently speaking on your Desk phone[Move here]";
  const Case cases[] = {
      {"talking on the desk phone", State::StateConnected, true, L"desk-1", {onDesk}},
      {"held on the desk phone", State::StateOnHold, true, L"desk-1", {onDesk}},
      {"held by the other party", State::StateRemoteHold, true, L"desk-1", {onDesk}},
      {"on a device not in the list", State::StateConnected, true, L"mobile-9",
       {L"You are currently speaking on another device[Move here]"}},
      {"ringing on the desk phone", State::StateRinging, true, L"desk-1", {}},
      {"calling from the desk phone", State::StateCalling, true, L"desk-1", {}},
      {"talking here", State::StateConnected, false, L"soft-1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    call_ = boost::make_shared<doubles::CtiCallChannelDouble>();
    call_->onOtherDevice = c.otherDevice;
    call_->currentDevice = c.device;
    call_->SetState(c.state, L"state");
    MakeCtiRow();
    EXPECT_EQ(MoveHereNotices(), c.shown);
    list_->RemoveItem(row_);
    PumpIdle();
    EXPECT_TRUE(MoveHereNotices().empty()) << "the notice goes with its row";
  }
}

// The notice follows the call: gone when the call comes here or ends.
TEST_F(MoveHereNoticeTest, TheNoticeFollowsTheCall) {
  call_->SetState(State::StateConnected, L"Connected");
  MakeCtiRow();
  ASSERT_EQ(MoveHereNotices().size(), 1u);
  testsupport::gui::SaveScreenshot(*frame_, "call-row-move-here-notice");
  call_->onOtherDevice = false;
  call_->currentDevice = L"soft-1";
  call_->Move(State::StateConnected, L"Connected");
  PumpIdle();
  EXPECT_TRUE(MoveHereNotices().empty()) << "the call runs here now";
  call_->onOtherDevice = true;
  call_->currentDevice = L"desk-1";
  call_->Move(State::StateOnHold, L"On Hold");
  PumpIdle();
  EXPECT_EQ(MoveHereNotices().size(), 1u);
  call_->Move(State::StateTerminated, L"Terminated");
  PumpIdle();
  EXPECT_TRUE(MoveHereNotices().empty()) << "an ended call takes its notice along";
}

// "Move here" asks the server to move the call to the device chosen for
// call control; without one nothing is asked.
TEST_F(MoveHereNoticeTest, MoveHerePullsTheCallToThisClientsDevice) {
  struct Case {
    const char* title;
    std::wstring selected;
    std::vector<std::wstring> moves;
  };
  const Case cases[] = {
      {"this client chosen", L"soft-1", {L"MoveCall:soft-1"}},
      {"no device chosen", L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    devices_.selected = {c.selected, L"SOFTPHONE", L"", L""};
    call_ = boost::make_shared<doubles::CtiCallChannelDouble>();
    call_->currentDevice = L"desk-1";
    call_->SetState(State::StateConnected, L"Connected");
    MakeCtiRow();
    const mdl::LiveAidItem* notice = LastNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice->FindMember(L"Move here"), nullptr);
    EXPECT_EQ(notice->FindMember(L"Move here")->GetToolTip(), L"Move call here");
    notice->FindMember(L"Move here")->Click();
    PumpIdle();
    std::vector<std::wstring> moves;
    for (const auto& action : call_->actions)
      if (action.rfind(L"MoveCall:", 0) == 0) moves.push_back(action);
    EXPECT_EQ(moves, c.moves);
    list_->RemoveItem(row_);
    PumpIdle();
  }
}

}  // namespace
