// The live aid panel on a screen: the rows of posted notices, their order,
// what the user reads and clicks.
#include "ui/live_aid/live_aid_panel.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/stattext.h>

#include "brisolutils/text_conversions.h"
#include "engine/contact/contact.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "panel_frame.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/presence_doubles.h"
#include "support/doubles/sound_settings_double.h"
#include "support/manual_timer_source.h"
#include "test_look.h"
#include "ui/controls/abstract_panel.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_sound_handler.h"
#include "ui/live_aid/live_aid_window.h"
#include "ui/popups/user_info_popup.h"

namespace {

using mdl::ILiveAidItem;
using mdl::LiveAidItem;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// Fixture for a live aid panel standing in a real frame. A test posts notices to manager_, then
// reads the rows back from the panel's LiveAidWindow, so manager, notice and row are exercised
// together. The window members are plain pointers set in SetUp; the frame is destroyed in
// TearDown, and they must not be used after that.
class LiveAidPanelTest : public ::testing::Test {
 protected:
  // The pictures are loaded before the panel is built, so they are there when it asks for them.
  // The PanelFrame is a local that ends with this method: the three window pointers copied from it
  // are what the tests go on using, so the windows have to outlive it.
  void SetUp() override {
    testlook::LoadPictures(look_, VOZERUDIV_IMAGES);
    const liveaidtest::PanelFrame stage(manager_, "live aid", wxSize(700, 260));
    frame_ = stage.frame;
    content_ = stage.content;
    panel_ = stage.panel;
  }
  // The notices go first, while the panel that shows their rows still exists. Destroying a
  // top-level window in wxWidgets merely queues its deletion for idle time, hence the PumpIdle:
  // without it the old frame could linger into the next test.
  void TearDown() override {
    notices_.clear();
    frame_->Destroy();
    PumpIdle();
  }

  // Makes a notice with one member per text and shows it at once. The fixture owns it, and the
  // returned reference holds until the notice is popped or cleared from notices_; later posts do
  // not move it, since the vector stores pointers. A caller that adds members or changes the icon
  // afterwards calls Show() again to bring the row up to date.
  LiveAidItem& Post(int type, std::vector<std::wstring> texts, int icon = LiveAidItem::NoIcon,
                    int closeMode = LiveAidItem::CloseByType) {
    notices_.push_back(std::make_unique<LiveAidItem>(manager_, type, closeMode));
    for (const auto& text : texts) notices_.back()->AddMember(text);
    notices_.back()->SetIcon(icon);
    notices_.back()->Show();
    return *notices_.back();
  }
  // Texts of the rows in the list's own order, so comparing the whole vector checks the content,
  // the order and the absence of further rows in one go. Links and edit fields appear in brackets
  // in these texts, as in "Something happened. [Retry]".
  std::vector<std::wstring> Rows() const {
    std::vector<std::wstring> rows;
    for (auto* row : panel_->GetLiveAidWindow()->GetRows()) rows.push_back(row->GetShownText());
    return rows;
  }
  // Finds the row by the identity of its notice, not by its text, so notices with equal texts are
  // told apart. The result is nullptr when the notice has no row, which callers check before they
  // use it.
  gui::LiveAidListItem* RowOf(const LiveAidItem& notice) const {
    for (auto* row : panel_->GetLiveAidWindow()->GetRows()) {
      if (row->GetItem() == &notice) return row;
    }
    return nullptr;
  }

  testlook::TestLook look_;
  // Declared before notices_, so it is destroyed after them; the notices are constructed with this
  // manager.
  std::shared_ptr<mdl::LiveAidManager> manager_ = std::make_shared<mdl::LiveAidManager>();
  std::vector<std::unique_ptr<LiveAidItem>> notices_;
  wxFrame* frame_ = nullptr;
  gui::AbstractPanel* content_ = nullptr;
  gui::LiveAidPanel* panel_ = nullptr;
};

// No sound devices are told on the panel, and why when the sound server
// itself cannot be reached; the notice goes once there are devices again.
TEST_F(LiveAidPanelTest, MissingSoundIsToldWithItsCause) {
  // `problem` is what the sound server double reports and `shown` the exact row expected for it.
  // With an empty problem the plain "no speaker or microphone" text is due; with the connection
  // error the row explains the consequence for calls and does not repeat the technical message.
  const struct {
    const char* what;
    std::wstring problem;
    std::wstring shown;
  } rows[] = {
      {"no devices", L"", L"No speaker or microphone detected"},
      {"no sound server", L"PulseClient::Connect, can't connect to the sound server: Connection refused",
       L"The sound server cannot be reached: no call can be placed until it runs."},
  };
  // Doubles and handler are made afresh for each case, so nothing carries over from the one
  // before. The handler holds on to what Init gives it by pointer, so it is declared last and
  // thereby destroyed before the doubles.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    doubles::SoundSettingsDouble sound;
    doubles::LocalCallManagerDouble calls;
    gui::LiveAidSoundHandler handler(manager_);
    handler.Init(&sound, &calls);
    // The cause is set before the report, because the report is what makes the handler choose its
    // text. The same order is kept below, where the cause is cleared before the devices come back.
    sound.serverProblem = row.problem;
    sound.ReportSoundCard(false);
    PumpIdle();
    EXPECT_EQ(Rows(), std::vector<std::wstring>{row.shown});
    EXPECT_TRUE(panel_->GetLiveAidWindow()->IsShownOnScreen());
    testsupport::gui::SaveScreenshot(*frame_,
                                     std::string("live_aid_panel_") + (row.problem.empty() ? "no_devices" : "no_sound_server"));
    sound.serverProblem.clear();
    sound.ReportSoundCard(true);
    PumpIdle();
    EXPECT_TRUE(Rows().empty());
  }
}

