// The agent's queues on screen: the figures each button shows, and the log
// in and out a click asks of the fake server.
#include "calls/queue_info/queue_info_panel.h"

#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>

#include "../../../../src/core/engine/http/test/fake_account.h"
#include "calls/queue_info/queue_info_item.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "program_pictures.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "ui/controls/message_dialog.h"

namespace {

using boost::posix_time::ptime;
using boost::posix_time::seconds;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// 14:00:00 UTC. A caller waiting since 13:58:55 has therefore waited 65 seconds, shown as
// 00:01:05.
const ptime kNow(boost::gregorian::date(2026, 5, 2), boost::posix_time::hours(14));

// A queue manager the tests fill by hand: changing list tells nobody until changed is fired. An
// empty stamp leaves the panel's offset at zero, so waits are measured with the test's clock
// alone.
struct QueueList : mdl::IQueueManager {
  const Queues& GetQueues() const override { return list; }
  std::wstring GetTimestamp() const override { return stamp; }
  QueuesSignal::Connection ConnectOnQueuesChanged(const QueuesSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  Queues list;
  std::wstring stamp;
  QueuesSignal changed;
};

// Counts the restarts asked for instead of carrying them out, so a test can tell a missing report
// from one that came.
struct QueueAccount : httptest::FakeAccount {
  using FakeAccount::FakeAccount;
  void NotifyServiceNodeRestart() override { ++restarts; }
  int restarts = 0;
};

// nightMode keeps its default; the one test that needs a closed queue sets it afterwards.
mdl::QueueInfo Queue(const std::wstring& id, const std::wstring& description, bool active, int waiting = 0,
                     int freeAgents = 0, int agents = 0, const std::wstring& next = L"") {
  mdl::QueueInfo queue;
  queue.id = id;
  queue.domain = L"example.org";
  queue.description = description;
  queue.active = active;
  queue.length = waiting;
  queue.freeAgents = freeAgents;
  queue.agents = agents;
  queue.next = next;
  return queue;
}

// The fixture holds all that the panel's services point to. The order of the members matters:
// server_ is built from temp_, engine_ from http_, and account_ from engine_ and settings_.
class QueueInfoPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlook::LoadProgramPictures(look_);
    settings_.values[L"/server/address"] = brisol::Utf8ToWide(server_.Url(""));
    settings_.values[L"/server/user-name"] = L"alice";
    settings_.values[L"/server/user-pwd"] = L"pw";
    // The log-in address points at the fake server's /acd, the path Asked looks for. Without it
    // the buttons would be disabled.
    account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>alice</user-id></user-settings><configuration-settings>"
        "<acd-login-url>" + server_.Url("/acd") + "</acd-login-url></configuration-settings></user-info>");
    services_.queues = &queues_;
    services_.account = &account_;
    services_.timers = &timers_;
    // Reads now_ at each call, so a test moves the clock by changing the member, even after the
    // panel has copied services_.
    services_.now = [this] { return now_; };
    frame_ = new wxFrame(nullptr, wxID_ANY, "Queues", wxDefaultPosition, wxSize(520, 160));
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  // Destroying a top-level window is put off until idle time, so the pump is what really deletes
  // it. The panel then goes while queues_, timers_ and account_ still exist.
  void TearDown() override {
    frame_->Destroy();
    PumpIdle();
  }
  // The panel copies services_, so a test that changes them has to do so before this call.
  gui::QueueInfoPanel& MakePanel() {
    panel_ = new gui::QueueInfoPanel(frame_, services_);
    frame_->GetSizer()->Add(panel_, 1, wxEXPAND);
    frame_->Show();
    frame_->Layout();
    return *panel_;
  }
  // Works like a new document from the server: the list is replaced as a whole, and a queue left
  // out of it is gone. The idle pump lets the pending events finish before the test looks.
  void Update(std::vector<mdl::QueueInfo> list) {
    queues_.list = std::move(list);
    queues_.changed();
    frame_->Layout();
    PumpIdle();
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (auto* item : panel_->GetItems()) labels.push_back(item->GetButton()->GetLabel().ToStdString());
    return labels;
  }
  // The query strings of the requests to /acd; other paths are left out, so counts and positions
  // refer to log-ins and log-outs alone.
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    for (const auto& r : server_.Requests()) {
      if (r.path == "/acd") asked.push_back(r.query);
    }
    return asked;
  }

  testlook::TestLook look_;
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  testsupport::ManualTimerSource timers_;
  httptest::FakeSettings settings_;
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine_{http_};
  QueueAccount account_{engine_, settings_};
  QueueList queues_;
  ptime now_ = kNow;
  gui::QueueInfoServices services_;
  wxFrame* frame_ = nullptr;
  gui::QueueInfoPanel* panel_ = nullptr;
};

