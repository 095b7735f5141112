// The controls on a screen, driven as a user drives them.
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "test_look.h"
#include "ui/controls/badge_bitmap_ex.h"
#include "ui/controls/bitmap_button.h"
#include "ui/controls/bitmap_dropdown_button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/drag_data_objects.h"
#include "ui/controls/link_button.h"
#include "ui/controls/popup_menu.h"
#include "ui/controls/static_bitmap_ex.h"
#include "ui/controls/static_text.h"
#include "ui/controls/text_edit_control.h"
#include "ui/controls/throbber_control.h"
#include "ui/controls/volume_slider.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// A frame with a panel whose vertical sizer takes the controls under test.
struct Stage {
  // The order of these members matters: the panel is created inside the frame, so the frame must
  // be initialised first.
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(40, 40), wxSize(420, 320));
  wxPanel* panel = new wxPanel(frame);
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);

  Stage() { panel->SetSizer(sizer); }

  // The window must already be a child of the panel, whose sizer places it. It comes back with its
  // own type, so a test can create, add and keep it in one statement.
  template <typename W>
  W* Add(W* window) {
    sizer->Add(window, 0, wxALL, 6);
    return window;
  }

  // Laid out before it is shown, so the controls are in their final places when a test aims the
  // pointer at them. A failed ASSERT_TRUE leaves only this function; the test that called it goes
  // on.
  void Show() {
    panel->Layout();
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
    PumpIdle();
  }
};

// IsSameAs compares the shared data, not the pixels: two bitmaps match only when they are copies
// of one picture. The IsOk checks matter because two invalid bitmaps would otherwise count as the
// same.
bool Same(const wxBitmap& a, const wxBitmap& b) { return a.IsOk() && b.IsOk() && a.IsSameAs(b); }

TEST(BadgeBitmap, AMissingBadgePictureLeavesTheCountUnsetSoTheSameCountWorksLater) {
  testlook::TestLook look;
  Stage stage;
  auto* tab = stage.Add(new gui::wxBadgeBitmapEx(stage.panel, wxID_ANY, wxNullBitmap));
  tab->SetBitmapName(L"tab_calls");
  const wxBitmap plain = tab->GetBitmap();

  look.missing.insert(L"tab_badge-red-3.png");
  EXPECT_THROW(tab->SetBadge(3), std::invalid_argument);
  // The count must not become 3 when its picture fails. Setting a count the tab already has does
  // nothing, so a stored 3 would turn the retry below into a no-op and the badge would never show.
  EXPECT_EQ(tab->GetBadge(), 0u);
  EXPECT_TRUE(Same(tab->GetBitmap(), plain)) << "the old look stays";

  look.missing.clear();
  tab->SetBadge(3);  // the same count again: now it shows
  EXPECT_EQ(tab->GetBadge(), 3u);
  EXPECT_FALSE(Same(tab->GetBitmap(), plain));
}

TEST(BadgeBitmap, CountsFromTenShowTheNinePlusBadgeAndZeroRestoresThePlainPictures) {
  testlook::TestLook look;
  // A badge that covers only the top left corner, so the icon shows beside it.
  wxImage nine = testlook::TestLook::Solid(20, 20, *wxRED).ConvertToImage();
  // Opaque in the 8 by 8 corner and transparent elsewhere: pixel (2, 2) then shows the badge and
  // (15, 15) the icon beneath it.
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y) nine.SetAlpha(x, y, x < 8 && y < 8 ? 255 : 0);
  look.Set(L"tab_badge-red-9plus.png", wxBitmap(nine));
  // This badge covers the whole 20 by 20 area in green. If the badge for 12 were drawn over the
  // picture with 3 instead of over the plain icon, green would remain at (15, 15).
  look.Set(L"tab_badge-red-3.png", testlook::TestLook::Solid(20, 20, *wxGREEN));
  Stage stage;
  auto* tab = stage.Add(new gui::wxBadgeBitmapEx(stage.panel, wxID_ANY, wxNullBitmap));
  tab->SetBitmapName(L"tab_calls");
  const wxBitmap plain = tab->GetBitmap();

  tab->SetBadge(3);
  tab->SetBadge(12);
  const wxImage shown = tab->GetBitmap().ConvertToImage();
  EXPECT_EQ(wxColour(shown.GetRed(2, 2), shown.GetGreen(2, 2), shown.GetBlue(2, 2)), *wxRED);
  const wxImage icon = plain.ConvertToImage();
  EXPECT_EQ(shown.GetRed(15, 15), icon.GetRed(15, 15)) << "no trace of the badge for 3";
  EXPECT_EQ(shown.GetGreen(15, 15), icon.GetGreen(15, 15));

  // The look records the pictures it is asked for, so an unchanged length shows that the second
  // SetBadge(12) looked nothing up.
  const auto asked = look.asked.size();
  tab->SetBadge(12);
  EXPECT_EQ(look.asked.size(), asked) << "the same count again does nothing";

  tab->SetBadge(0);
  // Same asks for the very bitmap from before the badges, so an equal-looking redrawn copy would
  // not pass.
  EXPECT_TRUE(Same(tab->GetBitmap(), plain));
}

