// What the toolkit's accessibility objects (the ones its bridge hands a
// screen reader) say of the drawn controls.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "gui/pump.h"
#include "test_look.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/badge_bitmap_ex.h"
#include "ui/controls/bitmap_button.h"
#include "ui/controls/link_button.h"
#include "ui/controls/static_bitmap_ex.h"

namespace accessibility_test {
namespace {

struct Stage {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "accessibility", wxPoint(40, 40), wxSize(420, 320));
  wxPanel* panel = new wxPanel(frame);
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  Stage() { panel->SetSizer(sizer); }
  ~Stage() { frame->Destroy(); }
  template <typename W>
  W* Add(W* window) {
    sizer->Add(window, 0, wxALL, 6);
    return window;
  }
};

AtkObject* Accessible(wxWindow& window) {
  return gtk_widget_get_accessible(window.GetConnectWidget());
}

std::string Role(wxWindow& window) { return atk_role_get_name(atk_object_get_role(Accessible(window))); }
std::string Name(wxWindow& window) {
  const char* name = atk_object_get_name(Accessible(window));
  return name != nullptr ? name : "";
}
bool Has(wxWindow& window, AtkStateType state) {
  AtkStateSet* set = atk_object_ref_state_set(Accessible(window));
  const bool has = atk_state_set_contains_state(set, state);
  g_object_unref(set);
  return has;
}

struct ControlRow {
  const char* control;
  std::function<wxWindow*(wxWindow*)> make;
  const char* role;  // ATK's name of it
  const char* name;
};

// Each drawn or picture control as a screen reader first meets it: a
// picture button by its tool tip, a link by its text.
TEST(Accessibility, EachDrawnControlHasItsRoleAndTheNameAUserReadsOnIt) {
  testlook::TestLook look;
  const ControlRow rows[] = {
      {"image button", [&look](wxWindow* p) {
         auto* b = new gui::BitmapButton(p, look.GetBitmap(L"favorite_n.png"));
         b->SetToolTip("Start chat");
         return b;
       }, "push button", "Start chat"},
      {"clickable picture", [](wxWindow* p) {
         auto* b = new wxStaticBitmapEx(p, wxID_ANY, wxNullBitmap);
         b->SetBitmapName(L"favorite");
         b->SetToolTip("Favourites");
         return b;
       }, "push button", "Favourites"},
      {"badged picture", [](wxWindow* p) {
         auto* b = new gui::wxBadgeBitmapEx(p, wxID_ANY, wxNullBitmap);
         b->SetBitmapName(L"favorite");
         b->SetToolTip("Voicemail");
         return b;
       }, "push button", "Voicemail"},
      {"link", [](wxWindow* p) { return new gui::LinkButton(p, "Retry"); }, "link", "Retry"},
      {"plain link", [](wxWindow* p) {
         auto* l = new gui::LinkButton(p, "Away until 12:00");
         l->SetHoverEffect(true);
         return l;
       }, "label", "Away until 12:00"},
  };
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.control);
    Stage stage;
    wxWindow* control = stage.Add(row.make(stage.panel));
    EXPECT_EQ(Role(*control), row.role);
    EXPECT_EQ(Name(*control), row.name);
    EXPECT_EQ(gui::GetAccessibleName(*control).ToStdString(), row.name);
  }
}

TEST(Accessibility, ANewToolTipRenamesAPictureButtonUnlessItWasNamedItself) {
  testlook::TestLook look;
  Stage stage;
  auto* hold = stage.Add(new gui::BitmapButton(stage.panel, look.GetBitmap(L"favorite_n.png")));
  hold->SetToolTip("Hold Call");
  hold->SetToolTip("Resume Call");  // wx changes the tip it has in place
  EXPECT_EQ(Name(*hold), "Resume Call");
  hold->UnsetToolTip();
  EXPECT_EQ(Name(*hold), "");

  gui::SetAccessibleName(*hold, "Line 2");
  hold->SetToolTip("Hold Call");
  EXPECT_EQ(Name(*hold), "Line 2");
  gui::SetAccessibleName(*hold, wxString());
  EXPECT_EQ(Name(*hold), "Hold Call") << "back to its tip";

  auto* link = stage.Add(new gui::LinkButton(stage.panel, "more..."));
  link->SetLabel("less...");
  EXPECT_EQ(Name(*link), "less...");
}

