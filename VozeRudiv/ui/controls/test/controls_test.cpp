// The controls' arithmetic and naming rules, without a display.
#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/image.h>

#include "ui/controls/abstract_panel.h"
#include "ui/controls/badge_bitmap_ex.h"
#include "ui/controls/bitmap_gauge.h"
#include "ui/controls/border_box.h"
#include "ui/controls/ellipsis.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/volume_slider.h"

namespace {

// Gives "r,g,b/a", so that one string comparison covers alpha too and a mismatch prints readable
// numbers.
std::string Rgb(const wxColour& c) {
  return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue()) + "/" +
         std::to_string(c.Alpha());
}

// The 15 is a percentage: each channel moves that share of its distance to black or white, and the
// fraction of the step is dropped. From 202 towards white the step is 53 * 0.15 = 7.95, so 7,
// giving 209; from 230 towards black it is 34.5, so 34, giving 196.
TEST(MixColours, MovesLightColoursTowardsBlackAndDarkOnesTowardsWhite) {
  struct Case {
    wxColour in;
    const char* out;
  } cases[] = {
      {{0, 114, 188}, "38,135,198/255"},
      {{230, 230, 230}, "196,196,196/255"},
      {{255, 255, 255}, "217,217,217/255"},
      {{0, 0, 0}, "38,38,38/255"},
      {{202, 202, 202}, "209,209,209/255"},  // just below the threshold: towards white
      {{203, 203, 203}, "173,173,173/255"},  // just above: towards black
      {{10, 20, 30, 0}, "46,55,63/255"},     // the result is always opaque
  };
  for (const auto& c : cases) EXPECT_EQ(Rgb(gui::MixColours(c.in, 15)), c.out) << Rgb(c.in);
}

// The spare length is halved and an odd one rounds up: 100 - 60 leaves 40, so x is 20; 100 - 61
// leaves 39, so y is 20, not 19.
TEST(CentredSquare, TakesTheLargestCentredSquare) {
  struct Case {
    int w, h;
    wxRect expected;
  } cases[] = {{100, 60, {20, 0, 60, 60}}, {61, 100, {0, 20, 61, 61}}, {40, 40, {0, 0, 40, 40}}};
  for (const auto& c : cases) EXPECT_EQ(gui::GetCentredSquare(wxImage(c.w, c.h)), c.expected) << c.w << "x" << c.h;
}

TEST(AvatarNames, FrameFollowsTheBackgroundAndBadgeTheKind) {
  EXPECT_EQ(gui::GetAvatarFrameImageName(wxColour(255, 255, 255)), L"avatar_frame-white.png");
  EXPECT_EQ(gui::GetAvatarFrameImageName(wxColour(247, 247, 247)), L"avatar_frame-gray.png");
  EXPECT_EQ(gui::GetAvatarFrameImageName(wxColour(224, 224, 224)), L"avatar_frame-hover.png");
  EXPECT_EQ(gui::GetAvatarFrameImageName(wxColour(255, 234, 234)), L"avatar_frame-error.png");
  EXPECT_EQ(gui::GetAvatarFrameImageName(wxColour(234, 255, 234)), L"avatar_frame-success.png");
  // 250 lies between the gray 247 and the white 255 yet gives neither: being near a known colour
  // is not enough.
  EXPECT_EQ(gui::GetAvatarFrameImageName(wxColour(250, 250, 250)), L"avatar_frame-brand.png");
  EXPECT_EQ(gui::GetAvatarPresenceImageName(gui::kBadgeAvailable), L"avatar_presence-green.png");
  EXPECT_EQ(gui::GetAvatarPresenceImageName(gui::kBadgeBusy), L"avatar_presence-red.png");
  EXPECT_EQ(gui::GetAvatarPresenceImageName(gui::kBadgeInCall), L"avatar_presence-incall.png");
  EXPECT_EQ(gui::GetAvatarPresenceImageName(7), L"");
}

// The flag has three values: 1 for true, 2 for false, 0 for anything else. As false is 2, a plain
// if (flag) would take it for true; compare with the number.
TEST(ThreeValuedFlag, OnlyTheExactWordsCount) {
  struct Case {
    const wchar_t* text;
    int flag;
  } cases[] = {{L"true", 1}, {L"false", 2}, {L"True", 0}, {L"", 0}, {L"true ", 0}};
  for (const auto& c : cases) EXPECT_EQ(brisol::ToBool(c.text), c.flag) << c.text;
  EXPECT_EQ(brisol::BoolToString(1), L"true");
  EXPECT_EQ(brisol::BoolToString(2), L"false");
  EXPECT_EQ(brisol::BoolToString(0), L"");
  EXPECT_EQ(brisol::BoolToString(5), L"");
}