TEST(StaticBitmapEx, DisabledIgnoresClicksAndSelectedKeepsItsFocusPicture) {
  testlook::TestLook look;
  Stage stage;
  auto* icon = stage.Add(new wxStaticBitmapEx(stage.panel, wxID_ANY, wxNullBitmap));
  icon->SetBitmapName(L"favorite");
  stage.Show();
  int clicks = 0;
  icon->ConnectClicked([&](wxStaticBitmapEx* from) {
    EXPECT_EQ(from, icon);
    ++clicks;
  });

  icon->SetDisabled(true);
  ClickOn(*icon);
  // A click that must not arrive cannot be waited for. Emptying the event queue gives a wrong one
  // the chance to be counted before the check.
  PumpIdle();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(Same(icon->GetBitmap(), look.GetBitmap(L"favorite_d.png")));
  icon->SetDisabled(false);
  EXPECT_TRUE(Same(icon->GetBitmap(), look.GetBitmap(L"favorite_n.png")));

  icon->SetSelected(true);
  ClickOn(*icon);
  // Waiting for the handler first makes sure the picture is looked at after the click was handled,
  // not before.
  ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }));
  EXPECT_TRUE(Same(icon->GetBitmap(), look.GetBitmap(L"favorite_f.png"))) << "the click keeps the selected look";
}

TEST(StaticBitmapEx, HoverPictureFollowsThePointerInAndOut) {
  testlook::TestLook look;
  Stage stage;
  auto* icon = stage.Add(new wxStaticBitmapEx(stage.panel, wxID_ANY, wxNullBitmap));
  icon->SetBitmapName(L"favorite");
  // Gives the pointer a known place outside the icon; (40, 40) is its middle.
  auto* elsewhere = stage.Add(new wxPanel(stage.panel, wxID_ANY, wxDefaultPosition, wxSize(80, 80)));
  stage.Show();
  testsupport::gui::MovePointerTo(icon->GetScreenRect().GetPosition() + wxPoint(4, 4));
  // Entering and leaving reach the control through the event loop, so both pictures are waited for
  // instead of being checked straight after the move.
  ASSERT_TRUE(PumpUntil([&] { return Same(icon->GetBitmap(), look.GetBitmap(L"favorite_o.png")); }));
  testsupport::gui::MovePointerTo(elsewhere->GetScreenRect().GetPosition() + wxPoint(40, 40));
  ASSERT_TRUE(PumpUntil([&] { return Same(icon->GetBitmap(), look.GetBitmap(L"favorite_n.png")); }));
}

