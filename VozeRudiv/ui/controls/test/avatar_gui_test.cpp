// The avatar picture with the program's own frames and presence badges, on
// the row backgrounds it is drawn on.
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "gui/pump.h"
#include "gui/screenshot.h"
#include "program_pictures.h"
#include "test_look.h"
#include "ui/controls/look_helpers.h"

namespace {

wxColour At(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Near the colour (the pictures are drawn smooth).
::testing::AssertionResult Near(const wxColour& seen, const wxColour& wanted) {
  // Adds up the differences of the three channels. (66, 160, 66) against (60, 170, 70) gives 6 +
  // 10 + 4 = 20 and passes, while the green and red badge colours used below are 300 apart and
  // cannot be mistaken for each other.
  const int d = std::abs(seen.Red() - wanted.Red()) + std::abs(seen.Green() - wanted.Green()) +
                std::abs(seen.Blue() - wanted.Blue());
  if (d <= 24) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << seen.GetAsString(wxC2S_CSS_SYNTAX) << " is not "
                                       << wanted.GetAsString(wxC2S_CSS_SYNTAX);
}

TEST(Avatar, TheFrameRoundsItOnItsBackgroundAndTheBadgeTellsThePresence) {
  testlook::TestLook look;
  testlook::LoadProgramPictures(look);
  const wxBitmap avatar = look.GetBitmap(L"avatar_user.png");
  const struct {
    const char* name;
    wxColour background;
    int badge;
    wxColour badgeColour;  // invalid: none
  } rows[] = {
      {"white, available", gui::GetPaletteWhite(), gui::kBadgeAvailable, wxColour(60, 170, 70)},
      {"grey, busy", gui::GetPaletteLightGrey(), gui::kBadgeBusy, wxColour(210, 50, 40)},
      {"hover, in a call", gui::GetPaletteMidGrey(), gui::kBadgeInCall, wxColour(30, 110, 200)},
      {"error, no presence", gui::GetPaletteErrorBackground(), gui::kBadgeNone, wxColour()},
      {"success, available", gui::GetPaletteSuccessBackground(), gui::kBadgeAvailable, wxColour(60, 170, 70)},
      {"brand colour, busy", gui::GetBrandingMainColour(), gui::kBadgeBusy, wxColour(210, 50, 40)},
  };
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "avatars", wxPoint(40, 40), wxSize(520, 120));
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const wxBitmap shown = gui::LoadBitmapWithAlpha(avatar, row.background, row.badge);
    // Has to hold before the pixel checks: the middle is compared with the source picture at the
    // same coordinates.
    ASSERT_EQ(avatar.GetSize(), shown.GetSize());
    const wxImage image = shown.ConvertToImage();
    EXPECT_TRUE(image.HasAlpha());
    const int side = image.GetWidth();
    // The corners take the row's colour; the middle is the person.
    EXPECT_TRUE(Near(At(image, 1, 1), row.background));
    EXPECT_TRUE(Near(At(image, side - 2, 1), row.background));
    // A third of the way down is clear of both the rounded corners and the badge, so the source
    // pixel should come through unchanged.
    EXPECT_TRUE(Near(At(image, side / 2, side / 3), At(avatar.ConvertToImage(), side / 2, side / 3)));
    // The badge sits at the lower right, inside its white ring.
    const wxColour badgeSpot = At(image, side - 16, side - 9);
    if (row.badgeColour.IsOk()) {
      EXPECT_TRUE(Near(badgeSpot, row.badgeColour));
    } else {
      // Without a badge this spot shows the avatar itself, whose colour the table does not give;
      // the test can only rule out the green and the red.
      EXPECT_FALSE(Near(badgeSpot, wxColour(60, 170, 70)));
      EXPECT_FALSE(Near(badgeSpot, wxColour(210, 50, 40)));
    }
    // A plate in the row's colour shows in the screenshot whether the corners blend in. The
    // screenshot is saved for people to look at and is not compared here.
    auto* plate = new wxPanel(frame);
    plate->SetBackgroundColour(row.background);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(new wxStaticBitmap(plate, wxID_ANY, shown), 0, wxALL, 12);
    plate->SetSizer(inner);
    sizer->Add(plate, 0);
  }
  frame->SetSizer(sizer);
  frame->Layout();
  frame->Show();
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return frame->IsShownOnScreen(); }));
  testsupport::gui::SaveScreenshot(*frame, "avatar-frames-and-badges");
  frame->Destroy();
  // A top-level window is deleted from the event loop after Destroy, so the loop runs once more
  // while the test's look still exists.
  testsupport::gui::PumpIdle();
}

TEST(Avatar, ASmallerAvatarGetsItsFrameScaledAndAMissingFrameThrows) {
  testlook::TestLook look;
  testlook::LoadProgramPictures(look);
  // 32 pixels a side, so the frame has to be scaled to fit instead of being laid on as it is.
  const wxBitmap small(look.GetBitmap(L"avatar_user.png").ConvertToImage().Scale(32, 32, wxIMAGE_QUALITY_HIGH));
  const wxImage image = gui::LoadBitmapWithAlpha(small, gui::GetPaletteWhite(), gui::kBadgeInCall).ConvertToImage();
  EXPECT_EQ(wxSize(32, 32), image.GetSize());
  EXPECT_TRUE(Near(At(image, 0, 0), *wxWHITE));
  // The same white background worked in the call above, so the exception can only come from the
  // frame now missing. Asking for no badge keeps badge pictures out of it.
  look.missing.insert(L"avatar_frame-white.png");
  EXPECT_THROW(gui::LoadBitmapWithAlpha(small, gui::GetPaletteWhite(), gui::kBadgeNone), std::invalid_argument);
}

}  // namespace