// GTK asks again for the tip of a widget under the pointer whenever a tip
// is set, alike or not (round trips to the X server each time): a picture
// control given the tip it has (a row set again at each presence change)
// leaves GTK alone, and one given another tip changes it.
TEST(Accessibility, APictureControlGivenTheTipItHasLeavesTheToolkitAlone) {
  testlook::TestLook look;
  Stage stage;
  struct Case {
    const char* kind;
    wxWindow* control;
  };
  const Case cases[] = {
      {"button", stage.Add(new gui::BitmapButton(stage.panel, look.GetBitmap(L"favorite_n.png")))},
      {"picture", stage.Add(new wxStaticBitmapEx(stage.panel, wxID_ANY, look.GetBitmap(L"favorite_n.png")))},
  };
  stage.frame->Show();
  for (const Case& c : cases) {
    int sets = 0;
    const gulong handler = g_signal_connect(c.control->GetHandle(), "notify::tooltip-text",
                                            G_CALLBACK(+[](GObject*, GParamSpec*, gpointer count) {
                                              ++*static_cast<int*>(count);
                                            }),
                                            &sets);
    c.control->SetToolTip("Call Bob (desk phone)");
    ASSERT_GE(sets, 1) << c.kind << ": the first tip reaches GTK";
    const int first = sets;
    c.control->SetToolTip("Call Bob (desk phone)");
    EXPECT_EQ(sets, first) << c.kind << ": the same tip again";
    EXPECT_EQ(Name(*c.control), "Call Bob (desk phone)") << c.kind;
    c.control->SetToolTip("Call Bob (headset)");
    EXPECT_GT(sets, first) << c.kind << ": another tip";
    EXPECT_EQ(c.control->GetToolTipText(), "Call Bob (headset)") << c.kind;
    EXPECT_EQ(Name(*c.control), "Call Bob (headset)") << c.kind;
    c.control->UnsetToolTip();
    EXPECT_EQ(c.control->GetToolTipText(), "") << c.kind;
    c.control->SetToolTip("Call Bob (headset)");
    EXPECT_EQ(c.control->GetToolTipText(), "Call Bob (headset)") << c.kind << ": set again after it was unset";
    g_signal_handler_disconnect(c.control->GetHandle(), handler);
  }
}

// The states a drawn control keeps itself come on top of the toolkit's,
// for every kind of accessible object they were set on; the toolkit's own
// (sensitive, focusable) stay.
TEST(Accessibility, TheControlsOwnStatesJoinTheToolkitsAndFollowTheirChanges) {
  testlook::TestLook look;
  Stage stage;
  auto* tab = stage.Add(new gui::wxBadgeBitmapEx(stage.panel, wxID_ANY, wxNullBitmap));
  tab->SetBitmapName(L"favorite");
  auto* button = stage.Add(new gui::BitmapButton(stage.panel, look.GetBitmap(L"favorite_n.png")));
  auto* link = stage.Add(new gui::LinkButton(stage.panel, "Set status"));
  ASSERT_TRUE(Has(*button, ATK_STATE_SENSITIVE));

  tab->SetSelected(true);
  gui::SetAccessibleState(*button, gui::AccessibleState::Expanded, true);
  link->ConnectGetMenuContents([] { return std::vector<gui::MenuContent>(); });
  EXPECT_TRUE(Has(*tab, ATK_STATE_SELECTED));
  EXPECT_TRUE(Has(*button, ATK_STATE_EXPANDED));
  EXPECT_TRUE(Has(*button, ATK_STATE_SENSITIVE));
  EXPECT_TRUE(Has(*button, ATK_STATE_FOCUSABLE));
  EXPECT_TRUE(Has(*link, ATK_STATE_HAS_POPUP));
  EXPECT_FALSE(Has(*link, ATK_STATE_SELECTED)) << "a state is the control's own, not its class's";

  tab->SetSelected(false);
  tab->SetDisabled(true);
  EXPECT_FALSE(Has(*tab, ATK_STATE_SELECTED));
  EXPECT_FALSE(Has(*tab, ATK_STATE_SENSITIVE)) << "a picture that refuses clicks reads as disabled";
  EXPECT_TRUE(gui::HasAccessibleState(*tab, gui::AccessibleState::Unavailable));
  tab->SetDisabled(false);
  EXPECT_TRUE(Has(*tab, ATK_STATE_SENSITIVE));
  button->Disable();
  EXPECT_FALSE(Has(*button, ATK_STATE_SENSITIVE)) << "the toolkit's own state still counts";
  EXPECT_TRUE(Has(*button, ATK_STATE_EXPANDED));

  tab->SetBadge(3);
  EXPECT_STREQ(atk_object_get_description(Accessible(*tab)), "3");
}