TEST(Ellipsis, LongestPrefixThatFitsWithTheDots) {
  // One pixel per character makes the sums easy to follow.
  auto width = [](const std::wstring& t) { return static_cast<int>(t.size()); };
  struct Case {
    const wchar_t* text;
    int available;
    bool fits;
    const wchar_t* shown;
  } cases[] = {
      {L"Lunch", 5, true, L"Lunch"},
      {L"Lunch break", 8, true, L"Lunch..."},
      {L"Lunch break", 4, true, L"L..."},
      {L"Lunch break", 3, false, L""},  // not even one character and the dots
      {L"", 0, true, L""},
  };
  for (const auto& c : cases) {
    const auto r = gui::ShortenToWidth(c.text, c.available, width);
    // No result and an empty text are different answers: "Lunch break" in 3 has no result, since a
    // letter and three dots need 4, while "" in 0 has one whose text is empty.
    ASSERT_EQ(r.has_value(), c.fits) << c.text << " in " << c.available;
    if (r) {
      EXPECT_EQ(r->text, c.shown);
    }
  }
}

// 9 of 18 on a 36-pixel bar fills 36 * 9 / 18 = 18. Values outside the range are clamped: -3 fills
// 0, and 40 fills 36 instead of 80. A range of 0 must give 0 and not a division by zero.
TEST(BitmapGauge, FillIsTheValuesShareOfTheBarNeverMore) {
  struct Case {
    int value, range, bar, fill;
  } cases[] = {{9, 18, 36, 18}, {0, 18, 36, 0}, {-3, 18, 36, 0}, {5, 0, 36, 0}, {18, 18, 36, 36}, {40, 18, 36, 36}};
  for (const auto& c : cases) {
    EXPECT_EQ(wxBitmapGauge::FillWidth(c.value, c.range, c.bar), c.fill) << c.value << "/" << c.range;
  }
}

// 255 maps to 100 pixels, so one pixel covers about 2.55 values and the way back cannot be exact.
// The tolerance is integer arithmetic: 255 / 100 is 2, plus 1 makes 3. At 255 the 10-pixel thumb
// starts at 95.
TEST(VolumeSlider, ThumbBarAndPointerShareOneScale) {
  const int thumb = 10;
  for (int v : {0, 1, 64, 127, 128, 200, 254, 255}) {
    const int fill = gui::VolumeSlider::FillLength(v);
    // The thumb's centre sits at the end of the volume bar at every value.
    EXPECT_EQ(gui::VolumeSlider::ThumbX(v, thumb) + thumb / 2, fill) << v;
    // Pointing at the end of the bar gives the value back (within one step).
    EXPECT_NEAR(gui::VolumeSlider::ValueAt(fill), v, 255 / 100 + 1) << v;
  }
  EXPECT_EQ(gui::VolumeSlider::FillLength(255), 100);
  EXPECT_EQ(gui::VolumeSlider::ValueAt(50), 127);
}

// Stretch along the sizer's own direction becomes proportion 1, stretch across it wxEXPAND. wxBOTH
// holds both direction bits and gives both.
TEST(AbstractPanel, PlacementFollowsTheJoinedSizersOrientation) {
  struct Case {
    int orientation, stretch, proportion, flags;
  } cases[] = {
      {wxVERTICAL, wxBOTH, 1, wxEXPAND},     {wxVERTICAL, 0, 0, 0},
      {wxVERTICAL, wxVERTICAL, 1, 0},        {wxVERTICAL, wxHORIZONTAL, 0, wxEXPAND},
      {wxHORIZONTAL, wxHORIZONTAL, 1, 0},    {wxHORIZONTAL, wxVERTICAL, 0, wxEXPAND},
  };
  for (const auto& c : cases) {
    const auto p = gui::AbstractPanel::PlacementIn(c.orientation, c.stretch);
    EXPECT_EQ(p.proportion, c.proportion) << c.orientation << "/" << c.stretch;
    EXPECT_EQ(p.flags, c.flags) << c.orientation << "/" << c.stretch;
  }
}

TEST(BorderBox, FrameIsInsetByOnePixel) {
  const wxRect2DDouble r = gui::BorderBox::FrameRect(wxSize(100, 50));
  EXPECT_EQ(r.m_x, 1);
  EXPECT_EQ(r.m_y, 1);
  EXPECT_EQ(r.m_width, 98);
  EXPECT_EQ(r.m_height, 48);
}

// 9 still has a picture of its own; 10 is the first count here to get the shared one.
TEST(BadgeNames, NineAndAboveShareOnePicture) {
  EXPECT_EQ(gui::wxBadgeBitmapEx::GetBadgeImageName(1), L"tab_badge-red-1.png");
  EXPECT_EQ(gui::wxBadgeBitmapEx::GetBadgeImageName(9), L"tab_badge-red-9.png");
  EXPECT_EQ(gui::wxBadgeBitmapEx::GetBadgeImageName(10), L"tab_badge-red-9plus.png");
  EXPECT_EQ(gui::wxBadgeBitmapEx::GetBadgeImageName(250), L"tab_badge-red-9plus.png");
}

}  // namespace
