// "Move this call to: " of a call the server placed (the older call
// control): the user's registered devices but the one the call is on,
// labelled by their kind, and the move asked of the call (this client's
// own device takes the call over instead).
#include <wx/choice.h>

#include "call_row_fixture.h"
#include "engine/remote_settings/remote_settings.h"
#include "support/doubles/call_control_doubles.h"
#include "support/doubles/my_calls_doubles.h"

namespace {

using namespace calltest;
using Device = mdl::callcontrol::ICallControlManager::RegisteredDevice;

class ServerPlacedMoveTest : public LocalCallRowTest {
 protected:
  void SetUp() override {
    LocalCallRowTest::SetUp();
    remote_ = boost::make_shared<mdl::RemoteSettings>(std::string(
        R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id>)"
        R"(<answerplaces><answerplace type="desktop" label="Desk phone" uri="sip:ann-desk@example.org"/>)"
        R"(<answerplace type="mobile" label="Mobile" uri="tel:+4917000000001"/></answerplaces>)"
        R"(</user-settings></user-info>)"));
    services_.remoteSettings = remote_.get();
    services_.callControl = &control_;
    call_ = boost::make_shared<doubles::HttpCallDouble>();
    call_->selectedDevice = L"desktop";
  }
  void MakePlacedRow() { ShowRow(new gui::MonitoredCallListItem(list_, list_, call_, true)); }
  std::vector<std::wstring> Offered() {
    std::vector<std::wstring> labels;
    auto& choice = Find<wxChoice>("MoveToChoice");
    for (unsigned i = 0; i < choice.GetCount(); ++i) labels.push_back(choice.GetString(i).ToStdWstring());
    return labels;
  }

  boost::shared_ptr<mdl::RemoteSettings> remote_;
  doubles::NullCallControl control_;
  boost::shared_ptr<doubles::HttpCallDouble> call_;
};

// Each registered device but the call's own, labelled by its kind.
TEST_F(ServerPlacedMoveTest, TheChoiceOffersTheOtherDevicesByTheirKind) {
  control_.devices = {
      {L"desk-1", L"desktop", L"T46"},          {L"+4917000000001", L"mobile", L""}, {L"soft-1", L"soft", L""},
      {L"tel:+4930123;phone-context=x", L"external_pbx", L""}, {L"fxs-1", L"fxs", L""}, {L"fax-1", L"fax", L""},
  };
  call_->Move(State::StateConnected, L"Connected");
  MakePlacedRow();
  EXPECT_TRUE(Find("MoveToChoice").IsShownOnScreen());
  const std::wstring app = wxTheApp->GetAppDisplayName().ToStdWstring();
  EXPECT_EQ(Offered(), (std::vector<std::wstring>{L"Mobile [+4917000000001]", L"soft [" + app + L"]",
                                                   L"external_pbx [+4930123]", L"fxs [fxs-1]", L"fax, [fax-1]"}))
      << "the desk phone, where the call is, is not offered";
  testsupport::gui::SaveScreenshot(*frame_, "call-row-server-placed-move-to");

  // On the mobile, the desk phone is offered with its id and model.
  call_->selectedDevice = L"mobile";
  call_->Move(State::StateOnHold, L"On Hold");
  EXPECT_EQ(Offered().front(), L"Desk phone [desk-1, T46]");
}

// Where the panel shows and whether its button may be pressed.
TEST_F(ServerPlacedMoveTest, ThePanelShowsWhileTheCallRunsOnAnotherDeviceToGoTo) {
  struct Case {
    const char* title;
    std::vector<Device> devices;
    State state;
    bool recording;
    bool shown;
    bool enabled;
  };
  const std::vector<Device> two = {{L"desk-1", L"desktop", L""}, {L"+491", L"mobile", L""}};
  const Case cases[] = {
      {"connected", two, State::StateConnected, false, true, true},
      {"held", two, State::StateOnHold, false, true, true},
      {"ringing", two, State::StateRinging, false, false, false},
      {"recorded", two, State::StateConnected, true, false, false},
      {"one device only", {{L"desk-1", L"desktop", L""}}, State::StateConnected, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    control_.devices = c.devices;
    call_->recordState = c.recording ? 1 : 0;
    call_->Move(c.state, L"state");
    MakePlacedRow();
    EXPECT_EQ(Find("MoveToButton").IsShownOnScreen(), c.shown);
    EXPECT_EQ(Find("MoveToButton").IsEnabled(), c.enabled);
    list_->RemoveItem(row_);
    PumpIdle();
  }
}

// The button moves the call to the device chosen; this client's own device
// takes it over here instead.
TEST_F(ServerPlacedMoveTest, TheButtonMovesTheCallOrTakesItHere) {
  control_.devices = {{L"desk-1", L"desktop", L""}, {L"+491", L"mobile", L""}, {L"soft-1", L"soft", L""}};
  call_->Move(State::StateConnected, L"Connected");
  MakePlacedRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  auto& choice = Find<wxChoice>("MoveToChoice");
  ClickOn(Find("MoveToButton"));
  ASSERT_TRUE(PumpUntil([&] { return !call_->moves.empty(); }));
  EXPECT_EQ(call_->moves, (std::vector<Device>{{L"+491", L"mobile", L""}}));
  choice.SetSelection(1);
  ClickOn(Find("MoveToButton"));
  ASSERT_TRUE(PumpUntil([&] { return call_->pickUps == 1; }));
  EXPECT_EQ(call_->moves.size(), 1u) << "this client is not asked to be moved to";
}

}  // namespace
