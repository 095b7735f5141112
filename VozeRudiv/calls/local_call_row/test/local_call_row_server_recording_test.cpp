// The recording the server makes of a call, in the call's row: the real
// recording control (mdl::UCARecordingManager) over the real remote call
// the dialog list reports for the call's Call-ID, its requests answered by
// the fake server's recording API.
#include <optional>
#include <string>

#include "call_row_fixture.h"
#include "engine/http/http_manager.h"
#include "engine/mycalls/remote_call_channel.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "http/test/fake_account.h"
#include "support/doubles/my_calls_doubles.h"
#include "support/temp_dir.h"

namespace {

using namespace calltest;
using mdl::DialogInfo;

// The server's word on its recording of the call, as the dialog list
// carries it on the user's side.
struct Recording {
  const wchar_t* allowed;
  bool paused;
  bool saved;
  const wchar_t* duration;  // null: none
};

DialogInfo Dialog(const Recording& recording) {
  DialogInfo dialog(L"d1");
  dialog.callId = L"abc@host";  // the row's call
  dialog.localTag = L"ann-tag";
  dialog.remoteTag = L"bob-tag";
  dialog.state = DialogInfo::confirmed;
  dialog.direction = DialogInfo::initiator;
  dialog.local.identity = resip::Uri(resip::Data("sip:ann@example.org"));
  dialog.local.target = resip::Uri(resip::Data("sip:ann@10.0.0.1:5060"));
  dialog.remote.identity = resip::Uri(resip::Data("sip:bob@example.org"));
  dialog.remote.target = resip::Uri(resip::Data("sip:bob@10.0.0.2:5060"));
  auto& params = dialog.local.targetParameters;
  params[L"external-recording-id"] = L"rec-1";
  params[L"external-recording-allowed-actions"] = recording.allowed;
  params[L"external-recording-is-paused"] = recording.paused ? L"true" : L"false";
  params[L"external-recording-is-saved"] = recording.saved ? L"true" : L"false";
  if (recording.duration) params[L"external-recording-duration"] = recording.duration;
  return dialog;
}

class ServerRecordingRowTest : public LocalCallRowTest {
 protected:
  void SetUp() override {
    LocalCallRowTest::SetUp();
    accountSettings_.values[L"/server/address"] = brisol::Utf8ToWide(server_.Url(""));
    account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        std::string(R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id>)"
                    R"(</user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings>)"
                    R"(</user-info>)"));
    services_.account = &account_;
    services_.myCalls = &myCalls_;
    server_.SetState(R"({"recordings": {"example.org/ann/rec-1": {"ticket": "", "allowed": ["PAUSE", "RESUME",
                         "SAVE", "DISCARD"]}}})");
    channel_->Move(State::StateConnected, L"Connected");
  }
  // The dialog list reports the call with the server's recording of it.
  void Report(const Recording& recording) {
    if (!remote_) {
      remote_ = boost::make_shared<mdl::RemoteCallChannel>(account_, Dialog(recording));
      myCalls_.calls.push_back(remote_);
      myCalls_.created(remote_);
    } else {
      remote_->UpdateDialog(Dialog(recording));
    }
    PumpIdle();
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  httptest::FakeSettings accountSettings_;
  httptest::FakeEngine engine_{boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0")};
  httptest::FakeAccount account_{engine_, accountSettings_};
  doubles::MyCallsManagerDouble myCalls_;
  boost::shared_ptr<mdl::RemoteCallChannel> remote_;
};

// What the row shows for each word of the server's, the row open.
TEST_F(ServerRecordingRowTest, TheRowShowsTheActionsTheServerOffersAndItsTime) {
  struct Case {
    const char* title;
    Recording recording;
    std::vector<std::string> buttons;
    bool notice;
    const char* time;  // null: hidden
  };
  const Case cases[] = {
      {"running, saved unless discarded",
       {L"PAUSE,DISCARD", false, false, L"12"},
       {"UCDiscardButton", "UCPauseButton"},
       false,
       "Recording will be saved 00:00:12"},
      {"paused, may be saved",
       {L"RESUME,SAVE,DISCARD", true, false, L"40"},
       {"UCDiscardButton", "UCSaveButton", "UCResumeButton"},
       true,
       "Recording paused 00:00:40"},
      // Resumed: the server's status says so for a moment.
      {"running again, to be saved by the user",
       {L"PAUSE,SAVE", false, false, L"45"},
       {"UCSaveButton", "UCPauseButton"},
       true,
       "Recording resumed 00:00:45"},
      {"saved already", {L"SAVE", true, true, nullptr}, {"UCSaveButton"}, false, nullptr},
      {"nothing offered", {L"", false, false, nullptr}, {}, false, nullptr},
  };
  MakeRow();
  // The line of the recording's buttons, once they came: each word of the
  // server's, an answer to the user's press, leaves it where it was (the
  // save notice above it went with "save" and moved the pause button up
  // under the pointer), and the call's buttons stay too.
  std::optional<int> buttonsLine;
  const int hangUpLine = Find("HangupButton").GetScreenPosition().y;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Report(c.recording);
    EXPECT_EQ(ServerRecordingButtons(), c.buttons);
    EXPECT_EQ(Find("HangupButton").GetScreenPosition().y, hangUpLine);
    for (const std::string& name : c.buttons) {
      const int line = Find(name.c_str()).GetScreenPosition().y;
      if (!buttonsLine) buttonsLine = line;
      EXPECT_EQ(line, *buttonsLine) << name;
    }
    EXPECT_EQ(row_->IsRecordingNoticeShown(), c.notice);
    if (c.notice) {
      EXPECT_EQ(row_->GetRecordingNoticeText()->GetLabel(), "To save recording, press ");
    }
    EXPECT_EQ(row_->GetRecordingTimeText()->IsShownOnScreen(), c.time != nullptr);
    if (c.time) {
      EXPECT_EQ(row_->GetRecordingTimeText()->GetLabel(), c.time);
    }
    if (std::string(c.title) == "paused, may be saved") {
      testsupport::gui::SaveScreenshot(*frame_, "call-row-server-recording-paused");
    }
  }
  // Collapsed, the row shows none of it, though the recording runs.
  Report({L"PAUSE,SAVE", false, false, L"50"});
  list_->ExpandItem(row_, false);
  PumpIdle();
  Report({L"PAUSE,SAVE", false, false, L"51"});
  EXPECT_FALSE(row_->GetRecordingTimeText()->IsShown());
  for (const char* name : {"UCSaveButton", "UCPauseButton"}) EXPECT_FALSE(Find(name).IsShown()) << name;
}

