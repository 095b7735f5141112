// The small windows over others, on a frame of the test's own: the
// attention request as the X server holds it, the notification line over
// the frame, and the contact pop-up with real keys and clicks.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/popups/notification_window.h"
#include "ui/popups/user_attention.h"
#include "ui/popups/user_info_popup.h"
#include "urgency_hint.h"

namespace {

using testsupport::gui::PumpFor;
using testsupport::gui::PumpUntil;

// A shown frame, destroyed with the test.
struct Shown {
  explicit Shown(const wxPoint& at = wxPoint(200, 150), const wxSize& size = wxSize(420, 300))
      : frame(new wxFrame(nullptr, wxID_ANY, "Main", at, size)) {
    frame->SetBackgroundColour(wxColour(235, 238, 242));
    testsupport::gui::ShowAndActivate(*frame);
  }
  // Destroy() rather than delete: wxWidgets removes a top-level window later, from its event loop,
  // so events still under way for the frame don't meet a deleted object.
  ~Shown() { frame->Destroy(); }
  wxFrame* frame;
};

// The object keeps a flag and no count. The first stop finds nothing to clear, two starts in a row
// are one request, and a single stop has to end it.
TEST(UserAttention, TheHintIsSetOnceAndClearedOnce) {
  Shown shown;
  gui::UserAttention attention(*shown.frame);
  attention.StopRequestUserAttention();
  EXPECT_FALSE(frametest::HasUrgencyHint(*shown.frame)) << "a stop without a start";
  attention.StartRequestUserAttention();
  attention.StartRequestUserAttention();
  ASSERT_TRUE(PumpUntil([&] { return frametest::HasUrgencyHint(*shown.frame); }));
  attention.StopRequestUserAttention();
  ASSERT_TRUE(PumpUntil([&] { return !frametest::HasUrgencyHint(*shown.frame); }));
  EXPECT_FALSE(attention.IsRequesting());
  // A stop too many must leave no trace: the start after it has to set the hint again.
  attention.StopRequestUserAttention();
  attention.StartRequestUserAttention();
  EXPECT_TRUE(PumpUntil([&] { return frametest::HasUrgencyHint(*shown.frame); })) << "and again";
}

TEST(NotificationWindow, ShowsOverTheFrameAsWideAsItsTextAndGoesWithItsCloseButton) {
  testlook::TestLook look;
  for (const wchar_t* name : {L"liveaid_close_n.png", L"liveaid_close_o.png", L"liveaid_close_p.png"}) {
    look.Set(name, wxBitmap(wxString(VOZERUDIV_IMAGES "/") + name, wxBITMAP_TYPE_PNG));
  }
  Shown shown;
  // Measured rather than taken from the size and position asked for, since the window manager may
  // put the frame elsewhere. The expectations below follow the real place.
  const wxRect frame = shown.frame->GetScreenRect();
  gui::NotificationWindow* shortOne = gui::ShowNotificationMessage(*shown.frame, L"Call forwarded");
  ASSERT_TRUE(PumpUntil([&] { return shortOne->IsShownOnScreen(); }));
  const wxRect at = shortOne->GetScreenRect();
  EXPECT_EQ(at.y, frame.y + 40);
  // Centres are compared, not left edges, because the window is as wide as its text. The 20 pixels
  // leave room for rounding and decorations.
  EXPECT_NEAR(at.x + at.width / 2, frame.x + frame.width / 2, 20) << "centred on the frame";
  PumpFor(std::chrono::milliseconds(200));
  testsupport::gui::SaveScreenArea(frame.x, frame.y, frame.width, frame.height, "notification-window");

  gui::NotificationWindow* longOne = gui::ShowNotificationMessage(
      *shown.frame, L"The call to Anna Berg was forwarded to her voicemail because she is away");
  ASSERT_TRUE(PumpUntil([&] { return longOne->IsShownOnScreen(); }));
  // The long text has 72 characters and the short one 14, about five times as many. Asking for
  // only twice the width leaves room for the parts that don't grow with the text.
  EXPECT_GT(longOne->GetSize().GetWidth(), shortOne->GetSize().GetWidth() * 2);
  EXPECT_EQ(longOne->GetSize().GetHeight(), shortOne->GetSize().GetHeight()) << "one line, not wrapped";

  // The newer one lies over the older one.
  bool gone = false;
  // A destroy event travels up from child windows too, so the event's object is compared with the
  // notification itself. Without that, the end of its button alone would already count. From then
  // on longOne is only an address and must not be used.
  longOne->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    gone |= e.GetEventObject() == longOne;
    e.Skip();
  });
  // "button" is the name wxWidgets gives a wxButton by default, so this finds the close button
  // without access to the class's members.
  wxWindow* close = longOne->FindWindow("button");
  ASSERT_NE(close, nullptr);
  testsupport::gui::ClickOn(*close);
  EXPECT_TRUE(PumpUntil([&] { return gone; }));
  EXPECT_TRUE(shortOne->IsShown()) << "each notification closes alone";

  // Escape in the one with the keyboard closes it as its button does.
  bool shortGone = false;
  shortOne->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    shortGone |= e.GetEventObject() == shortOne;
    e.Skip();
  });
  // Real keys go to whichever window has the keyboard, so the older notification must be active
  // before Escape is pressed.
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*shortOne));
  testsupport::gui::PressKey(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return shortGone; }));
}