TEST_F(LiveAidPanelTest, ARowShowsWhatItsNoticeSaysAndOffers) {
  struct Row {
    int type;
    int icon;
    int closeMode;
    bool time;
    bool picture;
    bool close;
  };
  // Read together, the cases separate type from explicit settings. Under CloseByType the message
  // has a close button while the normal and the state notice have none; AlwaysClosable gives a
  // normal notice one and NeverClosable takes it from a message. The time goes with MessageType
  // alone, and icon 4 is expected to yield no picture.
  const Row rows[] = {
      {ILiveAidItem::MessageType, LiveAidItem::ExclamationIcon, LiveAidItem::CloseByType, true, true, true},
      {ILiveAidItem::NormalType, LiveAidItem::ExclamationIcon, LiveAidItem::CloseByType, false, true, false},
      {ILiveAidItem::NormalType, LiveAidItem::NoIcon, LiveAidItem::AlwaysClosable, false, false, true},
      {ILiveAidItem::MessageType, 4, LiveAidItem::NeverClosable, true, false, false},
      {ILiveAidItem::StateType, LiveAidItem::MissedCallIcon, LiveAidItem::CloseByType, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "type " << row.type << " icon " << row.icon << " mode " << row.closeMode);
    LiveAidItem& notice = Post(row.type, {L"Something happened. "}, row.icon, row.closeMode);
    // The link is added after Post has already shown the notice, so a second Show() is needed for
    // the row to include it.
    notice.AddMember(L"Retry").ConnectOnClicked([] {});
    notice.Show();
    gui::LiveAidListItem* shown = RowOf(notice);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetShownText(), L"Something happened. [Retry]");
    EXPECT_EQ(shown->ShowsTime(), row.time);
    EXPECT_EQ(shown->HasIconPicture(), row.picture);
    EXPECT_EQ(shown->HasCloseButton(), row.close);
    notices_.pop_back();
    EXPECT_EQ(RowOf(notice), nullptr) << "the row goes with its notice";
  }
}

// Texts from outside keep their "&" (a caller "Smith & Co"): it is no
// mnemonic, which the label once took it for and left out; so it stays
// when the text is wrapped to the row's width.
TEST_F(LiveAidPanelTest, AnAmpersandInANoticesTextIsShown) {
  for (const std::wstring& text : {std::wstring(L"Smith & Co is calling. "),
                                   std::wstring(L"Smith & Co, Jones & Sons and Berg & Berg are calling you now, all of "
                                                L"them at once, which is a long text. ")}) {
    LiveAidItem& notice = Post(ILiveAidItem::NormalType, {text}, LiveAidItem::NoIcon, LiveAidItem::CloseByType);
    notice.Show();
    gui::LiveAidListItem* row = RowOf(notice);
    ASSERT_NE(row, nullptr);
    std::wstring shown;
    // The text is gathered from the label controls themselves, not from GetShownText(), because
    // the loss of an "&" happens in the control. GetLabelText() returns the label with mnemonic
    // markers removed, so an "&" that the label took for a marker would be missing here.
    for (wxWindow* child : row->GetChildren()) {
      if (auto* label = dynamic_cast<wxStaticText*>(child)) shown += label->GetLabelText().ToStdWstring();
    }
    // Wrapping puts a line break where a space stood. Turning the breaks back into spaces makes
    // the long text comparable with what was posted, while the short one passes through unchanged.
    std::replace(shown.begin(), shown.end(), L'\n', L' ');
    EXPECT_EQ(shown, text);
    notices_.pop_back();
  }
}

TEST_F(LiveAidPanelTest, TheHeaderBrandingChoosesTheLightOrDarkPictures) {
  for (const bool dark : {true, false}) {
    look_.headerDark = dark;
    // The list of requested pictures is emptied before the post, so a name found afterwards was
    // asked for in this round and not in the previous one.
    look_.asked.clear();
    Post(ILiveAidItem::MessageType, {L"Failed"}, LiveAidItem::ExclamationIcon);
    // The picture variant is the opposite of the header: a dark header needs light pictures to
    // stand out, and the other way round.
    const std::wstring variant = dark ? L"light" : L"dark";
    const auto asked = [&](const std::wstring& name) {
      return std::find(look_.asked.begin(), look_.asked.end(), name) != look_.asked.end();
    };
    EXPECT_TRUE(asked(L"liveaid_exclamation_" + variant + L".png")) << variant;
    EXPECT_TRUE(asked(L"liveaid_close_" + variant + L"_n.png")) << variant;
    notices_.clear();
  }
}

