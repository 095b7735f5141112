// A call of this client under the server's newer call control ("ctiv5"):
// the server names its CTI call in the call's signalling, and that CTI call
// carries the server's recording of the call and its moves to the user's
// other devices.
#include <wx/choice.h>

#include "call_row_fixture.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "http/test/fake_account.h"
#include "support/doubles/cti_call_channel_double.h"
#include "support/doubles/server_service_doubles.h"

namespace {

using namespace calltest;

// This client's call, named by the server's CTI call id.
struct NamedCall : LocalCallChannelDouble {
  std::wstring GetSessionText() const override { return ctiId; }
  std::wstring ctiId;
};

// The server's CTI calls, found by id.
struct CtiCalls : doubles::CtiCallManagerDouble {
  ChannelPtr GetCTICallChannel(const std::wstring& id) override {
    for (const auto& call : calls)
      if (call && call->HasCTICallId(id)) return call;
    return nullptr;
  }
};

boost::shared_ptr<mdl::RemoteSettings> Configuration(bool ctiv5) {
  const std::string features =
      ctiv5 ? "<features><feature><name>ctiv5</name><enabled>true</enabled></feature></features>" : "";
  return boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><user-id>ann</user-id><device-id>soft-1</device-id>" + features +
      "</user-settings></user-info>");
}

class OwnCtiCallRowTest : public LocalCallRowTest {
 protected:
  void SetUp() override {
    LocalCallRowTest::SetUp();
    devices_.Add({L"soft-1", L"VOZERUDIV", L"This computer", L""});
    devices_.Add({L"desk-1", L"DESKPHONE", L"Desk phone", L""});
    devices_.Add({L"mobile-1", L"MOBILE", L"Mobile", L""});
    services_.ctiDevices = &devices_;
    services_.ctiCalls = &ctiCalls_;
    // The account the server's recording control is made for.
    services_.account = &account_;
    Configure(true);
    own_->ctiId = L"c7";
    channel_ = own_;
    channel_->SetState(State::StateConnected, L"Connected");
    cti_->ctiCallId = L"c7";
    cti_->currentDevice = L"soft-1";
    cti_->SetState(State::StateConnected, L"Connected");
  }
  void Configure(bool ctiv5) {
    remote_ = Configuration(ctiv5);
    services_.remoteSettings = remote_.get();
  }
  // The server reports its CTI call of the row's call.
  void Report() {
    ctiCalls_.calls.push_back(cti_);
    ctiCalls_.changed();
    PumpIdle();
  }
  std::vector<std::wstring> Offered() {
    std::vector<std::wstring> labels;
    auto& choice = Find<wxChoice>("MoveToChoice");
    if (!choice.IsShownOnScreen()) return labels;
    for (unsigned i = 0; i < choice.GetCount(); ++i) labels.push_back(choice.GetString(i).ToStdWstring());
    return labels;
  }
  void Press(const char* name) {
    wxCommandEvent click(wxEVT_BUTTON, Find(name).GetId());
    click.SetEventObject(&Find(name));
    Find(name).GetEventHandler()->ProcessEvent(click);
    PumpIdle();
  }