// From the picture to each kind of place around it: a label beside it (no
// window of its own either), the panel's own area, a window beside it, off
// the frame. The windows around tell where the pointer went; nothing looks
// at it on a timer.
TEST(StaticBitmapEx, HoverEndsWhereverThePointerGoesFromThePicture) {
  testlook::TestLook look;
  Stage stage;
  // Side by side instead of stacked, so the label and the window are real neighbours of the
  // picture.
  stage.sizer->SetOrientation(wxHORIZONTAL);
  auto* icon = stage.Add(new wxStaticBitmapEx(stage.panel, wxID_ANY, wxNullBitmap));
  icon->SetBitmapName(L"favorite");
  auto* label = stage.Add(new wxStaticText(stage.panel, wxID_ANY, "a label beside it"));
  auto* window = stage.Add(new wxPanel(stage.panel, wxID_ANY, wxDefaultPosition, wxSize(60, 60)));
  stage.Show();
  const auto middle = [](const wxWindow& w) {
    const wxRect r = w.GetScreenRect();
    return r.GetPosition() + wxPoint(r.GetWidth() / 2, r.GetHeight() / 2);
  };
  const std::vector<std::pair<const char*, wxPoint>> places = {
      {"the label", middle(*label)},
      {"the panel's own area", stage.panel->GetScreenRect().GetBottomRight() - wxPoint(10, 10)},
      {"a window beside it", middle(*window)},
      {"off the frame", stage.frame->GetScreenRect().GetBottomRight() + wxPoint(30, 30)}};
  for (const auto& [name, place] : places) {
    // Goes back onto the picture in each round, so that leaving for each place is tested from the
    // hovered state and not from wherever the last round ended.
    testsupport::gui::MovePointerTo(middle(*icon));
    ASSERT_TRUE(PumpUntil([&] { return icon->IsHovered(); })) << "before " << name;
    EXPECT_TRUE(Same(icon->GetBitmap(), look.GetBitmap(L"favorite_o.png")));
    testsupport::gui::MovePointerTo(place);
    EXPECT_TRUE(PumpUntil([&] { return !icon->IsHovered(); })) << name;
    EXPECT_TRUE(Same(icon->GetBitmap(), look.GetBitmap(L"favorite_n.png"))) << name;
  }
}

TEST(StaticBitmapEx, TakesTheDoubleSizePicturesWhereTheyExist) {
  testlook::TestLook look;
  // Only the normal picture gets a double-size version. At scale 2.0 the hover picture therefore
  // falls back to the plain file, and at 1.0 the double-size one is left alone although it exists.
  look.Set(L"favorite_n@2x.png", testlook::TestLook::Solid(40, 40, *wxBLUE));
  EXPECT_TRUE(Same(look.GetScaledBitmap(L"favorite_n", 2.0), look.GetBitmap(L"favorite_n@2x.png")));
  EXPECT_TRUE(Same(look.GetScaledBitmap(L"favorite_o", 2.0), look.GetBitmap(L"favorite_o.png")));
  EXPECT_TRUE(Same(look.GetScaledBitmap(L"favorite_n", 1.0), look.GetBitmap(L"favorite_n.png")));
}

TEST(BitmapButtonEx, DefaultPicturesShowWhileDefaultAndTheConstructionPictureReturns) {
  testlook::TestLook look;
  Stage stage;
  const wxBitmap built = look.GetBitmap(L"pickup_small_n.png");
  auto* button = stage.Add(new wxBitmapButtonEx(stage.panel, wxID_ANY, built));
  button->SetBitmapNormal(look.GetBitmap(L"pickup_small_default_n.png"));
  button->SetBitmapHover(look.GetBitmap(L"pickup_small_default_o.png"));
  button->SetBitmapPressed(look.GetBitmap(L"pickup_small_default_p.png"));
  // The three setters above only store pictures for the default state; until SetIsDefault(true)
  // the button goes on showing the one it was built with.
  EXPECT_TRUE(Same(button->GetBitmapLabel(), built));

  button->SetIsDefault(true);
  EXPECT_TRUE(Same(button->GetBitmapLabel(), look.GetBitmap(L"pickup_small_default_n.png")));
  EXPECT_TRUE(Same(button->GetBitmapCurrent(), look.GetBitmap(L"pickup_small_default_o.png")));
  EXPECT_TRUE(Same(button->GetBitmapPressed(), look.GetBitmap(L"pickup_small_default_p.png")));

  // Nobody sets the first picture again: the button has to have kept it while the default ones
  // were showing.
  button->SetIsDefault(false);
  EXPECT_TRUE(Same(button->GetBitmapLabel(), built));
}

TEST(BitmapButtonEx, AMissingDisabledPictureIsIgnoredButAMissingStatePictureIsNot) {
  testlook::TestLook look;
  Stage stage;
  auto* button = stage.Add(new wxBitmapButtonEx(stage.panel, wxID_ANY, look.GetBitmap(L"x.png")));
  look.missing.insert(L"mute_d.png");
  EXPECT_NO_THROW(button->SetBitmapName(L"mute"));
  EXPECT_TRUE(Same(button->GetBitmapLabel(), look.GetBitmap(L"mute_n.png")));
  // The normal picture is applied before the pressed one is looked up. After the exception the
  // button shows hold_n and does not go back to mute_n, so a caller that catches it has a partly
  // changed button.
  look.missing.insert(L"hold_p.png");
  EXPECT_THROW(button->SetBitmapName(L"hold"), std::invalid_argument);
  EXPECT_TRUE(Same(button->GetBitmapLabel(), look.GetBitmap(L"hold_n.png"))) << "pictures before it stay set";
}