TEST_F(LiveAidPanelTest, RowsFollowTypeAndAgeAndActivitiesHideTheRest) {
  LiveAidItem& state = Post(ILiveAidItem::StateType, {L"state"});
  LiveAidItem& older = Post(ILiveAidItem::MessageType, {L"older message"});
  Post(ILiveAidItem::NormalType, {L"normal"});
  // A second later: the newer message goes above the older.
  notices_.push_back(std::make_unique<LiveAidItem>(manager_, ILiveAidItem::MessageType, 0));
  notices_.back()->AddMember(L"newer message");
  // Order among messages depends on their time, compared here by the second. The wait ends when
  // the clock's second differs from that of the older message, normally within one second; the
  // three seconds are a bound against hanging.
  ASSERT_TRUE(PumpUntil([&] { return wxDateTime::Now().GetSecond() != older.GetTimeStamp().GetSecond(); }, std::chrono::seconds(3)));
  // The notice was constructed before the wait and would otherwise keep a time from then. Renewing
  // it before Show() is what puts it above the older message.
  notices_.back()->UpdateTimeStamp();
  notices_.back()->Show();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"normal", L"newer message", L"older message", L"state"}));

  // While an activity is shown, messages and states give way and the normal notice stays. The
  // message posted next is held back in the same manner, but not lost: it turns up once the
  // activity has ended.
  auto activity = std::make_unique<LiveAidItem>(manager_, ILiveAidItem::ActivityType, 0);
  activity->AddMember(L"Calling Carol...");
  activity->Show();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"normal", L"Calling Carol..."}));
  Post(ILiveAidItem::MessageType, {L"during the call"});
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"normal", L"Calling Carol..."}));
  // Hiding the state notice while it is already out of view must still count later. When the
  // activity ends, four rows return: the normal one and three messages, without "state".
  state.Hide();
  activity.reset();
  // Posted in the same second as the newer one, it may stand on either side of it.
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], L"normal");
  // Rows 1 and 2 are compared as a set since their times may be equal; the range ends before index
  // 3, whose place is fixed because "older message" has an earlier time than both.
  EXPECT_EQ(std::set<std::wstring>(rows.begin() + 1, rows.begin() + 3),
            (std::set<std::wstring>{L"during the call", L"newer message"}));
  EXPECT_EQ(rows[3], L"older message");
}

TEST_F(LiveAidPanelTest, ClickingALinkReachesThePosterAndTheCloseButtonEndsTheNotice) {
  auto notice = std::make_unique<LiveAidItem>(manager_, ILiveAidItem::MessageType, 0);
  notice->AddMember(L"Failed to setup the call ");
  int retries = 0;
  // The second argument makes the notice hide on a click. The callback writes to a local of this
  // test, so the notice has to be gone before the test returns, which the wait for an empty list
  // below confirms.
  notice->AddMember(L"Retry").ConnectOnClicked([&] { ++retries; }, true);
  notice->SetIcon(LiveAidItem::ExclamationIcon);
  // Ownership is handed over with the move, so the test has no pointer to the notice any more and
  // reaches it through the panel's rows. The lifetime argument decides how long it may stand by
  // itself; here the click ends it first.
  LiveAidItem::LeaveOwnership(std::move(notice), LiveAidItem::ShortLifetime);
  ASSERT_EQ(panel_->GetLiveAidWindow()->GetRows().size(), 1u);
  PumpIdle();
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "live_aid_panel_failure")));
  wxWindow* retry = panel_->GetLiveAidWindow()->GetRows().front()->FindLink(L"Retry");
  ASSERT_NE(retry, nullptr);
  ClickOn(*retry);
  ASSERT_TRUE(PumpUntil([&] { return retries == 1; }));
  // A separate wait from the one for the callback, because the row is removed after the action has
  // run and may still be there when `retries` becomes 1.
  EXPECT_TRUE(PumpUntil([&] { return panel_->GetLiveAidWindow()->GetRows().empty(); }))
      << "a hide-on-click notice leaves after its action";

  auto closable = std::make_unique<LiveAidItem>(manager_, ILiveAidItem::MessageType, 0);
  closable->AddMember(L"Unable to move the meet");
  LiveAidItem::LeaveOwnership(std::move(closable), LiveAidItem::LongLifetime);
  ASSERT_EQ(panel_->GetLiveAidWindow()->GetRows().size(), 1u);
  PumpIdle();
  ClickOn(*panel_->GetLiveAidWindow()->GetRows().front()->GetCloseButton());
  // Waiting on the manager's items and then checking the rows shows that the close button ends the
  // notice itself and does not merely take its row out of sight.
  EXPECT_TRUE(PumpUntil([&] { return manager_->GetItems().empty(); }));
  EXPECT_TRUE(panel_->GetLiveAidWindow()->GetRows().empty());
}

// A notice longer than its row is wrapped: the whole text stays readable
// and the close button stays on the row, at the panel's width, once the
// window is made narrower and once it is wide again; the button closes the
// notice.
TEST_F(LiveAidPanelTest, ALongClosableNoticeIsWrappedAndKeepsItsCloseButtonOnTheRow) {
  const std::wstring text =
      L"Diagnostic logging has been disabled, but not all log files could be removed. Please check the folder "
      L"/home/someone/.local/state/VozeRudiv/logs/previous-runs and remove them manually.";
  auto& notice = Post(ILiveAidItem::MessageType, {text}, LiveAidItem::ExclamationIcon);
  gui::LiveAidWindow* list = panel_->GetLiveAidWindow();
  // At 320 the row is taller than the strip, which scrolls.
  int step = 0;
  for (const int width : {700, 420, 320, 700}) {
    SCOPED_TRACE(testing::Message() << "window " << width << " wide");
    frame_->SetSize(wxSize(width, 260));
    frame_->Layout();
    PumpIdle();
    // The row is looked up again at each width, so the test does not depend on one row object
    // surviving a resize.
    gui::LiveAidListItem* row = RowOf(notice);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->HasCloseButton());
    // GetShownText() has to equal the posted text at every width, so the line breaks made by
    // wrapping must not leak into it.
    EXPECT_EQ(row->GetShownText(), text);
    // On the screen: the row inside the list's visible area, the button and
    // every text of the row inside the row.
    const wxRect visible(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize());
    const wxRect shown = row->GetScreenRect();
    // A strip one pixel high, placed at the top of the visible area, limits this check to the
    // horizontal extent. The full rectangle of a row taller than the list could never be contained
    // in it, although nothing is cut off at the sides.
    EXPECT_TRUE(visible.Contains(wxRect(shown.x, visible.y, shown.width, 1)))
        << "row " << shown.x << "+" << shown.width << ", list " << visible.x << "+" << visible.width;
    const wxRect close = row->GetCloseButton()->GetScreenRect();
    EXPECT_TRUE(shown.Contains(close)) << "close button " << close.x << "+" << close.width << ", row " << shown.x << "+"
                                       << shown.width;
    EXPECT_TRUE(visible.Contains(close)) << "close button at " << close.x << "," << close.y << ", list " << visible.x
                                         << "," << visible.y << " " << visible.width << "x" << visible.height;
    EXPECT_TRUE(row->GetCloseButton()->IsShownOnScreen());
    for (wxWindow* child : row->GetChildren()) {
      if (auto* label = dynamic_cast<wxStaticText*>(child)) {
        // No label may reach under the close button: the right edge of the text has to stay at or
        // left of the button's left edge.
        EXPECT_LE(label->GetScreenRect().GetRight(), close.x) << label->GetLabel();
      }
    }
    // The step number keeps the pictures apart, since width 700 occurs twice: they end in "1_700"
    // and "4_700".
    testsupport::gui::SaveScreenshot(*frame_,
                                     "live_aid_panel_long_notice_" + std::to_string(++step) + "_" + std::to_string(width));
  }
  ClickOn(*RowOf(notice)->GetCloseButton());
  EXPECT_TRUE(PumpUntil([&] { return list->GetRows().empty(); }));
}