  httptest::FakeSettings accountSettings_;
  httptest::FakeEngine engine_{boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0")};
  httptest::FakeAccount account_{engine_, accountSettings_};
  doubles::CtiDeviceInfoDouble devices_;
  CtiCalls ctiCalls_;
  boost::shared_ptr<mdl::RemoteSettings> remote_;
  boost::shared_ptr<NamedCall> own_ = boost::make_shared<NamedCall>();
  boost::shared_ptr<doubles::CtiCallChannelDouble> cti_ = boost::make_shared<doubles::CtiCallChannelDouble>();
};

// "Move this call to: " offers the user's other devices once the server
// knows the call, whether it reported it before or after the row was made;
// without a CTI call of it, or without "ctiv5", there is none.
TEST_F(OwnCtiCallRowTest, TheRowOffersTheOtherDevicesOnceTheServerKnowsTheCall) {
  struct Case {
    const char* title;
    bool ctiv5;
    std::wstring ctiId;  // the id the call's signalling names
    bool reportedFirst;
    std::vector<std::wstring> before;
    std::vector<std::wstring> after;
  };
  const std::vector<std::wstring> others{L"Desk phone", L"Mobile"};
  const Case cases[] = {
      {"reported before the row", true, L"c7", true, others, others},
      {"reported after the row", true, L"c7", false, {}, others},
      {"the signalling names no CTI call", true, L"", false, {}, {}},
      {"the signalling names another call", true, L"c8", false, {}, {}},
      {"the older call control", false, L"c7", true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Configure(c.ctiv5);
    ctiCalls_.calls.clear();
    own_->ctiId = c.ctiId;
    if (c.reportedFirst) ctiCalls_.calls.push_back(cti_);
    MakeRow();
    if (c.ctiv5) {
      EXPECT_EQ(Offered(), c.before);
    } else {
      EXPECT_EQ(row_->FindWindow("MoveToChoice"), nullptr) << "no answer places configured: no line";
    }
    if (!c.reportedFirst) Report();
    if (c.ctiv5) {
      EXPECT_EQ(Offered(), c.after);
    }
    list_->RemoveItem(row_);
    PumpIdle();
  }
}

// The move button asks the server to move the CTI call to the device
// chosen; the server's words on it are told as for its other calls.
TEST_F(OwnCtiCallRowTest, TheMoveButtonMovesTheCtiCallToTheChosenDevice) {
  Report();
  MakeRow();
  ASSERT_EQ(Offered(), (std::vector<std::wstring>{L"Desk phone", L"Mobile"}));
  testsupport::gui::SaveScreenshot(*frame_, "call-row-own-cti-call-move-to");
  auto& choice = Find<wxChoice>("MoveToChoice");
  choice.SetSelection(1);
  Press("MoveToButton");
  EXPECT_EQ(cti_->actions, (std::vector<std::wstring>{L"MoveCall:mobile-1"}));
  cti_->requestFailed(mdl::ICTICallChannel::FailedRequest::Move);
  PumpIdle();
  EXPECT_EQ(row_->GetFeedbackText()->GetLabel(), "Move failed");
}

// The server's recording of the call: the buttons of the actions its CTI
// call offers, each press one request through the CTI call.
TEST_F(OwnCtiCallRowTest, TheServersRecordingIsControlledThroughTheCtiCall) {
  cti_->info.actions[L"PAUSE_REC"] = {};
  cti_->info.actions[L"SAVE_REC"] = {};
  cti_->info.recordingDuration = 3;
  Report();
  MakeRow();
  EXPECT_EQ(ServerRecordingButtons(), (std::vector<std::string>{"UCSaveButton", "UCPauseButton"}));
  EXPECT_EQ(row_->GetRecordingTimeText()->GetLabel(), "Recording 00:00:03");
  EXPECT_TRUE(row_->IsRecordingNoticeShown());
  testsupport::gui::SaveScreenshot(*frame_, "call-row-own-cti-call-recording");
  Press("UCPauseButton");
  EXPECT_EQ(cti_->actions, (std::vector<std::wstring>{L"RecordingAction:pause"}));
  EXPECT_EQ(ServerRecordingButtons(), (std::vector<std::string>{"UCSaveButton", "UCPauseButton (disabled)"}));
  // The server's next report: paused.
  cti_->info.actions.clear();
  cti_->info.actions[L"RESUME_REC"] = {};
  cti_->info.actions[L"SAVE_REC"] = {};
  cti_->info.recordingPaused = true;
  cti_->Move(State::StateConnected, L"Connected");
  PumpIdle();
  EXPECT_EQ(ServerRecordingButtons(), (std::vector<std::string>{"UCSaveButton", "UCResumeButton"}));
  EXPECT_EQ(row_->GetRecordingTimeText()->GetLabel(), "Recording paused 00:00:03");
}

}  // namespace
