// The about box under Xvfb with a window manager: what it shows, one at a
// time, and how it goes.

#include "window/frame/about_dialog.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "program_pictures.h"
#include "test_look.h"

namespace {

using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// Gives each test a parent frame and plain pictures in place of the two the box shows. The open
// box is found through the static GetOpen, so a box left by one test would still be there for the
// next; the destructor therefore destroys it.
class AboutDialogTest : public testing::Test {
 protected:
  AboutDialogTest() {
    look.Set(L"about_bg_logotypes.png", testlook::TestLook::Solid(360, 120, wxColour(0, 114, 188)));
    look.Set(L"powered_by_about.png", testlook::TestLook::Solid(160, 30, wxColour(200, 200, 200)));
    parent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(50, 50), wxSize(500, 400));
    testsupport::gui::ShowAndActivate(*parent);
  }
  ~AboutDialogTest() override {
    if (gui::AboutDialog::GetOpen()) gui::AboutDialog::GetOpen()->Destroy();
    parent->Destroy();
    // Destroy only schedules the deletion of a top-level window; the event loop has to run for it
    // to happen.
    PumpIdle();
  }

  // Looks at direct children only and keeps their order, so the tests compare the order of the
  // texts too.
  static std::vector<std::wstring> Texts(wxWindow& box) {
    std::vector<std::wstring> texts;
    for (wxWindow* child : box.GetChildren())
      if (auto* text = dynamic_cast<wxStaticTextBase*>(child)) texts.push_back(text->GetLabel().ToStdWstring());
    return texts;
  }

  // Runs the event loop while it waits, since the box goes in a later turn and not inside the call
  // that closes it.
  bool Gone() {
    return PumpUntil([] { return gui::AboutDialog::GetOpen() == nullptr; });
  }

  testlook::TestLook look;
  wxFrame* parent = nullptr;
  gui::AboutInfo info{L"VozeRudiv", L"3.1.4.159", L"2.7.1", false};
};

TEST_F(AboutDialogTest, ShowsTheBuildsVersionAndTheNoticeUnlessTheBrandingHidesIt) {
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide);
    info.hideCopyright = hide;
    gui::ShowAboutDialog(parent, info);
    gui::AboutDialog* box = gui::AboutDialog::GetOpen();
    ASSERT_NE(box, nullptr);
    // Both version texts of the info go into one line, the second in brackets.
    std::vector<std::wstring> expected{L"Application version: 3.1.4.159 [2.7.1]"};
    if (!hide) expected.push_back(gui::kAboutNotice);
    EXPECT_EQ(Texts(*box), expected);
    EXPECT_EQ(box->GetTitle(), "About VozeRudiv");
    EXPECT_EQ(box->GetName(), "AboutDialog");
    box->Destroy();
    // The second round needs the first box gone: ShowAboutDialog keeps an open box, which would
    // still show the notice.
    ASSERT_TRUE(Gone());
  }
}

TEST_F(AboutDialogTest, ASecondAboutCommandKeepsTheOpenBox) {
  gui::ShowAboutDialog(parent, info);
  gui::AboutDialog* first = gui::AboutDialog::GetOpen();
  gui::ShowAboutDialog(parent, info);
  EXPECT_EQ(gui::AboutDialog::GetOpen(), first);
  int boxes = 0;
  // GetOpen knows one box at most, so a second one would show up only among all top-level windows.
  // Windows already scheduled for deletion are not counted.
  for (wxWindow* window : wxTopLevelWindows)
    if (window->GetName() == "AboutDialog" && !window->IsBeingDeleted()) ++boxes;
  EXPECT_EQ(boxes, 1);
}

TEST_F(AboutDialogTest, AClickOnTheTextOrAPictureClosesIt) {
  // These are the default names wxWidgets gives to static texts and bitmaps; FindWindow returns
  // the first child that has the name.
  for (const char* part : {"staticText", "staticBitmap"}) {
    SCOPED_TRACE(part);
    gui::ShowAboutDialog(parent, info);
    gui::AboutDialog* box = gui::AboutDialog::GetOpen();
    // A click needs the box on the screen, because it goes to a place there and not to the window
    // object.
    ASSERT_TRUE(PumpUntil([&] { return box->IsShownOnScreen(); }));
    wxWindow* target = box->FindWindow(part);
    ASSERT_NE(target, nullptr);
    PumpIdle();
    testsupport::gui::ClickOn(*target);
    EXPECT_TRUE(Gone());
  }
}

// The box has no buttons: Escape closes it; other keys leave it open.
TEST_F(AboutDialogTest, EscapeClosesItAndOtherKeysDoNot) {
  gui::ShowAboutDialog(parent, info);
  gui::AboutDialog* box = gui::AboutDialog::GetOpen();
  // Keys go to the active window, so pressing them earlier could miss the box.
  ASSERT_TRUE(PumpUntil([&] { return box->IsActive(); })) << "the window manager activates the new box";
  testsupport::gui::PressKey('a');
  testsupport::gui::PressKey(WXK_RETURN);
  // Lets the box handle both keys first; without this the check below would pass before they had
  // arrived.
  PumpIdle();
  EXPECT_EQ(gui::AboutDialog::GetOpen(), box);
  testsupport::gui::PressKey(WXK_ESCAPE);
  EXPECT_TRUE(Gone());
}

TEST_F(AboutDialogTest, SwitchingToAnotherWindowClosesIt) {
  gui::ShowAboutDialog(parent, info);
  gui::AboutDialog* box = gui::AboutDialog::GetOpen();
  ASSERT_TRUE(PumpUntil([&] { return box->IsActive(); })) << "the window manager activates the new box";
  // Placed clear of the parent, which ends at 550, 450. Its activation takes the focus from the
  // box.
  auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(700, 600), wxSize(300, 200));
  testsupport::gui::ShowAndActivate(*other);
  EXPECT_TRUE(Gone());
  other->Destroy();
}

TEST_F(AboutDialogTest, Screenshot) {
  gui::ShowAboutDialog(parent, info);
  gui::AboutDialog* box = gui::AboutDialog::GetOpen();
  ASSERT_TRUE(PumpUntil([&] { return box->IsShownOnScreen(); }));
  PumpIdle();
  testsupport::gui::SaveScreenshot(*box, "about_box");
}

// With the program's own pictures: the name reads as a word in the logo band
// and the maker's line fits the box.
TEST_F(AboutDialogTest, ScreenshotWithTheProgramsPictures) {
  // Has to come before the box is built, so that these pictures replace the plain ones of the
  // fixture.
  testlook::LoadProgramPictures(look);
  gui::ShowAboutDialog(parent, info);
  gui::AboutDialog* box = gui::AboutDialog::GetOpen();
  ASSERT_TRUE(PumpUntil([&] { return box->IsShownOnScreen(); }));
  PumpIdle();
  testsupport::gui::SaveScreenshot(*box, "about_box_program_pictures");
}

}  // namespace
