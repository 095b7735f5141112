// The message notice and the queue notices as the user sees them in the
// live aid panel: what the message-waiting counts and the queue statistics
// put on the screen, first from a real message-waiting server.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "brisolutils/notification_centre.h"
#include "engine/mwi/mwi_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/mwi_uac.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "resip/dum/test/dum_rig.h"
#include "sipp_peer.h"
#include "support/doubles/server_service_doubles.h"
#include "support/doubles/user_agent_double.h"
#include "support/manual_timer_source.h"
#include "test_look.h"
#include "ui/controls/abstract_panel.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_panel.h"
#include "ui/live_aid/live_aid_window.h"
#include "ui/live_aid/standard_live_aid_handler.h"

namespace message_queue_notice_test {

using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// Counts the test sets, as the message-waiting manager reports them.
struct MwiDouble : mdl::IMwiManager {
  MessagesSignal::Connection ConnectOnMessagesChanged(const MessagesSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  MessagesSignal::Connection ConnectOnMessagesTerminated(const MessagesSignal::Slot& slot) override {
    return terminated.Connect(slot);
  }
  void GetVoiceMessages(std::int32_t& n, std::int32_t& o) const override { n = voice, o = 0; }
  void GetFaxMessages(std::int32_t& n, std::int32_t& o) const override { n = fax, o = 0; }
  void GetMissedCallsMessages(std::int32_t& n, std::int32_t& o) const override { n = missed, o = 0; }
  void GetCallRecordingMessages(std::int32_t& n, std::int32_t& o) const override { n = o = 0; }
  void FireMessagesChanged() override { changed(); }
  std::int32_t voice = 0, fax = 0, missed = 0;
  MessagesSignal changed, terminated;
};

class MessageQueueNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlook::LoadPictures(look_, VOZERUDIV_IMAGES);
    frame_ = new wxFrame(nullptr, wxID_ANY, "live aid", wxPoint(0, 0), wxSize(700, 200));
    auto* content = new gui::AbstractPanel(frame_, nullptr, wxVERTICAL, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    panel_ = new gui::LiveAidPanel(manager_, content, nullptr, wxHORIZONTAL);
    frame_->Show();
    testsupport::gui::ShowAndActivate(*frame_);
    frame_->Layout();
  }
  void TearDown() override {
    handler_.reset();
    frame_->Destroy();
    PumpIdle();
  }

  // The standard notices over the given services; `document` is the
  // configuration ("unified-messaging-url" offers the voice line and the
  // inbox).
  void MakeHandler(mdl::IMwiManager* mwi, mdl::IQueueManager* queues, const std::wstring& view,
                   const std::string& document = "<user-info/>") {
    settings_ = boost::make_shared<mdl::RemoteSettings>(document);
    gui::StandardLiveAidServices services;
    services.manager = manager_;
    services.messageWaiting = mwi;
    services.queues = queues;
    services.remoteSettings = [this]() -> boost::shared_ptr<const mdl::IRemoteSettings> { return settings_; };
    services.viewName = [view] { return view; };
    services.goToInbox = [this] { ++inbox_; };
    services.goToVoicemail = [this] { ++voicemail_; };
    handler_ = std::make_unique<gui::StandardLiveAidHandler>(std::move(services));
  }
  std::vector<std::wstring> Rows() const {
    std::vector<std::wstring> rows;
    for (auto* row : panel_->GetLiveAidWindow()->GetRows()) rows.push_back(row->GetShownText());
    return rows;
  }