TEST_F(QueueInfoPanelTest, EachQueueShowsItsFiguresAndTheLongestWaitCountsUp) {
  MakePanel();
  EXPECT_FALSE(panel_->AreLinesShown()) << "no queue, no lines";
  auto closed = Queue(L"night", L"Night desk", false);
  closed.nightMode = true;
  // Sales alone has a waiting caller, so one label shows a time and one item ticks.
  Update({Queue(L"sales", L"Sales", true, 2, 1, 3, L"2026-05-02T13:58:55Z"), Queue(L"support", L"Support", false),
          closed});
  EXPECT_TRUE(panel_->AreLinesShown());
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Sales [2 1/3  00:01:05]", "Support [0 0/0]", "Night desk [0 0/0]"}));
  const auto& items = panel_->GetItems();
  EXPECT_TRUE(items[0]->GetButton()->GetValue()) << "logged in";
  EXPECT_FALSE(items[1]->GetButton()->GetValue());
  EXPECT_FALSE(items[0]->IsClosedShown());
  EXPECT_TRUE(items[2]->IsClosedShown());
  EXPECT_EQ(items[0]->GetButton()->GetToolTipText(),
            "Sales\nYou are currently logged in\nCalls waiting: 2\nLogged in agents: 3\nFree agents: 1\n"
            "Longest wait time:  00:01:05\n");
  EXPECT_NE(items[2]->GetButton()->GetToolTipText().Find("Currently closed"), wxNOT_FOUND);
  testsupport::gui::SaveScreenshot(*frame_, "queue-info-panel");

  // Clock and timers are moved separately: one tick of 1000 ms passes while the clock gains 2
  // seconds. The label goes from 65 to 67 seconds, which shows that the wait is worked out from
  // the clock and not by counting ticks.
  now_ += seconds(2);
  timers_.Advance(gui::QueueInfoItem::kRefreshMs);
  EXPECT_EQ(Labels()[0], "Sales [2 1/3  00:01:07]");
  EXPECT_TRUE(items[0]->GetButton()->IsEnabled());

  // A configuration without the log-in address: the figures only.
  account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>("<user-info></user-info>");
  // No signal tells of the new settings here; the tick that Sales keeps running because of its
  // wait makes UpdateGUI read them again.
  timers_.Advance(gui::QueueInfoItem::kRefreshMs);
  EXPECT_FALSE(items[0]->GetButton()->IsEnabled());

  // A queue left out loses its button; the others keep theirs.
  gui::QueueInfoItem* support = items[1];
  Update({Queue(L"support", L"Support", false)});
  // The same pointer as before shows that the item was kept and not built anew.
  ASSERT_EQ(panel_->GetItems().size(), 1u);
  EXPECT_EQ(panel_->GetItems()[0], support);
  Update({});
  EXPECT_TRUE(panel_->GetItems().empty());
  EXPECT_FALSE(panel_->AreLinesShown());
}

// An idle program must not wake each second for a label that cannot change.
TEST_F(QueueInfoPanelTest, TheClockWakesAnItemOnlyWhileItShowsAWait) {
  MakePanel();
  Update({Queue(L"support", L"Support", false, 0, 1, 1)});
  EXPECT_EQ(timers_.Pending(), 0u) << "nothing shown changes with the clock";

  Update({Queue(L"support", L"Support", false, 1, 1, 1, L"2026-05-02T13:58:55Z")});
  EXPECT_EQ(Labels(), std::vector<std::string>{"Support [1 1/1  00:01:05]"});
  // Each round uses up one one-shot and must leave exactly one behind: none would stop the count,
  // and two would mean that chains pile up.
  for (const char* shown : {"Support [1 1/1  00:01:06]", "Support [1 1/1  00:01:07]"}) {
    now_ += seconds(1);
    timers_.Advance(gui::QueueInfoItem::kRefreshMs);
    EXPECT_EQ(Labels(), std::vector<std::string>{shown});
    EXPECT_EQ(timers_.Pending(), 1u);
  }

  // The same queue without a waiting caller: the pending tick must be dropped at once, not after
  // it has fired once more.
  Update({Queue(L"support", L"Support", false, 0, 1, 1)});
  EXPECT_EQ(Labels(), std::vector<std::string>{"Support [0 1/1]"});
  EXPECT_EQ(timers_.Pending(), 0u) << "the wait is over, and so is the refresh";
}

