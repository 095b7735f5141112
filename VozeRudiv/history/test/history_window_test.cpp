// The Log, Voicemail and event log panels on a screen over the account's
// real history and call log services, which talk to the fake server: what
// the rows show, the filters, calling back, a voice message played into a
// sound file, marked played and deleted on the server, a fax handed to the
// desktop, and the server's call events.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include "brisolutils/text_conversions.h"
#include "engine/app_state_manager.h"
#include "engine/commhistory/comm_history_manager.h"
#include "engine/eventlog/event_log_manager.h"
#include "engine/media/test/memory_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "history/comm_history_list_item.h"
#include "history/comm_history_list_window.h"
#include "history/comm_history_row.h"
#include "history/commhist_media.h"
#include "history/event_log_panel.h"
#include "history/history_list_item.h"
#include "history/history_list_window.h"
#include "history/history_panels.h"
#include "history/history_texts.h"
#include "history/media_player.h"
#include "history_doubles.h"
#include "history_questions.h"
#include "platform/linux/audio/file_wave_output.h"
#include "platform/linux/audio/wave_output_choice.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/rest_account_double.h"
#include "support/manual_timer_source.h"
#include "support/scoped_tz.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/link_button.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/static_text.h"
#include "ui/lists/empty_list_item.h"

namespace history_window_test {

namespace ch = mdl::commhist;
namespace pt = boost::posix_time;
using historytest::ButtonOf;
using historytest::OpenQuestion;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

const char kLog[] = "/api/commlog/example.org/alice";
const char kCallLog[] = "/api/calllog/example.org/alice";

// One second of a 1 kHz tone, 8 kHz 16-bit mono: what the voice message
// holds, and so what the sound file must get.
std::string ToneSamples() {
  std::string samples;
  for (int i = 0; i < 8000; ++i) {
    const auto value = static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * M_PI * 1000 * i / 8000.0)));
    samples.push_back(static_cast<char>(value & 0xff));
    samples.push_back(static_cast<char>((value >> 8) & 0xff));
  }
  return samples;
}

std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return out;
}

std::string Wave(const std::string& samples) {
  return "RIFF" + Le(36 + static_cast<std::uint32_t>(samples.size()), 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) +
         Le(1, 2) + Le(8000, 4) + Le(16000, 4) + Le(2, 2) + Le(16, 2) + "data" +
         Le(static_cast<std::uint32_t>(samples.size()), 4) + samples;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Minutes ago, as the server writes times.
std::string Ago(int minutes) {
  const pt::ptime at = pt::second_clock::universal_time() - pt::minutes(minutes);
  return pt::to_iso_extended_string(at) + "Z";
}

std::string Party(const std::string& name, const std::string& number, const std::string& destination) {
  return R"("remoteParty": {"displayName": ")" + name + R"(", "number": ")" + number + R"(", "destination": ")" +
         destination + R"("})";
}

class HistoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's own pictures, so that the screenshots look like it.
    look.SetAllFrom(VOZERUDIV_IMAGES);
    // The program's sound output is a file of the test's.
    wave::SetDefaultWaveOutput(std::make_shared<wave::FileWaveOutput>(SoundFile()));
    rest.Configure("<comm-log-url>" + server.Url("/api/commlog") + "</comm-log-url><history-url>" +
                   server.Url(kCallLog) + "</history-url><call-log-refresh>60000</call-log-refresh>");
    rest.account.cache = &cache;
    Serve();
    history.Start();
    eventLog.Start();
    frame = new wxFrame(nullptr, wxID_ANY, "history", wxDefaultPosition, wxSize(460, 420));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  void TearDown() override {
    frame->Destroy();
    PumpIdle();
    wave::SetDefaultWaveOutput(nullptr);
  }

  std::string SoundFile() const { return (temp.Path() / "heard.wav").string(); }

  // alice's history: a call to echo, a missed call of bob's, a voice
  // message of carol's and a fax of dave's, oldest first.
  void Serve(const std::string& extra = std::string()) {
    const std::string url = server.Url("/api/commlog/media/alice/");
    server.SetState(
        R"({"commLog": {"tickets": ["TICKET2"], "users": {"example.org/alice": [)"
        R"({"itemId": 1, "itemType": "OUTGOING_CALL", "duration": 65, "isSeen": true, "startTime": ")" + Ago(50) +
        R"(", )" + Party("Echo", "echo", "sip:echo@127.0.0.1") + "},"
        R"({"itemId": 2, "itemType": "MISSED_CALL", "isSeen": false, "startTime": ")" + Ago(40) + R"(", )" +
        Party("Bob Sandbox", "bob", "sip:bob@127.0.0.1") + "},"
        R"({"itemId": 3, "itemType": "VOICEMAIL", "duration": 1, "isSeen": false, "isPlayed": false, "url": ")" +
        url + R"(3.wav", "startTime": ")" + Ago(30) + R"(", )" + Party("Carol Sandbox", "carol", "sip:carol@127.0.0.1") +
        "},"
        R"({"itemId": 4, "itemType": "FAX", "isSeen": false, "isPlayed": false, "url": ")" + url +
        R"(4.pdf", "startTime": ")" + Ago(20) + R"(", )" + Party("Dave Sandbox", "dave", "sip:dave@127.0.0.1") + "}" +
        extra +
        R"(]}, "media": {"alice/3.wav": {"hex": ")" + Hex(Wave(ToneSamples())) + R"("}, "alice/4.pdf": {"hex": ")" +
        Hex("%PDF-1.4\n% a fax\n") + R"("}}},)"
        R"("callLog": {"users": {"example.org/alice": [)"
        R"({"id": "11", "type": "outgoing", "date": "02/05/2024", "time": "09:00", "name": "Echo", )"
        R"("destination": "sip:echo@127.0.0.1", "duration": "65", "uri": "sip:echo@127.0.0.1", "isRead": "true"},)"
        R"({"id": "12", "type": "missed", "date": "02/05/2024", "time": "09:30", "name": "Bob Sandbox", )"
        R"("destination": "sip:bob@127.0.0.1", "uri": "sip:bob@127.0.0.1", "isRead": "false"},)"
        R"({"id": "13", "type": "incoming", "date": "02/05/2024", "time": "2024-05-02T10:00:00Z", "name": "Carol Sandbox", )"
        R"("destination": "sip:carol@127.0.0.1", "duration": "30", "uri": "sip:carol@127.0.0.1", "isRead": "true"})"
        "]}}}");
  }

  gui::HistoryServices Services() {
    gui::HistoryServices services;
    services.history = &history;
    services.eventLog = &eventLog;
    services.messageWaiting = &mwi;
    services.cache = &cache;
    services.account = &rest.account;
    services.callManager = &dial;
    services.localCalls = &calls;
    services.timers = &clock;
    services.appState = &transfers;
    services.settings = &settings;
    services.openFile = [this](const std::wstring& path) { opened.push_back(path); };
    return services;
  }

  template <class Panel>
  Panel& Show(Panel* panel) {
    frame->GetSizer()->Add(panel, 1, wxEXPAND);
    frame->Show();
    frame->Layout();
    panel->Show(true);
    return *panel;
  }

  // Runs the loop, and the timers as the clock reaches them, until `done`.
  bool Until(const std::function<bool()>& done, int stepMs = 0) {
    return PumpUntil([&] {
      clock.Advance(stepMs);
      return done();
    }, std::chrono::seconds(10));
  }

  static std::vector<std::wstring> Names(gui::CommHistoryListWindow& list) {
    std::vector<std::wstring> names;
    for (gui::ListItem* window : list.GetVisibleRowWindows()) {
      auto* row = dynamic_cast<gui::CommHistoryListItem*>(window);
      if (row && row->IsShown()) names.push_back(row->GetNameText()->GetLabel().ToStdWstring());
    }
    return names;
  }
  static gui::CommHistoryListItem& RowOf(gui::CommHistoryListWindow& list, std::int64_t id) {
    gui::CommHistoryListItem* row = list.FindRowWindow(id);
    if (!row) throw std::runtime_error("no window for entry " + std::to_string(id));
    return *row;
  }
  std::vector<testsupport::RecordedRequest> Writes(const std::string& method) const {
    std::vector<testsupport::RecordedRequest> writes;
    for (const auto& request : server.RequestsTo(kLog)) {
      if (request.method == method) writes.push_back(request);
    }
    return writes;
  }

  // The event log's local times read the same on every machine.
  testsupport::ScopedTz tz{"UTC"};
  testlook::TestLook look;
  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  doubles::RestAccountDouble rest;
  historytest::CacheDouble cache{temp.Path()};
  testsupport::ManualTimerSource clock;
  mdl::CommHistoryManager history{rest.account, clock};
  mdl::EventLogManager eventLog{rest.account, clock};
  historytest::MwiDouble mwi;
  historytest::DialDouble dial;
  doubles::LocalCallManagerDouble calls;
  mdl::AppStateManager transfers;
  mediatest::MemorySettings settings;
  std::vector<std::wstring> opened;
  wxFrame* frame = nullptr;
};