  testlook::TestLook look_;
  std::shared_ptr<mdl::LiveAidManager> manager_ = std::make_shared<mdl::LiveAidManager>();
  boost::shared_ptr<mdl::RemoteSettings> settings_;
  std::unique_ptr<gui::StandardLiveAidHandler> handler_;
  wxFrame* frame_ = nullptr;
  gui::LiveAidPanel* panel_ = nullptr;
  int inbox_ = 0;
  int voicemail_ = 0;
};

const char kUnifiedMessaging[] =
    "<user-info><configuration-settings><unified-messaging-url>https://um.example.org</unified-messaging-url>"
    "</configuration-settings></user-info>";

// A message-waiting server's summary reaches the panel through the real
// message-waiting manager; the voice line and the inbox lead where they
// say; the end of the subscription takes the notice off the screen.
TEST_F(MessageQueueNoticeTest, TheServersSummaryShowsInThePanelUntilTheSubscriptionEnds) {
  dumtest::DumRig rig;
  rig.master->addSupportedMethod(resip::NOTIFY);
  rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "simple-message-summary"));
  testsupport::ManualTimerSource timers;
  mdl::MwiUac uac(rig.dum, timers, mdl::NotificationCentre::Instance());
  rig.dum.addClientSubscriptionHandler("message-summary", &uac);
  rig.dum.process();
  sipfixture::SippPeer server("uas_message_summary_until_stop.xml");
  doubles::SubscribingAccount subscriber(rig.dum);
  subscriber.ua.mwi = &uac;
  subscriber.account.profile = rig.profile;
  subscriber.account.addressOfRecord =
      resip::NameAddr(resip::Uri(resip::Data("sip:alice@" + server.Address() + ";transport=tcp")));
  mdl::MwiManager mwi(subscriber.account, timers);
  MakeHandler(&mwi, nullptr, L"ACD", kUnifiedMessaging);
  EXPECT_TRUE(Rows().empty());

  mwi.Start();
  const std::vector<std::wstring> summary = {L"[1 missed call][2 voice messages]1 new message[Inbox]"};
  ASSERT_TRUE(PumpUntil([&] { return Rows() == summary; }, std::chrono::seconds(15)))
      << testing::PrintToString(Rows()) << server.Messages();
  PumpIdle();
  testsupport::gui::SaveScreenshot(*frame_, "live_aid_panel_messages");
  for (const auto& [link, count] : {std::pair<const wchar_t*, int*>{L"Inbox", &inbox_}, {L"2 voice messages", &voicemail_}}) {
    wxWindow* window = panel_->GetLiveAidWindow()->GetRows().front()->FindLink(link);
    ASSERT_NE(window, nullptr) << link;
    testsupport::gui::ClickOn(*window);
    EXPECT_TRUE(PumpUntil([&] { return *count == 1; })) << link;
  }
  EXPECT_EQ(Rows(), summary) << "a click leaves the notice where it is";

  mwi.Stop();
  EXPECT_TRUE(PumpUntil([&] { return Rows().empty(); }));
  EXPECT_TRUE(PumpUntil([&] { return !server.Running(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(server.Passed()) << server.Messages() << server.Errors();
}

// What each view shows of the counts; a notice with nothing to say in a
// view is not shown at all.
TEST_F(MessageQueueNoticeTest, EachViewShowsItsPartOfTheCounts) {
  struct Row {
    const char* what;
    const wchar_t* view;
    const char* document;
    std::int32_t voice, fax, missed;
    std::vector<std::wstring> rows;
  };
  const Row rows[] = {
      {"nothing new", L"ACD", kUnifiedMessaging, 0, 0, 0, {}},
      {"missed calls in the standard view", L"Standard2", "<user-info/>", 0, 0, 3, {}},
      {"missed calls for the agent", L"ACD", "<user-info/>", 0, 0, 3, {L"[3 missed calls]"}},
      {"a fax anywhere", L"Standard2", "<user-info/>", 0, 1, 0, {L"1 new message"}},
      {"faxes and the inbox", L"Standard2", kUnifiedMessaging, 0, 2, 0, {L"2 new messages[Inbox]"}},
      {"voice for the agent", L"ACD", kUnifiedMessaging, 1, 0, 1, {L"[1 missed call][1 voice message][Inbox]"}},
  };
  for (const Row& row : rows) {
    MwiDouble mwi;
    mwi.voice = row.voice, mwi.fax = row.fax, mwi.missed = row.missed;
    MakeHandler(&mwi, nullptr, row.view, row.document);
    PumpIdle();
    EXPECT_EQ(Rows(), row.rows) << row.what;
    handler_.reset();
    PumpIdle();
  }
  // The end of the subscription hides the notice; the next summary brings it back.
  MwiDouble mwi;
  mwi.fax = 1;
  MakeHandler(&mwi, nullptr, L"Standard2");
  mwi.terminated();
  PumpIdle();
  EXPECT_TRUE(Rows().empty());
  mwi.changed();
  PumpIdle();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{L"1 new message"});
}

mdl::QueueInfo Queue(const std::wstring& id, bool active, const std::wstring& reason) {
  mdl::QueueInfo queue;
  queue.id = id;
  queue.description = id + L" line";
  queue.active = active;
  queue.reason = reason;
  return queue;
}

// A queue that logged the agent out for inactivity is told once, however
// many statistics follow, and again only after the agent was back in it.
TEST_F(MessageQueueNoticeTest, AQueueThatLoggedTheAgentOutIsToldOnce) {
  doubles::QueueManagerDouble queues;
  MakeHandler(nullptr, &queues, L"ACD");
  const std::wstring sales = L"You were logged out from queue sales line due to inactivity";
  queues.queues = {Queue(L"sales", false, L"inactive"), Queue(L"support", false, L"Inactive"),
                   Queue(L"night", true, L"inactive"), Queue(L"closed", false, L"closed")};
  queues.changed();
  PumpIdle();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{sales});
  PumpIdle();
  testsupport::gui::SaveScreenshot(*frame_, "live_aid_panel_queue");
  queues.changed();
  queues.changed();
  PumpIdle();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{sales}) << "new statistics, the same log-out";
  ASSERT_EQ(panel_->GetLiveAidWindow()->GetRows().size(), 1u);
  EXPECT_NE(panel_->GetLiveAidWindow()->GetRows().front()->GetCloseButton(), nullptr) << "the user may close it";

  queues.queues = {Queue(L"sales", true, L"")};
  queues.changed();
  queues.queues = {Queue(L"sales", false, L"inactive")};
  queues.changed();
  PumpIdle();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{sales, sales})) << "logged out a second time";
}

}  // namespace message_queue_notice_test