// Place is static and works on rectangles alone, so the display here is made up and no window is
// needed.
TEST(UserInfoPopup, IsPlacedBelowItsOpenerAndInsideTheDisplay) {
  const wxRect display(0, 0, 1280, 1024);
  const wxSize popup(200, 120);
  struct Case {
    const char* where;
    wxRect opener;
    wxPoint expected;
  };
  // A 200 by 120 pop-up fits into 1280 by 1024 up to x = 1280 - 200 = 1080 and y = 1024 - 120 =
  // 904. In the first case the opener covers rows 100 to 119, so the pop-up starts at 120. In the
  // corner both limits apply: 1250 becomes 1080 and 1024 becomes 904.
  const Case cases[] = {
      {"room enough", {100, 100, 50, 20}, {100, 120}},
      {"near the right edge", {1200, 100, 50, 20}, {1080, 120}},
      {"near the bottom edge", {100, 950, 50, 20}, {100, 904}},
      {"in the corner", {1250, 1000, 30, 24}, {1080, 904}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(gui::UserInfoPopup::Place(c.opener, popup, display), c.expected);
  }
}

// A card of the test's own: a name and a "Call" that acts as a dial does.
struct Card {
  // Runs inside the pop-up's constructor. The panel and its children belong to the parent window
  // and go with it, so `call` may be used only while the pop-up lives.
  wxWindow* Make(wxWindow* parent) {
    auto* panel = new wxPanel(parent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(panel, wxID_ANY, "Anna Berg\nSales, +49 30 1234567"), 0, wxALL, 4);
    call = new wxButton(panel, wxID_ANY, "Call");
    // Bound on the button itself, so the count goes up before the event reaches the pop-up. Skip()
    // lets it travel on to there; without it the pop-up would never learn of the click and would
    // stay open.
    call->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      ++dialled;
      e.Skip();
    });
    sizer->Add(call, 0, wxALL, 4);
    panel->SetSizerAndFit(sizer);
    return panel;
  }
  wxButton* call = nullptr;
  int dialled = 0;
};

class UserInfoPopupTest : public ::testing::Test {
 protected:
  void Open() {
    // Never deleted here: the pop-up schedules its own destruction when it closes, and `popup`
    // must not be used after that.
    popup = new gui::UserInfoPopup(
        opener, [this](wxWindow* parent) { return card.Make(parent); }, [this] { ++closed; });
    popup->ShowBelowParent();
    ASSERT_TRUE(PumpUntil([&] { return popup->IsShownOnScreen(); }));
    PumpFor(std::chrono::milliseconds(100));
  }

  // Has to stay the first member, because the initialisers of both buttons use its frame.
  Shown shown;
  wxButton* opener = new wxButton(shown.frame, wxID_ANY, "Anna", wxPoint(20, 20));
  wxButton* elsewhere = new wxButton(shown.frame, wxID_ANY, "Other", wxPoint(300, 220));
  Card card;
  gui::UserInfoPopup* popup = nullptr;
  int closed = 0;
};

TEST_F(UserInfoPopupTest, EscapeClosesItAndOtherKeysDoNot) {
  Open();
  const wxRect area = shown.frame->GetScreenRect().Union(popup->GetScreenRect());
  testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, "user-info-popup");
  const wxRect below = opener->GetScreenRect();
  // The bottom of a wxRect is its last row, hence the + 1. This holds only while the display has
  // room below the opener, otherwise the pop-up is moved up.
  EXPECT_EQ(popup->GetScreenPosition(), wxPoint(below.x, below.GetBottom() + 1));
  testsupport::gui::PressKey('A');
  // That nothing happens can't be waited for, so a wrong close gets a fixed time to show itself.
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(closed, 0);
  testsupport::gui::PressKey(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return closed == 1; }));
  // Escape reaches Close() directly and may reach it through the dismissal as well. The extra wait
  // would let a second report arrive, and the count must still be 1.
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(closed, 1);
}

TEST_F(UserInfoPopupTest, AClickOnTheCardActsAndThenClosesIt) {
  Open();
  testsupport::gui::ClickOn(*card.call);
  ASSERT_TRUE(PumpUntil([&] { return closed == 1; }));
  EXPECT_EQ(card.dialled, 1) << "the card acted before the pop-up went";
}

TEST_F(UserInfoPopupTest, AClickElsewhereClosesIt) {
  Open();
  // The button is in the opener's frame and outside the pop-up, so this is the toolkit's own
  // dismissal, which arrives through OnDismiss.
  testsupport::gui::ClickOn(*elsewhere);
  EXPECT_TRUE(PumpUntil([&] { return closed == 1; }));
}

}  // namespace