// A notice of words and a link, narrower than its words: the words wrap and
// the link follows them, beside their last line ("echo@127.0.0.1 (1 of 2)
// Resume" over "on hold" read as though the link were inside the
// sentence). Wide enough, the two stay on one line.
TEST_F(LiveAidPanelTest, AWrappedNoticesLinkComesAfterItsWords) {
  struct Case {
    const wchar_t* words;
    int width;
    bool wraps;
  };
  // The first two cases have the same words and differ in width alone, so the window decides
  // whether they wrap. The last one wraps at a larger width because its words are longer.
  const Case cases[] = {
      {L"echo@127.0.0.1 (1 of 2) on hold", 700, false},
      {L"echo@127.0.0.1 (1 of 2) on hold", 260, true},
      {L"Echo (1 of 2) on hold", 700, false},
      {L"A caller with a rather long name from the directory (2 of 3) on hold", 320, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << brisol::WideToUtf8(c.words) << " at " << c.width);
    // The frame gets its width before the notice is posted, so the row is built at that width; the
    // Layout() and PumpIdle() further down let sizes settle before anything is measured.
    frame_->SetSize(wxSize(c.width, 260));
    LiveAidItem& notice = Post(ILiveAidItem::StateType, {c.words});
    notice.AddMember(L"Resume").ConnectOnClicked([] {});
    notice.Show();
    frame_->Layout();
    PumpIdle();
    gui::LiveAidListItem* row = RowOf(notice);
    ASSERT_NE(row, nullptr);
    wxWindow* words = nullptr;
    wxWindow* link = nullptr;
    // Words and link are told apart by control type and window name. Labels that are hidden are
    // passed over, because their position would say nothing about what the user sees.
    for (wxWindow* child : row->GetChildren()) {
      if (dynamic_cast<wxStaticText*>(child) && child->IsShown()) words = child;
      if (child->GetName() == "LiveAidLink") link = child;
    }
    ASSERT_NE(words, nullptr);
    ASSERT_NE(link, nullptr);
    const wxRect w = words->GetScreenRect(), l = link->GetScreenRect();
    // Line count is judged by height against the link, which is one line high. With a link 18 high
    // the limit is 18 * 3 / 2 = 27: words of one line, 18 high, stay below it, and words of two
    // lines, 36 high, reach it.
    EXPECT_EQ(w.height >= l.height * 3 / 2, c.wraps) << "words " << w.height << " high, the link " << l.height;
    EXPECT_GE(l.x, w.x) << "the link before the words";
    if (c.wraps) {
      // Vertical middles are compared. With words from 0 to 36 the middle is 18; a link 18 high
      // beside the second line has its middle at 27 and passes, beside the first line at 9 and
      // fails.
      EXPECT_GT(l.y + l.height / 2, w.y + w.height / 2) << "the link beside the first line";
    }
    // The index of the case, computed from its address in the array, goes into the name because
    // width 700 is used by two cases.
    testsupport::gui::SaveScreenshot(*frame_, "live_aid_panel_wrapped_link_" + std::to_string(c.width) + "_" +
                                                  std::to_string(&c - cases));
    notices_.pop_back();
  }
}