// In a window that gives the panel the height it asks for (the queue
// agent's bar does), the buttons that come later get their room: the panel
// asks again when its rows change.
TEST_F(QueueInfoPanelTest, AtItsOwnHeightThePanelMakesRoomForTheButtonsThatCome) {
  // Set before the panel is made, since the panel takes a copy of the services.
  services_.relayout = [this] { frame_->Layout(); };
  panel_ = new gui::QueueInfoPanel(frame_, services_);
  // Proportion 0 gives the panel the height it asks for, unlike MakePanel, where it fills the
  // frame and the fault looked for here could not show.
  frame_->GetSizer()->Add(panel_, 0, wxEXPAND);
  frame_->Show();
  frame_->Layout();
  Update({Queue(L"support", L"Sandbox support line", true, 1, 0, 1)});
  ASSERT_EQ(panel_->GetItems().size(), 1u);
  const wxToggleButton& button = *panel_->GetItems()[0]->GetButton();
  EXPECT_GE(panel_->GetSize().y, button.GetSize().y) << "the panel is " << panel_->GetSize().y << " high";
  // The height alone could be enough while the button still sits too low, so its bottom right
  // corner is checked against the visible area too.
  EXPECT_TRUE(panel_->GetClientRect().Contains(panel_->ScreenToClient(button.GetScreenRect().GetBottomRight())));
}

TEST_F(QueueInfoPanelTest, AClickLogsInOrOutAndTheButtonFollowsTheQueuesReport) {
  server_.Script("GET", "/acd", testsupport::FakeAnswer(200));
  MakePanel();
  // The slash in the id is there to be escaped in the query.
  Update({Queue(L"support/1", L"Support", false, 1, 0, 1)});
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  auto* button = panel_->GetItems()[0]->GetButton();
  ClickOn(*button);
  // The request travels while events are pumped, so the test waits for it to reach the server
  // instead of checking straight after the click.
  ASSERT_TRUE(PumpUntil([&] { return !Asked().empty(); }));
  EXPECT_EQ(Asked(), std::vector<std::string>{"login=support%2F1"}) << "the id percent-encoded";
  EXPECT_FALSE(button->GetValue()) << "until the report says so";
  // The server's answer is in once the wait for the report is armed (the
  // only timer: no wait is shown).
  ASSERT_TRUE(PumpUntil([&] { return timers_.Pending() > 0; }));

  // The report follows: no restart of the service node.
  Update({Queue(L"support/1", L"Support", true, 1, 0, 1)});
  EXPECT_TRUE(button->GetValue());
  // The full six seconds pass, but the report has already dropped the timer, so nothing fires.
  timers_.Advance(gui::QueueInfoItem::kMissingUpdateMs);
  EXPECT_EQ(account_.restarts, 0);

  // A log-out the server takes without a report: the connection starts again.
  ClickOn(*button);
  // The agent is the queue's last one, yet no question comes up, because attendantLayout is left
  // empty in these services.
  ASSERT_TRUE(PumpUntil([&] { return Asked().size() == 2; }));
  EXPECT_EQ(Asked()[1], "logout=support%2F1");
  // The six seconds start with the server's answer, not with the click. Advancing the timers
  // before that would find nothing to fire.
  ASSERT_TRUE(PumpUntil([&] { return timers_.Pending() > 0; }));
  timers_.Advance(gui::QueueInfoItem::kMissingUpdateMs);
  EXPECT_EQ(account_.restarts, 1);
}

// Both refusals must reach the server, but 403 alone may open a message. The panel and its queue
// are shared by the two cases, so requests are counted from where the case before left off.
TEST_F(QueueInfoPanelTest, ARefusedLoginIsToldOnlyForForbidden) {
  struct Case {
    int status;
    bool told;
  };
  for (const Case c : {Case{403, true}, Case{500, false}}) {
    SCOPED_TRACE(c.status);
    server_.Script("GET", "/acd", testsupport::FakeAnswer(c.status));
    if (!panel_) MakePanel();
    Update({Queue(L"support", L"Support", false)});
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
    const std::size_t before = Asked().size();
    ClickOn(*panel_->GetItems()[0]->GetButton());
    ASSERT_TRUE(PumpUntil([&] { return Asked().size() == before + 1; }));
    MessageDialog* dialog = nullptr;
    // The result is not checked here, since for 500 running out of time is the expected end. A
    // message that should come gets 5 seconds; one that should not is watched for during half a
    // second.
    PumpUntil([&] {
      for (wxWindow* w : wxTopLevelWindows) {
        if ((dialog = dynamic_cast<MessageDialog*>(w)) != nullptr) return true;
      }
      return false;
    }, std::chrono::milliseconds(c.told ? 5000 : 500));
    ASSERT_EQ(dialog != nullptr, c.told);
    if (dialog) {
      EXPECT_EQ(dialog->GetTitle(), "Login failed");
      testsupport::gui::SaveScreenshot(*dialog, "queue-login-failed");
      // The message must be gone before the next case, whose search through the top-level windows
      // would otherwise find it and take it for an answer to 500.
      dialog->Destroy();
      PumpIdle();
    }
  }
}

}  // namespace