TEST(BitmapButton, WithoutMenuEntriesAClickIsReportedBySignal) {
  testlook::TestLook look;
  Stage stage;
  auto* button = stage.Add(new gui::BitmapButton(stage.panel, look.GetBitmap(L"dial_n.png")));
  int clicks = 0;
  button->ConnectClicked([&] { ++clicks; });
  // A provider that answers with nothing: still a plain click.
  button->ConnectGetMenuContents([] { return std::vector<gui::MenuContent>(); });
  stage.Show();
  ClickOn(*button);
  ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }));
  // A second click shows that the empty menu answer left the button ready for use.
  ClickOn(*button);
  ASSERT_TRUE(PumpUntil([&] { return clicks == 2; }));
}

TEST(DropdownButton, MainPartAndEmptyArrowSendTheirEventsFromThePanel) {
  testlook::TestLook look;
  Stage stage;
  // The empty list gives the arrow no menu to open, so it has to send its own event instead.
  auto* split = stage.Add(new wxBitmapDropdownButton(stage.panel, 6400, look.GetBitmap(L"transfer_advanced_n.png"),
                                                     look.GetBitmap(L"dropdown_n.png"), {}));
  std::vector<std::pair<int, wxObject*>> buttons, arrows;
  // Bound on the parent, where an owner would listen. The id and the event object show whether the
  // event speaks for the whole control or for one of the two buttons inside it.
  stage.panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { buttons.emplace_back(e.GetId(), e.GetEventObject()); });
  stage.panel->Bind(wxEVT_BITMAP_DROPDOWN_COMMAND,
                    [&](wxBitmapDropdownCommandEvent& e) { arrows.emplace_back(e.GetId(), e.GetEventObject()); });
  stage.Show();
  ClickOn(*split->GetMainButton());
  ASSERT_TRUE(PumpUntil([&] { return buttons.size() == 1; }));
  ClickOn(*split->GetArrowButton());
  ASSERT_TRUE(PumpUntil([&] { return arrows.size() == 1; }));
  // Lets a duplicate event, or one from an inner button, arrive before the lists are compared;
  // waiting for a size of 1 alone would miss it.
  PumpIdle();
  EXPECT_EQ(buttons, (std::vector<std::pair<int, wxObject*>>{{6400, split}}));
  EXPECT_EQ(arrows, (std::vector<std::pair<int, wxObject*>>{{6400, split}}));
}

TEST(PopupMenu, EntriesGetIdsByPositionAndTheirLookFromTheEntry) {
  testlook::TestLook look;
  // The position in this list decides the id: entry 2 gets first id + 2 even though the separator
  // before it has none. Subtracting the first id from a chosen item's id thus gives its index
  // back.
  std::vector<gui::MenuContent> entries(5);
  entries[0].text = L"Tom & Jerry";
  entries[0].checkable = true;
  entries[0].checked = true;
  entries[1].separator = true;
  entries[2].text = L"Busy";
  entries[2].bitmapName = L"status_red.png";
  entries[2].checkable = true;  // with a picture: a normal item, never checked
  entries[2].checked = true;
  entries[3].text = L"Off";
  entries[3].enabled = false;
  entries[4].text = L"A&B";

  // The last argument true takes texts literally, doubling "&" so that the menu shows it. With
  // false, as in the second menu, "A&B" stays as it is and B becomes the mnemonic.
  auto literal = gui::BuildPopupMenu(entries, gui::kLinkMenuFirstId, true);
  wxMenuItem* first = literal->FindItem(gui::kLinkMenuFirstId);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetItemLabel(), "Tom && Jerry");
  EXPECT_TRUE(first->IsCheckable());
  EXPECT_TRUE(first->IsChecked());
  EXPECT_EQ(literal->FindItem(gui::kLinkMenuFirstId + 1), nullptr) << "a separator's position takes no id";
  wxMenuItem* busy = literal->FindItem(gui::kLinkMenuFirstId + 2);
  ASSERT_NE(busy, nullptr);
  EXPECT_FALSE(busy->IsCheckable());
  EXPECT_TRUE(busy->GetBitmap().IsOk());
  EXPECT_FALSE(literal->FindItem(gui::kLinkMenuFirstId + 3)->IsEnabled());

  auto mnemonic = gui::BuildPopupMenu(entries, gui::kButtonMenuFirstId, false);
  EXPECT_EQ(mnemonic->FindItem(gui::kButtonMenuFirstId + 4)->GetItemLabel(), "A&B");

  // Left to the end because the picture stays missing from here on, and both menus above need it.
  look.missing.insert(L"status_red.png");
  EXPECT_THROW(gui::BuildPopupMenu(entries, gui::kLinkMenuFirstId, true), std::invalid_argument);
}

