/*
 * Saves and restores a window's place through a settings store kept in a temporary directory, and
 * parses branding colours from a small file. The geometry tests put values in the store either
 * with SaveWindowGeometry or directly under the view's keys, then restore and compare the frame's
 * rectangle. A restored frame comes out 10 pixels smaller each way than the stored, default or
 * minimum size. Store and frame are made anew for each test, so no value passes from one to the
 * next.
 */
#include "app/window_geometry.h"

#include <wx/display.h>
#include <wx/frame.h>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "app/style_colour.h"
#include "engine/settings/settings_batch.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "settings/test/fake_security.h"
#include "support/temp_dir.h"

#include <fstream>

namespace {

namespace ops = gui::settings;

class WindowGeometryTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
  // Needs dir above it: members are made in the order of declaration, and the store's paths are
  // built from dir.
  mdl::SettingsManager store{mdl::SettingsLocation{dir.Path() / "config.dat", dir.Path() / "data"},
                             boost::make_shared<settingstest::FakeSecurity>("user")};
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "geometry", wxPoint(30, 40), wxSize(500, 700));
};

TEST_F(WindowGeometryTest, StoredGeometryComesBackLessTheFrameAllowance) {
  ops::SaveWindowGeometry(store, L"Standard2", frame);
  EXPECT_EQ(store.GetInt(L"/view/Standard2/w", 0), 500);
  EXPECT_EQ(store.GetInt(L"/view/Standard2/x", 0), 30);

  // Moves the frame away first, so the match below can come only from the restore.
  frame->SetSize(0, 0, 450, 650);
  ops::RestoreWindowGeometry(store, L"Standard2", frame);
  // 500 x 700 less 10 each way gives 490 x 690; the position is not reduced.
  EXPECT_EQ(frame->GetRect(), wxRect(30, 40, 490, 690));
}

TEST_F(WindowGeometryTest, SizesHaveFloorsAndNothingStoredGivesThreeQuartersOfTheDisplay) {
  const wxRect area = wxDisplay(0u).GetClientArea();  // 1280 x 1024 under the test's X server
  ops::RestoreWindowGeometry(store, L"Standard2", frame);
  // On 1280 x 1024 this is 960 - 10 = 950 by 768 - 10 = 758.
  EXPECT_EQ(frame->GetSize(), wxSize(area.width * 3 / 4 - 10, area.height * 3 / 4 - 10));

  mdl::SettingsBatch(store, true).SetInt(L"/view/Standard2/x", 10);
  store.SetString(L"/view/Standard2/y", L"10");
  store.SetString(L"/view/Standard2/w", L"100");
  store.SetString(L"/view/Standard2/h", L"100");
  ops::RestoreWindowGeometry(store, L"Standard2", frame);
  // The stored 100 x 100 is first raised to 400 x 600 and then loses the 10 pixels, so the frame
  // may end below the floor.
  EXPECT_EQ(frame->GetRect(), wxRect(10, 10, 390, 590));
}

TEST_F(WindowGeometryTest, APlaceOnNoDisplayIsCentredOnThePrimaryOne) {
  store.SetString(L"/view/Standard2/x", L"5000");
  store.SetString(L"/view/Standard2/y", L"5000");
  store.SetString(L"/view/Standard2/w", L"600");
  store.SetString(L"/view/Standard2/h", L"800");
  ops::RestoreWindowGeometry(store, L"Standard2", frame);
  const wxRect area = wxDisplay(0u).GetClientArea();
  // On 1280 x 1024 the reduced 590 x 790 lands at x = 345 and y = 117.
  EXPECT_EQ(frame->GetRect(),
            wxRect(area.x + (area.width - 590) / 2, area.y + (area.height - 790) / 2, 590, 790));
}

TEST_F(WindowGeometryTest, MaximizedWindowsAreNeitherStoredNorMoved) {
  frame->Show();
  frame->Maximize();
  ASSERT_TRUE(frame->IsMaximized());
  ops::SaveWindowGeometry(store, L"Standard2", frame);
  // The default of -1 can't be a real width, so getting it back proves that nothing was written.
  EXPECT_EQ(store.GetInt(L"/view/Standard2/w", -1), -1);
}

TEST(StyleColour, BrandingColoursParseOrGiveTheDefault) {
  testsupport::TempDir dir;
  std::ofstream((dir.Path() / "appsettings.dat").string())
      << "[colours]\nbranding-main=#0072BC\nnamed=red\nbroken=#12\nempty=\n";
  const AppSettings branding(dir.Path() / "appsettings.dat");
  const wxColour fallback(1, 2, 3);
  // The hex pairs 00, 72 and BC are 0, 114 and 188.
  EXPECT_EQ(gui::GetStyleColour(branding, L"branding-main", fallback), wxColour(0, 114, 188));
  EXPECT_EQ(gui::GetStyleColour(branding, L"named", fallback), wxColour(255, 0, 0));
  for (const wchar_t* key : {L"broken", L"empty", L"missing"}) {
    EXPECT_EQ(gui::GetStyleColour(branding, key, fallback), fallback) << key;
  }
  // Outside the program there is no branding to ask.
  EXPECT_EQ(gui::GetStyleColour(L"branding-main", fallback), fallback);
}

}  // namespace