// Where a Log entry's call-back goes: a destination the server keeps as
// dialled (no SIP address) is called at the account's domain, as the dial
// field calls it; before, such an entry's call button did nothing.
TEST(CommHistoryDestination, ANumberOrNameAsDialledIsCalledAtTheAccountsDomain) {
  struct Case {
    const wchar_t* destination;
    const wchar_t* number;
    const wchar_t* contactId;
    const wchar_t* domain;
    const wchar_t* called;
  };
  const Case cases[] = {
      {L"sip:echo@127.0.0.1", L"", L"", L"127.0.0.1", L"sip:echo@127.0.0.1"},
      {L"echo", L"", L"", L"127.0.0.1", L"sip:echo@127.0.0.1"},
      {L"+4712345678", L"", L"", L"pbx.example", L"sip:+4712345678@pbx.example"},
      {L"anna@pbx.example", L"", L"", L"other.example", L"sip:anna@pbx.example"},
      // Without a domain it stays as it was (nothing better to call).
      {L"echo", L"", L"", L"", L"echo"},
      {L"", L"22334455", L"", L"pbx.example", L"sip:22334455@pbx.example"},
      {L"", L"", L"bob@pbx.example", L"pbx.example", L"sip:bob@pbx.example"},
      {L"", L"", L"", L"pbx.example", L""},
  };
  for (const Case& c : cases) {
    ch::HistoryItem item;
    item.destination = c.destination;
    item.number = c.number;
    item.contactId = c.contactId;
    EXPECT_EQ(gui::CompletedDestination(item, c.domain), c.called) << testing::PrintToString(c.destination);
  }
}