TEST(TextEditControl, LeavingAnUntouchedEmptyFieldReportsNoChange) {
  testlook::TestLook look;
  Stage stage;
  auto* before = stage.Add(new wxTextCtrl(stage.panel, wxID_ANY));
  auto* field = stage.Add(new gui::TextEditControl(stage.panel, wxID_ANY, wxString(), wxDefaultPosition,
                                                   wxSize(200, -1)));
  std::vector<std::wstring> changes;
  auto connection = field->ConnectTextChanged([&](std::wstring text) { changes.push_back(text); });
  stage.Show();
  EXPECT_EQ(field->GetValue(), "") << "the hint is never the field's text";

  // Focus in and out again without typing. Leaving the field is a point where a change would be
  // reported, so this is where an empty field or its hint could be taken for one.
  ClickOn(*field);
  ASSERT_TRUE(PumpUntil([&] { return field->HasFocus(); }));
  before->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return before->HasFocus(); }));
  PumpIdle();
  EXPECT_TRUE(changes.empty()) << "focusing and leaving an empty field changed nothing";

  ClickOn(*field);
  ASSERT_TRUE(PumpUntil([&] { return field->HasFocus(); }));
  testsupport::gui::TypeText("Lunch");
  ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == "Lunch"; }));
  PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return changes.size() == 1; }));
  EXPECT_EQ(changes[0], L"Lunch");
  // Return and loss of focus can both report, but only a text that differs from the last one
  // reported. "Lunch" went out with the first Return, so neither reports it again.
  PressKey(WXK_RETURN);
  before->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return before->HasFocus(); }));
  PumpIdle();
  EXPECT_EQ(changes.size(), 1u) << "no second report without a change";

  ClickOn(*field);
  ASSERT_TRUE(PumpUntil([&] { return field->HasFocus(); }));
  testsupport::gui::TypeText("XYZ");
  // Checks the end only, because the test does not depend on whether focusing selects the old
  // text: "XYZ" and "LunchXYZ" both pass.
  ASSERT_TRUE(PumpUntil([&] { return field->GetValue().EndsWith("XYZ"); }));
  PressKey(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == "Lunch"; })) << "Escape reverts";
  // Escape went back to the text last reported, so leaving the field now finds no change and the
  // count stays at 1.
  before->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return before->HasFocus(); }));
  PumpIdle();
  EXPECT_EQ(changes.size(), 1u);
}

TEST(TextEditControl, BackgroundFollowsFocusHoverAndNormalColours) {
  testlook::TestLook look;
  Stage stage;
  stage.panel->SetBackgroundColour(wxColour(10, 20, 30));
  auto* field = stage.Add(new gui::TextEditControl(stage.panel, wxID_ANY, "x"));
  // The field does not have the focus in this test, so this colour must not show; the checks below
  // would see (1, 1, 1) if it did.
  field->SetFocusBackgroundColour(wxColour(1, 1, 1));
  EXPECT_EQ(field->GetBackgroundColour(), wxColour(10, 20, 30)) << "unfocused without a normal colour: the parent's";
  field->SetNormalBackgroundColour(wxColour(2, 2, 2));
  EXPECT_EQ(field->GetBackgroundColour(), wxColour(2, 2, 2));
  field->SetEditable(false);
  EXPECT_FALSE(field->AcceptsFocus()) << "a read-only field refuses the focus";
}