// A press asks the server's recording API for its action once: the button
// is disabled at once and stays so until the server's next word.
TEST_F(ServerRecordingRowTest, APressAsksTheServerOnceAndDisablesTheButton) {
  struct Case {
    const char* button;
    Recording recording;
    const char* action;
  };
  const Case cases[] = {
      {"UCPauseButton", {L"PAUSE,DISCARD", false, false, L"3"}, "pause"},
      {"UCResumeButton", {L"RESUME,DISCARD", true, false, L"3"}, "resume"},
      {"UCSaveButton", {L"PAUSE,SAVE", false, false, L"3"}, "save"},
      {"UCDiscardButton", {L"PAUSE,DISCARD", false, false, L"3"}, "discard"},
  };
  MakeRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Report(c.recording);
    const std::size_t before = server_.RequestsTo("/api/call/recording/example.org/ann/update/rec-1").size();
    auto& button = Find(c.button);
    ASSERT_TRUE(button.IsEnabled());
    ClickOn(button);
    ASSERT_TRUE(PumpUntil([&] {
      return server_.RequestsTo("/api/call/recording/example.org/ann/update/rec-1").size() == before + 1;
    })) << server_.Log();
    const auto request = server_.RequestsTo("/api/call/recording/example.org/ann/update/rec-1").back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.QueryValue("action"), c.action);
    EXPECT_FALSE(button.IsEnabled()) << "until the server tells";
  }
}

// The Call menu's keys: save (else discard) and pause (else resume), each
// only while its button is offered.
TEST_F(ServerRecordingRowTest, TheMenuKeysTakeTheOfferedAction) {
  struct Case {
    int operation;
    Recording recording;
    const char* action;  // null: nothing asked
  };
  const Case cases[] = {
      {3, {L"SAVE,DISCARD", false, false, L"3"}, "save"},
      {3, {L"DISCARD", false, false, L"3"}, "discard"},
      {4, {L"PAUSE,RESUME", false, false, L"3"}, "pause"},
      {4, {L"RESUME", true, false, L"3"}, "resume"},
      {4, {L"SAVE", false, false, L"3"}, nullptr},
  };
  MakeRow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    Report(c.recording);
    const std::size_t before = server_.Requests().size();
    row_->HandleMenuCallHandling(c.operation);
    if (c.action) {
      ASSERT_TRUE(PumpUntil([&] { return server_.Requests().size() == before + 1; })) << server_.Log();
      EXPECT_EQ(server_.Requests().back().QueryValue("action"), c.action);
    } else {
      PumpIdle();
      EXPECT_EQ(server_.Requests().size(), before);
    }
  }
}

// Between the server's reports the time runs with the call's ticks; a
// report more than a second ahead of the row sets it. It stays in sight at
// each tick, though the caller's address line holds nothing else (the
// default caller's e-mail form address is never shown there).
TEST_F(ServerRecordingRowTest, TheTimeRunsWithTheCallAndFollowsTheServer) {
  MakeRow();
  Report({L"PAUSE", false, false, L"10"});
  EXPECT_EQ(row_->GetRecordingTimeText()->GetLabel(), "Recording 00:00:10");
  Tick(20);
  EXPECT_EQ(row_->GetRecordingTimeText()->GetLabel(), "Recording 00:00:11");
  EXPECT_TRUE(row_->GetRecordingTimeText()->IsShownOnScreen());
  Report({L"PAUSE", false, false, L"12"});
  EXPECT_EQ(row_->GetRecordingTimeText()->GetLabel(), "Recording 00:00:11") << "one second ahead: kept";
  Report({L"PAUSE", false, false, L"13"});
  EXPECT_EQ(row_->GetRecordingTimeText()->GetLabel(), "Recording 00:00:13");
  Report({L"RESUME", true, false, L"13"});
  Tick(21);
  EXPECT_EQ(row_->GetRecordingTimeText()->GetLabel(), "Recording paused 00:00:13") << "paused: stands still";
}

}  // namespace