TEST_F(LiveAidPanelTest, AnEditFieldShowsTheStoredTextAgainAfterARebuild) {
  auto& notice = Post(ILiveAidItem::NormalType, {L"Note: "});
  auto& edit = notice.AddEditField(L"stored");
  std::vector<std::wstring> edits;
  edit.ConnectOnEdited([&](const std::wstring& text) { edits.push_back(text); });
  notice.Show();
  auto* field = dynamic_cast<wxTextCtrl*>(RowOf(notice)->FindWindow("TextEditControl"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetValue(), "stored");
  // SetValue changes the control as typing would, without a committing key. The item reads its
  // text from the live control while that exists, yet the edit callback stays silent until Enter.
  field->SetValue("typed");
  EXPECT_EQ(edit.GetText(), L"typed") << "the live text while the field exists";
  EXPECT_TRUE(edits.empty()) << "a key is no edit yet";
  // The commit is triggered by the release of the Enter key. The event is made by hand and given
  // straight to the field, so the result does not depend on which window has the keyboard focus.
  wxKeyEvent enter(wxEVT_KEY_UP);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(field);
  field->ProcessWindowEvent(enter);
  ASSERT_EQ(edits.size(), 1u) << "Enter commits the text";
  EXPECT_EQ(edits.back(), L"typed");
  // Another icon changes what the notice shows and so forces the row to be built anew. The field
  // must be looked up again, since the old control may be gone. It starts from "stored" because
  // the poster was told of the edit but did not put the new text into the notice.
  notice.SetIcon(LiveAidItem::ExclamationIcon);
  notice.Show();
  field = dynamic_cast<wxTextCtrl*>(RowOf(notice)->FindWindow("TextEditControl"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetValue(), "stored");
}

// A notice told anew as it was (the presence notice at each answer of the
// server, most of which change nothing) keeps its row's controls: a click
// under way when it came would have pressed a link that was gone at the
// release. The controls answer for the new members; a notice that shows
// something else is built anew.
TEST_F(LiveAidPanelTest, ANoticeToldAnewAsItWasKeepsItsControlsForItsNewMembers) {
  auto& notice = Post(ILiveAidItem::NormalType, {L"Alice "});
  std::vector<std::string> heard;
  // Tells the notice again from scratch, as a poster would: members cleared, added anew, time
  // renewed, shown. `who` is captured by value, because the argument is a temporary that ends with
  // the call while the callbacks run later; it marks which round's callbacks answer.
  const auto tell = [&](const std::wstring& activity, const std::string& who) {
    notice.ClearMembers();
    notice.AddMember(L"Alice ");
    notice.AddMember(activity).ConnectOnClicked([&heard, who] { heard.push_back(who + " clicked"); });
    notice.AddEditField(L"a note").ConnectOnEdited(
        [&heard, who](const std::wstring& text) { heard.push_back(who + " edited " + brisol::WideToUtf8(text)); });
    notice.UpdateTimeStamp();
    notice.Show();
  };
  tell(L"Available", "first");
  gui::LiveAidListItem* row = RowOf(notice);
  ASSERT_NE(row, nullptr);
  wxWindow* link = row->FindLink(L"Available");
  wxWindow* field = row->FindWindow("TextEditControl");
  ASSERT_NE(link, nullptr);
  ASSERT_NE(field, nullptr);

  // Same texts, new callbacks. The saved pointers are compared by identity: equal pointers mean
  // the controls were kept, and the check of `heard` below shows that they reach the "second"
  // members and no longer the "first".
  tell(L"Available", "second");
  ASSERT_EQ(RowOf(notice), row);
  EXPECT_EQ(row->FindLink(L"Available"), link);
  EXPECT_EQ(row->FindWindow("TextEditControl"), field);
  PumpIdle();
  ClickOn(*link);
  ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
  auto* text = dynamic_cast<wxTextCtrl*>(field);
  ASSERT_NE(text, nullptr);
  text->SetValue("back at four");
  wxKeyEvent enter(wxEVT_KEY_UP);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(text);
  text->ProcessWindowEvent(enter);
  EXPECT_EQ(heard, (std::vector<std::string>{"second clicked", "second edited back at four"}));

  // A different link text is a visible change, so the link is replaced. The row object itself is
  // used again without a new lookup: its contents are rebuilt, not the row.
  tell(L"Busy", "third");
  EXPECT_EQ(row->FindLink(L"Available"), nullptr);
  ASSERT_NE(row->FindLink(L"Busy"), nullptr);
  EXPECT_EQ(row->GetShownText(), L"Alice [Busy][a note]");
}

// The user opens a link's menu and takes an entry below the row: the row
// and its controls look as before, not as if the pointer were still on it
// (the open menu kept the pointer's leaving from them).
TEST_F(LiveAidPanelTest, ARowLooksUnhoveredAfterAnEntryOfItsMenuIsTaken) {
  auto& notice = Post(ILiveAidItem::NormalType, {L"Alice"});
  std::vector<int> chosen;
  auto& activity = notice.AddMember(L"Available");
  auto contents = activity.ConnectOnMenuContent([] {
    std::vector<gui::MenuContent> entries(2);
    entries[0].text = L"Busy";
    entries[1].text = L"Away";
    return entries;
  });
  auto selected = activity.ConnectOnMenuSelected([&](int index, const std::wstring&) { chosen.push_back(index); });
  notice.Show();
  gui::LiveAidListItem* row = RowOf(notice);
  ASSERT_NE(row, nullptr);
  wxWindow* link = row->FindLink(L"Available");
  ASSERT_NE(link, nullptr);
  // The look is reduced to the background colour as text, which a failed comparison prints
  // readably. The row's colour is taken before the pointer touches it and serves as the reference
  // for the row and its children.
  const auto look = [](const wxWindow& window) {
    return window.GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
  };
  const std::string header = look(*row);
  // A point 40 pixels right of and below the frame's corner, so outside the row and the whole
  // window.
  const wxPoint away = frame_->GetScreenRect().GetBottomRight() + wxPoint(40, 40);
  // An open menu takes the input, so the next steps cannot simply follow ClickOn; they are started
  // from the menu's own opening. Skip() lets other handlers see the event, and CallAfter puts off
  // the pointer move and the keys until its handling is over. Down then marks the first entry and
  // Return takes it, which gives index 0, "Busy".
  link->Bind(wxEVT_MENU_OPEN, [away](wxMenuEvent& event) {
    event.Skip();
    wxTheApp->CallAfter([away] {
      testsupport::gui::MovePointerTo(away);
      testsupport::gui::PressKey(WXK_DOWN);
      testsupport::gui::PressKey(WXK_RETURN);
    });
  });
  ClickOn(*link);
  ASSERT_TRUE(PumpUntil([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<int>{0});
  PumpIdle();
  EXPECT_EQ(look(*row), header);
  for (wxWindow* child : row->GetChildren()) {
    EXPECT_EQ(look(*child), header) << child->GetName();
  }
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "live_aid_panel_after_menu")));
}

TEST_F(LiveAidPanelTest, AWindowWhoseManagerIsGoneStaysEmpty) {
  auto gone = std::make_shared<mdl::LiveAidManager>();
  // The weak pointer has already expired when the window is built from it, so the constructor
  // itself has to cope with a missing manager, not just later calls.
  std::weak_ptr<mdl::ILiveAidManager> weak = gone;
  gone.reset();
  auto* window = new gui::LiveAidWindow(weak, content_);
  EXPECT_TRUE(window->GetRows().empty());
  window->Destroy();
}

TEST_F(LiveAidPanelTest, ScreenshotOfSeveralNotices) {
  Post(ILiveAidItem::NormalType, {L"Signing in..."});
  auto& hold = Post(ILiveAidItem::StateType, {L"Carol on hold "}, LiveAidItem::ExclamationIcon);
  hold.AddMember(L"Resume").ConnectOnClicked([] {});
  hold.Show();
  auto& failed = Post(ILiveAidItem::MessageType, {L"Failed to setup the call "}, LiveAidItem::ExclamationIcon);
  failed.AddMember(L"Retry").ConnectOnClicked([] {});
  // Setting this adds a "[more...]" link behind the notice's own members, as the expected row text
  // shows. Like the added link, it needs the Show() that follows.
  failed.SetMoreInfoUrl(L"404 Not Found");
  failed.Show();
  PumpIdle();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Signing in...", L"Failed to setup the call [Retry][more...]",
                                               L"Carol on hold [Resume]"}));
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "live_aid_panel_notices")));
}