TEST(VolumeSlider, APressBesideTheThumbSetsTheValueThereAndReportsItOnce) {
  testlook::TestLook look;
  // Makes the test pictures 10 pixels wide, the thumb among them, which is where the half thumb of
  // 5 pixels below comes from.
  look.side = 10;
  Stage stage;
  auto* slider = stage.Add(new gui::VolumeSlider(stage.panel, wxID_ANY));
  int changes = 0;
  slider->Bind(wxEVT_SCROLL_CHANGED, [&](wxScrollEvent& e) {
    EXPECT_EQ(e.GetId(), 0);
    ++changes;
  });
  stage.Show();
  const wxPoint origin = slider->GetScreenPosition();
  // The bar starts half a thumb in; 50 pixels along it is the middle.
  testsupport::gui::MovePointerTo(origin + wxPoint(5 + 50, slider->GetSize().GetHeight() / 2));
  testsupport::gui::ClickOn(*slider);  // pointer already there: the click lands on it
  ASSERT_TRUE(PumpUntil([&] { return changes >= 1; }));
  // Gives a second report the chance to arrive; the wait above is content with one or more.
  PumpIdle();
  EXPECT_EQ(changes, 1);
  // Half of 0 to 255 is 127.5. With 50 pixels as the middle the bar is 100 long, so one pixel is
  // worth about 2.5 and the tolerance of 3 allows for little more than that.
  EXPECT_NEAR(slider->GetValue(), 127, 3);

  // Values above the range are limited to 255, not refused.
  slider->SetValue(300);
  EXPECT_EQ(slider->GetValue(), 255);
}

TEST(CheckBoxFactory, TheOwnerHearsThePanelsIdNotTheInnerControls) {
  testlook::TestLook look;
  Stage stage;
  auto* box = stage.Add(gui::CreateCheckBox(stage.panel, 7001, "Start with the desktop"));
  auto* first = stage.Add(gui::CreateRadioButton(stage.panel, 7099));
  auto* second = stage.Add(gui::CreateRadioButton(stage.panel, 7100));
  // Both start off, so the click on the second is a real change from off to on.
  first->SetValue(false);
  second->SetValue(false);
  std::vector<int> checkIds, radioIds;
  stage.panel->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent& e) { checkIds.push_back(e.GetId()); });
  stage.panel->Bind(wxEVT_RADIOBUTTON, [&](wxCommandEvent& e) { radioIds.push_back(e.GetId()); });
  stage.Show();

  // The click has to hit the native control inside, while the id expected is the one given to the
  // factory. The cast is needed because the factory's return type does not offer GetNative here.
  ClickOn(*static_cast<gui::RealCheckBox*>(box)->GetNative());
  ASSERT_TRUE(PumpUntil([&] { return !checkIds.empty(); }));
  EXPECT_EQ(checkIds, std::vector<int>{7001});
  EXPECT_TRUE(box->GetValue());

  // With the first one on, a click on the second would clear it if the two shared a group. They do
  // not, so an owner that wants a single choice has to clear the others itself.
  first->SetValue(true);
  ClickOn(*static_cast<gui::RealRadioButton*>(second)->GetNative());
  ASSERT_TRUE(PumpUntil([&] { return !radioIds.empty(); }));
  EXPECT_EQ(radioIds, std::vector<int>{7100});
  EXPECT_TRUE(second->GetValue());
  EXPECT_TRUE(first->GetValue()) << "radio buttons in different rows never uncheck each other";
}

TEST(LinkButton, ReturnClicksAndPlainModeIgnoresTheMenu) {
  testlook::TestLook look;
  Stage stage;
  auto* link = stage.Add(new gui::LinkButton(stage.panel, "Resend code"));
  int clicks = 0, menus = 0;
  link->ConnectClicked([&] { ++clicks; });
  stage.Show();
  link->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return link->HasFocus(); }));
  PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }));

  // Connected only after the Return click, so that one is tested with no menu at all. The provider
  // offers one entry, giving the link something it could open, and menus counts how often it is
  // asked.
  link->ConnectGetMenuContents([&] {
    ++menus;
    return std::vector<gui::MenuContent>(1);
  });
  // Plain mode takes away the underline and the focus as well as the menu. Only the click handler
  // stays, which is why the next click still counts.
  link->SetHoverEffect(true);
  EXPECT_FALSE(link->AcceptsFocus());
  EXPECT_FALSE(link->GetFont().GetUnderlined());
  ClickOn(*link);
  ASSERT_TRUE(PumpUntil([&] { return clicks == 2; }));
  EXPECT_EQ(menus, 0) << "plain text asks no menu provider";
  // The mode can be undone: the underline is back, not lost with the font that was replaced.
  link->SetHoverEffect(false);
  EXPECT_TRUE(link->GetFont().GetUnderlined());
}

