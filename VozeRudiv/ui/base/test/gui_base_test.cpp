// Window geometry, branding colours and menu images: the helpers every window uses.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>

#include "engine/settings/settings_batch.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "program/app/test/store_in_temp_dir.h"
#include "ui/base/menu_images.h"
#include "ui/base/style_colour.h"
#include "ui/base/window_geometry.h"

namespace {

namespace ops = gui::settings;

class WindowGeometryTest : public testing::Test, protected shelltest::StoreInTempDir {
 protected:
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "geometry", wxPoint(30, 40), wxSize(500, 700));
};

// Saved at the end of one run and restored at the start of the next, the
// window, shown under a window manager with its frame, keeps its place and
// size run after run.
TEST_F(WindowGeometryTest, AWindowComesBackAsItWasSavedRunAfterRun) {
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  const wxRect first = frame->GetRect();
  ops::SaveWindowGeometry(store, L"Standard2", frame);
  EXPECT_EQ(store.GetInt(L"/view/Standard2/w", 0), first.width);
  EXPECT_EQ(store.GetInt(L"/view/Standard2/x", -1), first.x);
  // Each run's window is a new one, restored before it is shown.
  for (int run = 1; run <= 3; ++run) {
    auto* next = new wxFrame(nullptr, wxID_ANY, "geometry", wxDefaultPosition, wxSize(450, 650));
    ops::RestoreWindowGeometry(store, L"Standard2", next);
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*next));
    testsupport::gui::PumpUntil([&] { return next->GetRect() == first; });
    EXPECT_EQ(next->GetRect(), first) << "run " << run;
    ops::SaveWindowGeometry(store, L"Standard2", next);
    next->Destroy();
  }
}

TEST_F(WindowGeometryTest, SizesHaveFloorsAndNothingStoredGivesThreeQuartersOfTheDisplay) {
  const wxRect area = wxDisplay(0u).GetClientArea();  // 1280 x 1024 under the test's X server
  ops::RestoreWindowGeometry(store, L"Standard2", frame);
  EXPECT_EQ(frame->GetSize(), wxSize(area.width * 3 / 4, area.height * 3 / 4));

  mdl::SettingsBatch(store, true).SetInt(L"/view/Standard2/x", 10);
  store.SetString(L"/view/Standard2/y", L"10");
  store.SetString(L"/view/Standard2/w", L"100");
  store.SetString(L"/view/Standard2/h", L"100");
  ops::RestoreWindowGeometry(store, L"Standard2", frame);
  EXPECT_EQ(frame->GetRect(), wxRect(10, 10, 400, 600));
}

TEST_F(WindowGeometryTest, APlaceOnNoDisplayIsCentredOnThePrimaryOne) {
  store.SetString(L"/view/Standard2/x", L"5000");
  store.SetString(L"/view/Standard2/y", L"5000");
  store.SetString(L"/view/Standard2/w", L"600");
  store.SetString(L"/view/Standard2/h", L"800");
  ops::RestoreWindowGeometry(store, L"Standard2", frame);
  const wxRect area = wxDisplay(0u).GetClientArea();
  EXPECT_EQ(frame->GetRect(),
            wxRect(area.x + (area.width - 600) / 2, area.y + (area.height - 800) / 2, 600, 800));
}

TEST_F(WindowGeometryTest, MaximizedWindowsAreNeitherStoredNorMoved) {
  frame->Show();
  frame->Maximize();
  // The window manager maximizes it in its own time.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return frame->IsMaximized(); }));
  ops::SaveWindowGeometry(store, L"Standard2", frame);
  EXPECT_EQ(store.GetInt(L"/view/Standard2/w", -1), -1);
}

TEST(StyleColour, BrandingColoursParseOrGiveTheDefault) {
  const shelltest::StoreInTempDir files;
  const AppSettings branding = files.Branding("[colours]\nbranding-main=#0072BC\nnamed=red\nbroken=#12\nempty=\n");
  const wxColour fallback(1, 2, 3);
  EXPECT_EQ(gui::GetStyleColour(branding, L"branding-main", fallback), wxColour(0, 114, 188));
  EXPECT_EQ(gui::GetStyleColour(branding, L"named", fallback), wxColour(255, 0, 0));
  for (const wchar_t* key : {L"broken", L"empty", L"missing"}) {
    EXPECT_EQ(gui::GetStyleColour(branding, key, fallback), fallback) << key;
  }
  // Outside the program there is no branding to ask.
  EXPECT_EQ(gui::GetStyleColour(L"branding-main", fallback), fallback);
}

}  // namespace

namespace {

TEST(MenuImages, AreShownOnceTurnedOn) {
  // GTK's own default hides them (the test's theme and settings are fixed).
  EXPECT_FALSE(gui::AreMenuImagesShown());
  EXPECT_TRUE(gui::EnableMenuImages());
  EXPECT_TRUE(gui::AreMenuImagesShown());
}

}  // namespace
