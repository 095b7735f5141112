// The presence lamps and avatar badges as the program ships them: each
// differs from the others in shape, not only in colour, so that a user who
// cannot tell red from amber or green still reads them.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>

namespace {

// Where a picture is solid (alpha above half), or, for `light`, where it is
// solid and nearly white: a badge's mark is white on its colour.
std::vector<bool> Mask(const wxImage& image, bool light) {
  std::vector<bool> mask;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      const bool solid = !image.HasAlpha() || image.GetAlpha(x, y) > 127;
      const bool white = image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 200 && image.GetBlue(x, y) > 200;
      mask.push_back(solid && (!light || white));
    }
  }
  return mask;
}

wxImage Load(const std::string& name) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  image.LoadFile(std::string(VOZERUDIV_IMAGES) + "/" + name, wxBITMAP_TYPE_PNG);
  return image;
}

// The pixels in which two masks differ.
int Differing(const std::vector<bool>& a, const std::vector<bool>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(LampPictures, EachLampAndBadgeDiffersFromTheOthersInShape) {
  struct Set {
    const char* what;
    std::vector<std::string> pictures;
    bool light;  // the white mark's shape rather than the outline
    int atLeast; // pixels of difference a user sees at that size
  };
  const Set sets[] = {
      {"lamps", {"status_green.png", "status_red.png", "status_away.png", "status_incall.png"}, false, 8},
      {"small lamps", {"status_green_mini.png", "status_red_mini.png", "status_away_mini.png"}, false, 4},
      {"avatar badges",
       {"avatar_presence-green.png", "avatar_presence-red.png", "avatar_presence-away.png",
        "avatar_presence-incall.png"},
       true, 8},
  };
  for (const Set& set : sets) {
    std::vector<std::vector<bool>> masks;
    for (const std::string& name : set.pictures) {
      const wxImage image = Load(name);
      ASSERT_TRUE(image.IsOk()) << name;
      masks.push_back(Mask(image, set.light));
    }
    for (std::size_t i = 0; i < masks.size(); ++i) {
      for (std::size_t j = i + 1; j < masks.size(); ++j) {
        EXPECT_GE(Differing(masks[i], masks[j]), set.atLeast)
            << set.what << ": " << set.pictures[i] << " and " << set.pictures[j] << " have one shape";
      }
    }
  }
}

}  // namespace