// A button with a menu ("More actions"): while its menu is open the button
// has no tool tip (GTK showed it over the menu's first entry), and has it
// back after.
TEST(BitmapButton, ItsToolTipIsGoneWhileItsMenuIsOpen) {
  testlook::TestLook look;
  Stage stage;
  auto* button = stage.Add(new gui::BitmapButton(stage.panel, look.GetBitmap(L"dial_n.png")));
  button->SetToolTip("More actions for the call");
  button->ConnectGetMenuContents([] {
    gui::MenuContent entry;
    entry.text = L"Park";
    return std::vector<gui::MenuContent>{entry};
  });
  std::vector<bool> tipWhileOpen;
  button->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    // Lets other handlers of the event run too; this one is only watching.
    event.Skip();
    tipWhileOpen.push_back(!button->GetToolTipText().empty());
    // An open menu runs its own event loop and would hold the test there. The key press is queued
    // so that it comes once the menu is up and closes it.
    button->CallAfter([] { PressKey(WXK_ESCAPE); });
  });
  stage.Show();
  ClickOn(*button);
  ASSERT_TRUE(PumpUntil([&] { return !tipWhileOpen.empty(); })) << "the menu opened";
  EXPECT_FALSE(tipWhileOpen.front());
  // The tip comes back only after the menu has closed, which happens in the loop, so it is waited
  // for.
  ASSERT_TRUE(PumpUntil([&] { return !button->GetToolTipText().empty(); }));
  EXPECT_EQ(button->GetToolTipText(), "More actions for the call");
}

TEST(LinkButton, ANarrowLinkShowsThePrefixThatFitsAndTheFullLabelAsTooltip) {
  testlook::TestLook look;
  Stage stage;
  auto* link = new gui::LinkButton(stage.panel, "Transfer to the reception desk");
  stage.sizer->Add(link, 0, wxALL, 6);
  // Equal minimum and maximum pin the width at 60, so the sizer cannot give the link the room its
  // text asks for; -1 leaves the height open.
  link->SetMinSize(wxSize(60, -1));
  link->SetMaxSize(wxSize(60, -1));
  stage.Show();
  ASSERT_TRUE(PumpUntil([&] { return link->GetDisplayLabel().EndsWith("..."); }));
  // Asserted first, so that a link with no tip stops here instead of failing on an empty text.
  ASSERT_NE(link->GetToolTip(), nullptr);
  EXPECT_EQ(link->GetToolTipText(), "Transfer to the reception desk");
}

TEST(StaticTextEx, ShortensToItsWidthAndClearsTheTooltipWhenWideAgain) {
  testlook::TestLook look;
  Stage stage;
  auto* text = new wxStaticTextEx(stage.panel, wxID_ANY, "A rather long contact name");
  stage.sizer->Add(text, 0, wxALL, 6);
  text->SetMinSize(wxSize(60, -1));
  text->SetMaxSize(wxSize(60, -1));
  stage.Show();
  // The text is shortened during a paint, not when the size is set, so the loop has to run before
  // the "..." can be seen.
  ASSERT_TRUE(PumpUntil([&] { return text->GetDisplayLabel().EndsWith("..."); }));
  EXPECT_EQ(text->GetToolTipText(), "A rather long contact name");
  EXPECT_FALSE(text->AcceptsFocusFromKeyboard());

  // The maximum is raised before the minimum. The other way round, the minimum of 400 would for a
  // moment exceed the maximum of 60.
  text->SetMaxSize(wxSize(400, -1));
  text->SetMinSize(wxSize(400, -1));
  stage.panel->Layout();
  // The layout sends a size event, the new width marks the text stale, and the next paint fits it
  // again and removes the tip.
  ASSERT_TRUE(PumpUntil([&] { return text->GetDisplayLabel() == "A rather long contact name"; }));
  EXPECT_EQ(text->GetToolTipText(), "");
}