// The avatar's mark follows the own presence: the configuration's
// availability of the activity, overridden by the own availability; none
// for an activity the configuration lacks, and unchanged while signed out.
TEST_F(LiveAidPanelTest, TheAvatarsMarkFollowsTheOwnPresence) {
  // The activities cover the distinctions the table below relies on: "available" is 1, four others
  // are 0, and "lunch" has no availability at all. "unknown" is deliberately not among them.
  const auto settings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><activities><activity id=\"available\" default=\"true\" available=\"1\">"
      "Available</activity><activity id=\"busy\" available=\"0\">Busy</activity><activity id=\"lunch\">Lunch"
      "</activity><activity id=\"away\" available=\"0\">Away</activity><activity id=\"vacation\" available=\"0\">"
      "On holiday</activity><activity id=\"meeting\" available=\"0\">In a meeting</activity>"
      "</activities></user-settings></user-info>");
  doubles::PersonalPresenceDouble presence;
  bool signedIn = true;
  gui::OwnAvatarServices own;
  own.signedIn = [&signedIn] { return signedIn; };
  own.remoteSettings = [&settings]() -> boost::shared_ptr<const mdl::IRemoteSettings> { return settings; };
  own.presence = &presence;
  // The activity is set before the panel starts to follow and no change is signalled, so the green
  // mark checked next proves that the current state is read at once.
  presence.activity.id = L"available";
  panel_->FollowOwnPresence(own);
  EXPECT_EQ(panel_->GetAvatarPresence(), gui::LiveAidPanel::GreenMark) << "set at once";
  const struct {
    const wchar_t* activity;
    mdl::presence::Availability own;
    int mark;
  } rows[] = {
      {L"busy", mdl::presence::kAvailabilityNotGiven, gui::LiveAidPanel::RedMark},
      {L"available", mdl::presence::kNotAvailable, gui::LiveAidPanel::RedMark},
      {L"busy", mdl::presence::kAvailable, gui::LiveAidPanel::GreenMark},
      {L"available", mdl::presence::kAvailabilityNotGiven, gui::LiveAidPanel::GreenMark},
      {L"lunch", mdl::presence::kAvailabilityNotGiven, gui::LiveAidPanel::NoMark},
      {L"unknown", mdl::presence::kAvailable, gui::LiveAidPanel::NoMark},
      // Not there: the away mark, not the busy one; there but busy: red.
      {L"away", mdl::presence::kAvailabilityNotGiven, gui::LiveAidPanel::AwayMark},
      {L"vacation", mdl::presence::kAvailabilityNotGiven, gui::LiveAidPanel::AwayMark},
      {L"meeting", mdl::presence::kAvailabilityNotGiven, gui::LiveAidPanel::RedMark},
      {L"away", mdl::presence::kAvailable, gui::LiveAidPanel::GreenMark},
  };
  // Activity and availability are both set before the signal, so the panel sees a complete state.
  // An availability of the user's own outweighs the configured one: "busy" turns green with
  // kAvailable. It does not help "unknown", which has no entry in the configuration and gets no
  // mark.
  for (const auto& row : rows) {
    SCOPED_TRACE(brisol::WideToUtf8(row.activity) + " " + std::to_string(row.own));
    presence.activity.id = row.activity;
    presence.availability = row.own;
    presence.presenceChanged();
    EXPECT_EQ(panel_->GetAvatarPresence(), row.mark);
  }
  // Brings the mark back to red before signing out. The "available" that follows would turn it
  // green if it were still evaluated, so a mark that stays red shows the change was ignored.
  presence.activity.id = L"busy";
  presence.availability = mdl::presence::kAvailabilityNotGiven;
  presence.presenceChanged();
  PumpIdle();
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "live_aid_panel_avatar_busy")));
  signedIn = false;
  presence.activity.id = L"available";
  presence.presenceChanged();
  EXPECT_EQ(panel_->GetAvatarPresence(), gui::LiveAidPanel::RedMark) << "signed out the mark stays";
}