TEST_F(HistoryWindowTest, TheLogListsTheCallsNewestFirstFiltersThemAndCallsBack) {
  auto& panel = Show(new gui::CommHistoryPanel(frame, Services()));
  gui::CommHistoryListWindow& list = *panel.GetListWindow();
  // The log is everything but voice messages.
  ASSERT_TRUE(Until([&] { return Names(list).size() == 3; })) << Names(list).size();
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"Dave Sandbox", L"Bob Sandbox", L"Echo"}));
  EXPECT_TRUE(panel.GetAllToggle()->GetValue());
  EXPECT_TRUE(panel.GetDeleteButton()->IsEnabled());
  // The kind of each entry, and the missed call unseen: red and bold.
  EXPECT_EQ(RowOf(list, 1).GetTypeIconName(), L"outgoing_call_small.png");
  EXPECT_EQ(RowOf(list, 2).GetTypeIconName(), L"missed_call_small.png");
  EXPECT_EQ(RowOf(list, 4).GetTypeIconName(), L"fax_small.png");
  EXPECT_EQ(RowOf(list, 2).GetNameText()->GetForegroundColour(), wxColour(169, 0, 0));
  EXPECT_EQ(RowOf(list, 2).GetNameText()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(RowOf(list, 1).GetNameText()->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
  EXPECT_TRUE(RowOf(list, 4).GetPlayButton()->IsShown());
  EXPECT_FALSE(RowOf(list, 1).GetPlayButton()->IsShown());
  testsupport::gui::SaveScreenshot(*frame, "history-log");

  // Expanded by a click on the name: the duration and the number show.
  ClickOn(*RowOf(list, 1).GetNameText());
  ASSERT_TRUE(Until([&] { return list.GetExpandedKey() == gui::VirtualListWindow::Key(1); }));
  EXPECT_NE(RowOf(list, 1).GetTimeText()->GetLabel().Find("1m 5s"), wxNOT_FOUND)
      << RowOf(list, 1).GetTimeText()->GetLabel();
  testsupport::gui::SaveScreenshot(*frame, "history-log-expanded");

  // Call back: the echo's address.
  ClickOn(*RowOf(list, 1).GetDialButton());
  ASSERT_TRUE(Until([&] { return !dial.targets.empty(); }));
  EXPECT_NE(dial.targets.front().find("sip:echo@127.0.0.1"), std::string::npos) << dial.targets.front();

  // Missed calls only; the server is asked for them.
  ClickOn(*panel.GetMissedToggle());
  ASSERT_TRUE(Until([&] { return Names(list) == std::vector<std::wstring>{L"Bob Sandbox"}; })) << Names(list).size();
  EXPECT_TRUE(panel.GetMissedToggle()->GetValue());
  EXPECT_FALSE(panel.GetAllToggle()->GetValue());
  EXPECT_EQ(panel.GetDeleteButton()->GetToolTipText(), "Delete missed calls");
  ASSERT_TRUE(Until([&] { return server.RequestsTo(kLog).back().query.rfind("itemType=MISSED_CALL&", 0) == 0; }))
      << server.RequestsTo(kLog).back().query;
  testsupport::gui::SaveScreenshot(*frame, "history-missed-calls");

  // The inbox: the fax.
  ClickOn(*panel.GetInboxToggle());
  ASSERT_TRUE(Until([&] { return Names(list) == std::vector<std::wstring>{L"Dave Sandbox"}; }));
  ClickOn(*panel.GetAllToggle());
  ASSERT_TRUE(Until([&] { return Names(list).size() == 3; }));

  // Leaving the tab marks what it showed seen on the server.
  panel.Show(false);
  ASSERT_TRUE(Until([&] { return !Writes("PUT").empty(); }));
  EXPECT_NE(Writes("PUT").back().query.find("isSeen=true"), std::string::npos) << Writes("PUT").back().query;
}

// The search typed into the main window's field narrows the Log's and the
// Voicemail's entries to those whose name or number has each word at a
// word's start; an empty search shows them all again, and an entry the next
// poll brings is searched too.
TEST_F(HistoryWindowTest, TheLogAndTheVoicemailShowOnlyWhatTheSearchFinds) {
  auto& log = Show(new gui::CommHistoryPanel(frame, Services()));
  gui::CommHistoryListWindow& list = *log.GetListWindow();
  ASSERT_TRUE(Until([&] { return Names(list).size() == 3; })) << Names(list).size();
  struct Case {
    const wchar_t* search;
    std::vector<std::wstring> names;
  };
  const Case cases[] = {
      {L"bob", {L"Bob Sandbox"}},
      {L"SAND", {L"Dave Sandbox", L"Bob Sandbox"}},
      {L"sandbox da", {L"Dave Sandbox"}},
      {L"ech", {L"Echo"}},
      {L"andbox", {}},
      {L"bob xyz", {}},
      {L"", {L"Dave Sandbox", L"Bob Sandbox", L"Echo"}},
  };
  for (const Case& c : cases) {
    list.Search(gui::history::SplitWords(c.search));
    EXPECT_TRUE(Until([&] { return Names(list) == c.names; })) << brisol::WideToUtf8(c.search) << ": "
                                                                << Names(list).size();
  }
  list.Search({L"bob"});
  testsupport::gui::SaveScreenshot(*frame, "history-log-searched");
  // The next poll's entries are searched as they come.
  Serve(R"(,{"itemId": 5, "itemType": "MISSED_CALL", "isSeen": false, "startTime": ")" + Ago(10) + R"(", )" +
        Party("Bobby Tables", "bobby", "sip:bobby@127.0.0.1") + "}");
  clock.Advance(60000);
  EXPECT_TRUE(Until([&] { return Names(list) == std::vector<std::wstring>{L"Bobby Tables", L"Bob Sandbox"}; }))
      << Names(list).size();
  log.Destroy();
  PumpIdle();

  auto& voicemail = Show(new gui::VoicemailPanel(frame, Services()));
  gui::CommHistoryListWindow& messages = *voicemail.GetListWindow();
  ASSERT_TRUE(Until([&] { return Names(messages) == std::vector<std::wstring>{L"Carol Sandbox"}; }));
  voicemail.OnSearch(L"bob");
  EXPECT_TRUE(Until([&] { return Names(messages).empty(); }));
  voicemail.OnSearch(L"car");
  EXPECT_TRUE(Until([&] { return Names(messages) == std::vector<std::wstring>{L"Carol Sandbox"}; }));
}

TEST_F(HistoryWindowTest, AnEmptyLogSaysSoAndANewEntryArrivesByThePoll) {
  server.SetState(R"({"commLog": {"tickets": ["TICKET2"], "users": {"example.org/alice": []}}})");
  auto& panel = Show(new gui::CommHistoryPanel(frame, Services()));
  gui::CommHistoryListWindow& list = *panel.GetListWindow();
  ASSERT_TRUE(Until([&] { return list.GetEmptyItem() && list.GetEmptyItem()->IsShown(); }));
  ASSERT_TRUE(Until([&] { return list.GetEmptyItem()->GetText()->GetLabel() == "Your log is empty"; }));
  EXPECT_FALSE(panel.GetDeleteButton()->IsEnabled());
  testsupport::gui::SaveScreenshot(*frame, "history-log-empty");

  // The next poll, a minute on ("call-log-refresh"), brings bob's call.
  Serve();
  const std::size_t asked = server.RequestsTo(kLog).size();
  clock.Advance(60000);
  ASSERT_TRUE(Until([&] { return Names(list).size() == 3; }));
  EXPECT_GT(server.RequestsTo(kLog).size(), asked);
  EXPECT_FALSE(list.GetEmptyItem() && list.GetEmptyItem()->IsShown());
}

TEST_F(HistoryWindowTest, AVoiceMessageIsPlayedIntoTheSoundOutputMarkedPlayedAndDeleted) {
  auto& panel = Show(new gui::VoicemailPanel(frame, Services()));
  gui::CommHistoryListWindow& list = *panel.GetListWindow();
  ASSERT_TRUE(Until([&] { return Names(list) == std::vector<std::wstring>{L"Carol Sandbox"}; }));
  gui::CommHistoryListItem& row = RowOf(list, 3);
  // A voice message shows as the call it was.
  EXPECT_EQ(row.GetTypeIconName(), L"missed_call_small.png");
  EXPECT_EQ(row.GetNameText()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  // Collapsed: no strip, and no delete button (a row makes them when it
  // is first opened).
  EXPECT_TRUE(!row.GetMediaPanel() || !row.GetMediaPanel()->IsShownOnScreen());
  EXPECT_TRUE(!row.GetDeleteButton() || !row.GetDeleteButton()->IsShownOnScreen());
  testsupport::gui::SaveScreenshot(*frame, "voicemail-list");

  // Not cached yet: the click opens the row, fetches the message, plays it.
  ClickOn(*row.GetPlayButton());
  ASSERT_TRUE(Until([&] { return list.GetExpandedKey() == gui::VirtualListWindow::Key(3); }));
  EXPECT_TRUE(row.GetMediaPanel()->IsShownOnScreen());
  ASSERT_TRUE(Until([&] { return cache.HasVoicemail(3); }));
  ASSERT_TRUE(Until([&] { return panel.GetMediaPlayer()->GetState(row.GetHistoryItem()) == 2; }, 50));
  EXPECT_EQ(row.GetPlayButton()->GetState(), gui::MediaPlayButton::Playing);
  ASSERT_NE(row.GetMediaPanel(), nullptr);
  EXPECT_EQ(row.GetMediaPanel()->GetTotalText()->GetLabel(), " 0:01");
  testsupport::gui::SaveScreenshot(*frame, "voicemail-playing");

  // What the sound output got is the message, sample for sample.
  const std::string samples = ToneSamples();
  ASSERT_TRUE(Until([&] { return ReadAll(SoundFile()).size() >= 44 + samples.size(); }, 50));
  const std::string heard = ReadAll(SoundFile()).substr(44);
  EXPECT_EQ(heard.substr(0, samples.size()), samples);
  // Played: the server is told, the row turns normal once it says so.
  ASSERT_TRUE(Until([&] {
    for (const auto& put : Writes("PUT"))
      if (put.query.find("isPlayed=true") != std::string::npos && put.query.find("itemId=3") != std::string::npos)
        return true;
    return false;
  }, 50));
  ASSERT_TRUE(Until([&] { return panel.GetMediaPlayer()->GetState(row.GetHistoryItem()) != 2; }, 50));
  EXPECT_EQ(row.GetPlayButton()->GetState(), gui::MediaPlayButton::Idle);

  // Deleted after the question, on the server and then in the list.
  ClickOn(*row.GetDeleteButton());
  ASSERT_TRUE(Until([&] { return OpenQuestion() != nullptr; }));
  MessageDialog* question = OpenQuestion();
  testsupport::gui::SaveScreenshot(*question, "voicemail-delete-question");
  ClickOn(*ButtonOf(*question, wxID_YES));
  ASSERT_TRUE(Until([&] { return !Writes("DELETE").empty(); }));
  EXPECT_NE(Writes("DELETE").back().query.find("itemId=3"), std::string::npos) << Writes("DELETE").back().query;
  history.Refresh(0);
  ASSERT_TRUE(Until([&] { return Names(list).empty(); }));
  ASSERT_TRUE(Until([&] { return list.GetEmptyItem() && list.GetEmptyItem()->GetText()->GetLabel() == "You have no voice messages"; }));
  testsupport::gui::SaveScreenshot(*frame, "voicemail-empty");
}

TEST_F(HistoryWindowTest, DeclinedOrLeftTheDeleteQuestionDeletesNothing) {
  auto& panel = Show(new gui::CommHistoryPanel(frame, Services()));
  gui::CommHistoryListWindow& list = *panel.GetListWindow();
  ASSERT_TRUE(Until([&] { return Names(list).size() == 3; }));
  ClickOn(*RowOf(list, 2).GetNameText());
  ASSERT_TRUE(Until([&] { return list.GetExpandedKey() == gui::VirtualListWindow::Key(2); }));
  ClickOn(*RowOf(list, 2).GetDeleteButton());
  ASSERT_TRUE(Until([&] { return OpenQuestion() != nullptr; }));
  ClickOn(*ButtonOf(*OpenQuestion(), wxID_NO));
  ASSERT_TRUE(Until([&] { return OpenQuestion() == nullptr; }));

  // Delete all, asked while the log shows everything; the tab is left
  // before the answer: the question goes with it.
  ClickOn(*panel.GetDeleteButton());
  ASSERT_TRUE(Until([&] { return OpenQuestion() != nullptr; }));
  panel.Show(false);
  ASSERT_TRUE(Until([&] { return OpenQuestion() == nullptr; }));
  testsupport::gui::PumpFor(std::chrono::milliseconds(200));
  clock.Advance(0);
  EXPECT_TRUE(Writes("DELETE").empty());
  EXPECT_EQ(Names(list).size(), 0u) << "hidden, the rows go";
}

TEST_F(HistoryWindowTest, AFaxIsFetchedHandedToTheDesktopAsAPdfAndMarkedPlayed) {
  auto& panel = Show(new gui::CommHistoryPanel(frame, Services()));
  gui::CommHistoryListWindow& list = *panel.GetListWindow();
  ASSERT_TRUE(Until([&] { return Names(list).size() == 3; }));
  ClickOn(*RowOf(list, 4).GetPlayButton());
  ASSERT_TRUE(Until([&] { return !opened.empty(); }));
  EXPECT_EQ(opened.front(), cache.GetFaxPath(4));
  EXPECT_EQ(ReadAll(brisol::WideToUtf8(opened.front())).substr(0, 4), "%PDF");
  EXPECT_EQ(list.GetExpandedKey(), gui::VirtualListWindow::Key(4)) << "the row opened for the download";
  ASSERT_TRUE(Until([&] {
    for (const auto& put : Writes("PUT"))
      if (put.query.find("isPlayed=true") != std::string::npos && put.query.find("itemId=4") != std::string::npos)
        return true;
    return false;
  }));
  // Cached: the next click opens it at once.
  const std::size_t fetched = server.RequestsTo("/api/commlog/media/alice/4.pdf").size();
  ClickOn(*RowOf(list, 4).GetPlayButton());
  ASSERT_TRUE(Until([&] { return opened.size() == 2; }));
  EXPECT_EQ(server.RequestsTo("/api/commlog/media/alice/4.pdf").size(), fetched);
}

TEST_F(HistoryWindowTest, TheEventLogListsTheServersCallsFiltersAndSearchesThem) {
  auto& panel = Show(new gui::EventLogPanel(frame, nullptr, Services()));
  gui::HistoryListWindow& list = *panel.GetListWindow();
  const auto shown = [&] {
    std::vector<std::wstring> names;
    for (gui::ListItem* window : list.GetVisibleRowWindows()) {
      auto* row = dynamic_cast<gui::HistoryListItem*>(window);
      if (row && row->IsShown()) names.push_back(row->GetNameText()->GetValue().ToStdWstring());
    }
    return names;
  };
  ASSERT_TRUE(Until([&] { return shown().size() == 3; })) << shown().size();
  ASSERT_EQ(shown().size(), 3u);
  // Newest first.
  EXPECT_NE(shown()[0].find(L"Carol Sandbox"), std::wstring::npos) << shown()[0];
  EXPECT_NE(shown()[1].find(L"Bob Sandbox"), std::wstring::npos) << shown()[1];
  EXPECT_NE(shown()[2].find(L"Echo"), std::wstring::npos) << shown()[2];
  testsupport::gui::SaveScreenshot(*frame, "event-log");

  struct Case {
    gui::EventLogPanel::LogCallType filter;
    const wchar_t* search;
    std::vector<const wchar_t*> names;
  };
  const Case cases[] = {
      {gui::EventLogPanel::MissedCalls, L"", {L"Bob Sandbox"}},
      {gui::EventLogPanel::OutgoingCalls, L"", {L"Echo"}},
      {gui::EventLogPanel::IncomingCalls, L"", {L"Carol Sandbox"}},
      {gui::EventLogPanel::AllCalls, L"sand", {L"Carol Sandbox", L"Bob Sandbox"}},
      {gui::EventLogPanel::AllCalls, L"bob xyz", {}},
      {gui::EventLogPanel::AllCalls, L"", {L"Carol Sandbox", L"Bob Sandbox", L"Echo"}},
  };
  for (const Case& c : cases) {
    panel.SetFilter(c.filter);
    panel.OnSearch(c.search);
    ASSERT_TRUE(Until([&] { return shown().size() == c.names.size(); })) << c.filter << " " << c.search;
    for (std::size_t i = 0; i < c.names.size(); ++i)
      EXPECT_NE(shown()[i].find(c.names[i]), std::wstring::npos) << c.filter << " " << c.search << ": " << shown()[i];
  }
  EXPECT_EQ(panel.GetFilterLink()->GetLabel(), "All calls");

  // Call back from the row.
  auto* echo = dynamic_cast<gui::HistoryListItem*>(list.GetVisibleRowWindows().back());
  ASSERT_NE(echo, nullptr);
  ClickOn(*echo->GetDialButton());
  ASSERT_TRUE(Until([&] { return !dial.targets.empty(); }));
  EXPECT_NE(dial.targets.front().find("echo@"), std::string::npos) << dial.targets.front();

  // "Clear log" removes the events on the server; the list empties.
  panel.Clear();
  ASSERT_TRUE(Until([&] { return shown().empty(); }, 10));
  bool removed = false;
  for (const auto& request : server.RequestsTo(kCallLog))
    removed = removed || request.query.find("UPDATE_TYPE_REMOVED") != std::string::npos;
  EXPECT_TRUE(removed);
}

// While a call waits for a transfer target, the rows with a party offer
// "Transfer to here", which hands the call over blind to that party; the
// button goes when the transfer ends.
TEST_F(HistoryWindowTest, TransferToHereHandsTheWaitingCallToTheRowsParty) {
  auto& panel = Show(new gui::CommHistoryPanel(frame, Services()));
  gui::CommHistoryListWindow& list = *panel.GetListWindow();
  ASSERT_TRUE(Until([&] { return Names(list).size() == 3; }));
  EXPECT_FALSE(RowOf(list, 2).GetTransferButton()->IsShownOnScreen());
  doubles::LocalCallChannelDouble call;
  ASSERT_TRUE(transfers.SetTransferStarted(&call));
  ASSERT_TRUE(Until([&] { return RowOf(list, 2).GetTransferButton()->IsShownOnScreen(); }));
  EXPECT_TRUE(RowOf(list, 1).GetTransferButton()->IsShownOnScreen());
  testsupport::gui::SaveScreenshot(*frame, "history-log-transfer");
  ClickOn(*RowOf(list, 2).GetTransferButton());
  ASSERT_TRUE(Until([&] { return !call.actions.empty(); }));
  EXPECT_EQ(call.actions.front().rfind(L"TransferTo:", 0), 0u) << call.actions.front();
  EXPECT_NE(call.actions.front().find(L"bob@127.0.0.1"), std::wstring::npos) << call.actions.front();
  transfers.SetTransferFinished();
  ASSERT_TRUE(Until([&] { return !RowOf(list, 2).GetTransferButton()->IsShownOnScreen(); }));
}

// The dial buttons show the device calls are made with: the answer place
// chosen, and a new choice at once, on every row in view.
TEST_F(HistoryWindowTest, TheDialButtonsShowTheDeviceCallsAreMadeWith) {
  auto& panel = Show(new gui::CommHistoryPanel(frame, Services()));
  gui::CommHistoryListWindow& list = *panel.GetListWindow();
  ASSERT_TRUE(Until([&] { return Names(list).size() == 3; }));
  struct Case {
    const wchar_t* place;
    const char* picture;
    const char* tip;
  };
  for (const Case& c : {Case{L"soft", "phone_small_n.png", "Call Using Vozerudiv"},
                        Case{L"mobile", "device_mobile_shadow_n.png", "Call Using Mobile Phone"},
                        Case{L"desktop", "device_deskphone_shadow_n.png", "Call Using Desktop phone"},
                        Case{L"no such place", "phone_small_n.png", "Call Using Vozerudiv"}}) {
    settings.SetString(L"/advanced-call-options/answer-place-type", c.place);
    for (std::int64_t id : {1, 2}) {
      EXPECT_TRUE(Until([&] { return RowOf(list, id).GetDialImage() == brisol::Utf8ToWide(c.picture); }))
          << c.picture << " " << brisol::WideToUtf8(RowOf(list, id).GetDialImage());
      EXPECT_EQ(RowOf(list, id).GetDialButton()->GetToolTipText(), c.tip);
    }
    if (std::wstring(c.place) == L"desktop") testsupport::gui::SaveScreenshot(*frame, "history-dial-with-deskphone");
  }
}

// A call row dragged onto an event of the Log is handed blind to its party,
// with a notice; an event without a party takes no drop, an ended call is
// not handed on. (The drop's own entry: the drag itself is the call row's,
// tested with the real pointer there and in the contact list.)
TEST_F(HistoryWindowTest, ACallDroppedOnAnEventGoesToItsParty) {
  auto& panel = Show(new gui::EventLogPanel(frame, nullptr, Services()));
  gui::HistoryListWindow& list = *panel.GetListWindow();
  const auto rows = [&] {
    std::vector<gui::HistoryListItem*> found;
    for (gui::ListItem* window : list.GetVisibleRowWindows()) {
      if (auto* row = dynamic_cast<gui::HistoryListItem*>(window)) found.push_back(row);
    }
    return found;
  };
  ASSERT_TRUE(Until([&] { return rows().size() == 3; }));
  auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
  call->id = L"call-9";
  call->SetRemote(L"Anna Berg", L"anna@example.com");
  call->Move(mdl::ILocalCallChannel::StateConnected, L"Connected");
  calls.known = {call};
  gui::HistoryListItem* bob = rows()[1];
  ASSERT_NE(bob->GetNameText()->GetValue().Find("Bob Sandbox"), wxNOT_FOUND);
  EXPECT_TRUE(bob->TransferDroppedCall(L"call-9"));
  ASSERT_EQ(call->actions.size(), 1u);
  EXPECT_EQ(call->actions.front().rfind(L"TransferTo:", 0), 0u) << brisol::WideToUtf8(call->actions.front());
  EXPECT_NE(call->actions.front().find(L"bob@127.0.0.1"), std::wstring::npos) << brisol::WideToUtf8(call->actions.front());
  call->actions.clear();
  EXPECT_FALSE(bob->TransferDroppedCall(L"no-such-call"));
  call->Move(mdl::ILocalCallChannel::StateTerminated, L"Ended");
  EXPECT_FALSE(bob->TransferDroppedCall(L"call-9"));
  EXPECT_TRUE(call->actions.empty());
}

}  // namespace history_window_test