// The action a screen reader is offered on each pressable control, by the
// toolkit's name, does what a click does; one that is off refuses it and
// nothing happens. The action runs from the loop, after the call that asked.
TEST(Accessibility, EachPressableControlHasAnActionThatDoesWhatAClickDoes) {
  testlook::TestLook look;
  struct ActionRow {
    const char* control;
    // Makes the control, counting its clicks in `clicks`; `off` makes it
    // refuse clicks as the user sees it.
    std::function<wxWindow*(wxWindow*, int& clicks, bool off)> make;
    const char* action;
    // The toolkit's own button acts at once; the program's controls from
    // the loop, after the call that asked.
    bool native = false;
  };
  const ActionRow rows[] = {
      {"image button", [&look](wxWindow* p, int& clicks, bool off) {
         auto* b = new gui::BitmapButton(p, look.GetBitmap(L"favorite_n.png"));
         b->ConnectClicked([&clicks] { ++clicks; });
         b->Enable(!off);
         return b;
       }, "click", true},
      {"clickable picture", [](wxWindow* p, int& clicks, bool off) {
         auto* b = new wxStaticBitmapEx(p, wxID_ANY, wxNullBitmap);
         b->SetBitmapName(L"favorite");
         b->ConnectClicked([&clicks](wxStaticBitmapEx*) { ++clicks; });
         b->SetDisabled(off);
         return b;
       }, "click"},
      {"badged picture", [](wxWindow* p, int& clicks, bool off) {
         auto* b = new gui::wxBadgeBitmapEx(p, wxID_ANY, wxNullBitmap);
         b->SetBitmapName(L"favorite");
         b->ConnectClicked([&clicks](wxStaticBitmapEx*) { ++clicks; });
         b->SetDisabled(off);
         return b;
       }, "click"},
      {"link", [](wxWindow* p, int& clicks, bool off) {
         auto* l = new gui::LinkButton(p, "Retry");
         l->ConnectClicked([&clicks] { ++clicks; });
         l->Enable(!off);
         return l;
       }, "click"},
      {"plain link", [](wxWindow* p, int& clicks, bool off) {
         auto* l = new gui::LinkButton(p, "Away until 12:00");
         l->SetHoverEffect(true);
         l->ConnectClicked([&clicks] { ++clicks; });
         l->Enable(!off);
         return l;
       }, "click"},
  };
  for (const ActionRow& row : rows) {
    for (const bool off : {false, true}) {
      SCOPED_TRACE(std::string(row.control) + (off ? ", off" : ""));
      Stage stage;
      int clicks = 0;
      wxWindow* control = stage.Add(row.make(stage.panel, clicks, off));
      stage.frame->Show();
      ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return control->IsShownOnScreen(); }));
      const auto actions = gui::GetAccessibleActions(*control);
      ASSERT_EQ(actions.size(), 1u);
      EXPECT_EQ(actions.front().ToStdString(), row.action);
      AtkObject* object = Accessible(*control);
      ASSERT_TRUE(ATK_IS_ACTION(object));
      EXPECT_STREQ(atk_action_get_name(ATK_ACTION(object), 0), row.action);
      EXPECT_EQ(atk_action_do_action(ATK_ACTION(object), 0) != FALSE, !off);
      if (!row.native) EXPECT_EQ(clicks, 0) << "not before the loop runs";
      if (!off) EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return clicks > 0; }));
      testsupport::gui::PumpIdle();
      EXPECT_EQ(clicks, off ? 0 : 1);
    }
  }
}

// A control that goes before its action has run (a call's row gone with
// its call) takes the action with it; a window with no action of its own
// offers none.
TEST(Accessibility, AnActionOfAControlThatIsGoneDoesNothing) {
  Stage stage;
  int clicks = 0;
  auto* picture = stage.Add(new wxStaticBitmapEx(stage.panel, wxID_ANY, wxNullBitmap));
  picture->ConnectClicked([&clicks](wxStaticBitmapEx*) { ++clicks; });
  auto* plain = stage.Add(new wxWindow(stage.panel, wxID_ANY));
  gui::SetAccessibleRole(*plain, gui::AccessibleRole::Label);
  stage.frame->Show();
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return picture->IsShownOnScreen(); }));
  AtkObject* object = Accessible(*picture);
  g_object_ref(object);
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(object), 0));
  picture->Destroy();
  testsupport::gui::PumpIdle();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(object), 0));
  g_object_unref(object);
  EXPECT_TRUE(gui::GetAccessibleActions(*plain).empty());
}

}  // namespace
}  // namespace accessibility_test