// The user as a contact: a record given by hand, told by its change
// signal as the vCard fetch does.
struct OwnContactDouble : mdl::Contact {
  explicit OwnContactDouble(const std::wstring& address)
      : mdl::Contact(mdl::RemoteId(L"", address, L"Alice Example", L"", false)) {}
  // Answers nullptr until Give() has been called, whatever level is asked for; that is how the
  // panel learns that a record is still missing.
  mdl::ContactInfo* GetContactInfo(ContactInfoLevel) override { return record.get(); }
  void SetVcardUrl(const std::wstring& url) override { vcard = url; }
  // The copy is stored before the signal goes out, so a listener that asks for the record from
  // within the signal finds the new one.
  void Give(const mdl::ContactInfo& info) {
    record = std::make_shared<mdl::ContactInfo>(info);
    Tell();
  }
  // Called by itself, with no record given, it plays a fetch that ended without a result.
  void Tell() { EmitChanged(); }
  std::shared_ptr<mdl::ContactInfo> record;
  std::wstring vcard;
};

// Builds a one-colour photo as the encoded bytes a record carries, without any file. The string is
// sized from the stream first, because CopyTo fills a buffer that must already be large enough.
std::string SolidPng(const wxColour& colour) {
  wxImage image(10, 10);
  image.SetRGB(wxRect(0, 0, 10, 10), colour.Red(), colour.Green(), colour.Blue());
  wxMemoryOutputStream out;
  image.SaveFile(out, wxBITMAP_TYPE_PNG);
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// Samples the pixel at 24, 24, so the picture has to be at least 25 pixels in both directions. The
// 10 by 10 photos from SolidPng are smaller: what is sampled is the avatar as the panel made it,
// not the photo as it came.
wxColour Middle(const wxBitmap& picture) {
  const wxImage image = picture.ConvertToImage();
  return wxColour(image.GetRed(24, 24), image.GetGreen(24, 24), image.GetBlue(24, 24));
}

const std::string kAliceAtPbx =
    "<user-settings><user-id>alice</user-id></user-settings><sip-server-settings><domain>pbx.example</domain>"
    "</sip-server-settings>";

// Adds a controllable account, contact and clock to the panel fixture. The services given to the
// panel capture `this` and point at members, so these must outlive the panel; they do, since
// TearDown destroys the frame while the fixture still exists. Tests call Follow() first and then
// SignIn(), as the panel hears of account events through what Follow() passes.
class OwnAvatarTest : public LiveAidPanelTest {
 protected:
  // `sections`: the configuration document's user-info sections.
  void Follow(const std::string& sections) {
    settings_ = boost::make_shared<mdl::RemoteSettings>("<user-info>" + sections + "</user-info>");
    gui::OwnAvatarServices own;
    own.signedIn = [this] { return signedIn_; };
    own.onAccountEvent = [this](std::function<void()> slot) { return accountEvent_.Connect(slot); };
    own.remoteSettings = [this]() -> boost::shared_ptr<const mdl::IRemoteSettings> { return settings_; };
    own.presence = &presence_;
    own.userName = [] { return std::wstring(L"alice.local@pbx.invalid"); };
    // Each call is recorded, so the size of addresses_ counts the contacts made and its entries
    // tell for whom. contact_ refers to the latest one, and tests that speak through it address
    // the contact the panel is using now.
    own.makeOwnContact = [this](const std::wstring& address) {
      addresses_.push_back(address);
      contact_ = boost::make_shared<OwnContactDouble>(address);
      return contact_;
    };
    own.timers = &timers_;
    panel_->FollowOwnPresence(own);
  }
  // The flag is changed before the event fires, because the panel asks signedIn() when it handles
  // the event.
  void SignIn(bool in) {
    signedIn_ = in;
    accountEvent_();
  }

  boost::shared_ptr<mdl::RemoteSettings> settings_;
  doubles::PersonalPresenceDouble presence_;
  Signal<void()> accountEvent_;
  bool signedIn_ = false;
  std::vector<std::wstring> addresses_;
  boost::shared_ptr<OwnContactDouble> contact_;
  testsupport::ManualTimerSource timers_;
};

// The own contact is made at sign-in, from the configuration's user and
// domain, else the local user name; its record's photo becomes the
// avatar, a photo that is no picture (or none) the default one; signed
// out the contact goes and the default picture comes back.
TEST_F(OwnAvatarTest, TheAvatarIsThePhotoOfTheOwnContactOnceItsRecordComes) {
  // Taken before any photo arrives, as the reference for the default picture in all cases.
  const wxColour defaultMiddle = Middle(panel_->GetAvatarPicture());
  const struct {
    const char* what;
    std::string sections;
    std::wstring address;
    std::string photo;
    bool shown;
  } rows[] = {
      {"a photo", kAliceAtPbx, L"alice@pbx.example",
       SolidPng(*wxRED), true},
      {"no domain: the local user name", "<user-settings><user-id>alice</user-id></user-settings>", L"alice.local@pbx.invalid", SolidPng(*wxRED),
       true},
      {"bytes that are no picture", kAliceAtPbx, L"alice@pbx.example",
       "not a picture", false},
      {"no photo", kAliceAtPbx, L"alice@pbx.example", "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The cases share one fixture and one panel, so the addresses of the case before are dropped.
    // Each case also ends signed out, which lets the next one begin without a contact.
    addresses_.clear();
    Follow(row.sections);
    EXPECT_TRUE(addresses_.empty()) << "signed out: no contact";
    SignIn(true);
    ASSERT_EQ(addresses_, std::vector<std::wstring>{row.address});
    // An account event that leaves the state as it was must not make a second contact; that would
    // throw away a fetch already under way.
    SignIn(true);
    EXPECT_EQ(addresses_.size(), 1u) << "the same state twice changes nothing";
    mdl::ContactInfo record;
    record.image = row.photo;
    record.photoType = L"image/png";
    contact_->Give(record);
    EXPECT_EQ(Middle(panel_->GetAvatarPicture()) == wxColour(*wxRED), row.shown);
    if (!row.shown) EXPECT_EQ(Middle(panel_->GetAvatarPicture()), defaultMiddle);
    SignIn(false);
    EXPECT_EQ(panel_->GetOwnContact(), nullptr);
    EXPECT_EQ(Middle(panel_->GetAvatarPicture()), defaultMiddle) << "signed out: the default picture";
  }
}

TEST_F(OwnAvatarTest, WithoutARecordTheContactIsMadeAgainEveryFiveSeconds) {
  Follow(kAliceAtPbx);
  SignIn(true);
  ASSERT_EQ(addresses_.size(), 1u);
  // The fetch ended without a record: asked again 5 seconds later, and
  // again while none comes.
  for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
    // contact_ is the newest contact here, since the previous retry replaced it. One retry is
    // pending after the signal; at 4999 ms nothing has happened yet, and the next millisecond
    // makes the contact. Three rounds bring the count from 1 to 4.
    contact_->Tell();
    ASSERT_EQ(timers_.Pending(), 1u);
    timers_.Advance(4999);
    EXPECT_EQ(addresses_.size(), attempt);
    timers_.Advance(1);
    ASSERT_EQ(addresses_.size(), attempt + 1);
  }
  // An empty record is still a record: what ends the retries is that one came, not what it holds.
  contact_->Give(mdl::ContactInfo());
  EXPECT_EQ(timers_.Pending(), 0u) << "the record came: no more retries";
  contact_->Tell();
  EXPECT_EQ(timers_.Pending(), 0u) << "one record is enough";

  // Signing out drops a retry that waits.
  SignIn(false);
  // A fresh sign-in starts over without the record of the earlier one, so a signal without a
  // record sets up a retry again.
  SignIn(true);
  contact_->Tell();
  ASSERT_EQ(timers_.Pending(), 1u);
  // The count is noted while the retry waits, so that letting the full 5000 ms pass after signing
  // out would reveal a contact made too late.
  const std::size_t made = addresses_.size();
  SignIn(false);
  timers_.Advance(5000);
  EXPECT_EQ(addresses_.size(), made);
  EXPECT_EQ(panel_->GetOwnContact(), nullptr);
}

TEST_F(OwnAvatarTest, ANewVcardAddressMakesTheContactAgainWithIt) {
  Follow(kAliceAtPbx);
  SignIn(true);
  // The address arrives while the first contact still has no record. A second contact is made, and
  // contact_ now refers to it, so the check below shows that the address was given to the new one.
  presence_.vcardChanged(L"https://pbx.example/vcard/alice");
  ASSERT_EQ(addresses_.size(), 2u);
  EXPECT_EQ(contact_->vcard, L"https://pbx.example/vcard/alice");
}

// A click opens the own card once the record is in; before, it does
// nothing.
TEST_F(OwnAvatarTest, AClickOnTheAvatarShowsTheOwnCardOnceTheRecordIsIn) {
  Follow(kAliceAtPbx);
  SignIn(true);
  testsupport::gui::ClickOn(*panel_->GetAvatar());
  PumpIdle();
  EXPECT_EQ(panel_->GetPopup(), nullptr) << "no record yet";
  mdl::ContactInfo record;
  record.title = L"Sales";
  record.image = SolidPng(*wxBLUE);
  record.photoType = L"image/png";
  contact_->Give(record);
  testsupport::gui::ClickOn(*panel_->GetAvatar());
  ASSERT_TRUE(PumpUntil([&] { return panel_->GetPopup() && panel_->GetPopup()->IsShownOnScreen(); }));
  std::vector<wxString> texts;
  // The texts sit two levels down, as children of the pop-up's children. They are compared in
  // order: the name from the contact, the title from the record, then the address.
  for (wxWindow* card : panel_->GetPopup()->GetChildren()) {
    for (wxWindow* line : card->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(line)) texts.push_back(text->GetLabel());
    }
  }
  EXPECT_EQ(texts, (std::vector<wxString>{"Alice Example", "Sales", "alice@pbx.example"}));
  // The pop-up is no top-level window: its area of the screen, with the
  // panel above it, once drawn.
  const wxRect area = panel_->GetScreenRect().Union(panel_->GetPopup()->GetScreenRect());
  // Drawing goes on after the pop-up counts as shown; waiting for the area to stand still keeps a
  // half-drawn card out of the picture.
  testsupport::gui::WaitForStillScreenArea(area.x, area.y, area.width, area.height);
  EXPECT_TRUE(std::filesystem::exists(
      testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, "live_aid_own_card")));
  testsupport::gui::PressKey(WXK_ESCAPE);
  // Escape is handled asynchronously, and the panel must let go of the pop-up as well: GetPopup()
  // becoming nullptr is the sign that it has ended.
  ASSERT_TRUE(PumpUntil([&] { return panel_->GetPopup() == nullptr; }));
}

}  // namespace