TEST(Throbber, CyclesThroughTwelvePicturesAndStopsWhereItIs) {
  testlook::TestLook look;
  Stage stage;
  auto* throbber = stage.Add(new gui::wxThrobberControl(stage.panel, true));
  stage.Show();
  throbber->Start(true);
  // Frames count from 1 to 12, not from 0. Seeing 12 and then 1 proves a whole round.
  ASSERT_TRUE(PumpUntil([&] { return throbber->GetFrame() == 12; }));
  ASSERT_TRUE(PumpUntil([&] { return throbber->GetFrame() == 1; })) << "after 12 comes 1";
  throbber->Stop(false);
  const int frame = throbber->GetFrame();
  // Runs the loop for a while, so that a timer left running would have the chance to move the
  // frame.
  testsupport::gui::PumpFor(std::chrono::milliseconds(150));
  EXPECT_EQ(throbber->GetFrame(), frame);
  EXPECT_TRUE(throbber->IsShown());
  // Looked up here because the round above has already passed picture 7.
  EXPECT_NE(std::find(look.asked.begin(), look.asked.end(), L"throbber_small_7.png"), look.asked.end());
}

// Off the screen (its panel hidden, as a heading on a tab not shown) it
// takes no steps, and shown again it goes on from the picture it stayed
// on. Before, it stepped 24 times a second wherever it was, each step
// laying the window out again.
TEST(Throbber, TakesNoStepsOffTheScreenAndGoesOnWhenShownAgain) {
  testlook::TestLook look;
  Stage stage;
  // A panel in between, so that the test hides the throbber's parent. The throbber's own shown
  // flag does not change; it has to notice that it is off the screen.
  auto* inner = stage.Add(new wxPanel(stage.panel, wxID_ANY, wxDefaultPosition, wxSize(60, 40)));
  auto* throbber = new gui::wxThrobberControl(inner, true);
  stage.Show();
  throbber->Start(true);
  ASSERT_TRUE(PumpUntil([&] { return throbber->GetFrame() == 3; }));
  inner->Hide();
  ASSERT_TRUE(PumpUntil([&] { return !throbber->IsStepping(); }));
  const int frame = throbber->GetFrame();
  testsupport::gui::PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(throbber->GetFrame(), frame);
  // Running means that Start was called and Stop was not; stepping means that the picture is
  // moving. Hiding ends only the second, which is how the throbber knows to go on later.
  EXPECT_TRUE(throbber->IsRunning());
  inner->Show();
  stage.panel->Layout();
  ASSERT_TRUE(PumpUntil([&] { return throbber->GetFrame() != frame; })) << "shown again, it goes on";
  // The next frame in the round: 3 gives 3 % 12 + 1 = 4, and 12 gives 1. A restart from the
  // beginning would fail this unless it had stopped at 12.
  EXPECT_EQ(throbber->GetFrame(), frame % gui::wxThrobberControl::kFrames + 1);
  throbber->Stop(true);
  EXPECT_FALSE(throbber->IsStepping());
}

TEST(DragData, OnlyThisProcessesDataOfTheRightFormatIsTaken) {
  const gui::TransferDataObject source(L"call-42");
  // GetDataHere writes into memory the caller provides, so the buffer has to be made to the
  // announced size first.
  std::string wire(source.GetDataSize(), '\0');
  ASSERT_TRUE(source.GetDataHere(wire.data()));

  gui::TransferDataObject target;
  EXPECT_TRUE(target.SetData(source.GetFormat(), wire.size(), wire.data()));
  EXPECT_EQ(target.GetId(), L"call-42");

  gui::ContactDataObject contact;
  // The bytes carry this process's token, so only the format can be the reason for the refusal,
  // and the id stays empty.
  EXPECT_FALSE(contact.SetData(source.GetFormat(), wire.size(), wire.data())) << "a call is no contact";
  EXPECT_EQ(contact.GetId(), L"");

  // The same format from another process: another token.
  std::string foreign = wire;
  // XOR with a value other than zero changes the byte whatever it was, so the token is sure to
  // differ.
  foreign[0] = static_cast<char>(foreign[0] ^ 0x5a);
  // Starts with an id of its own, so that refused data which overwrote it would be noticed.
  gui::TransferDataObject fromElsewhere(L"kept");
  EXPECT_FALSE(fromElsewhere.SetData(source.GetFormat(), foreign.size(), foreign.data()));
  EXPECT_EQ(fromElsewhere.GetId(), L"kept");
  // Too short to carry a token.
  EXPECT_FALSE(fromElsewhere.SetData(source.GetFormat(), 4, wire.data()));
  EXPECT_EQ(fromElsewhere.GetId(), L"kept");
}

}  // namespace
