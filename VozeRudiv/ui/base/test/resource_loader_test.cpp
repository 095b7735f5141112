#include "ui/base/resource_loader.h"

#include <fstream>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

// A resource folder with images of known sizes, so the test can tell which
// file a call loaded.
class ResourceLoaderTest : public testing::Test {
 protected:
  ResourceLoaderTest() {
    fs::create_directories(dir.Path() / "images");
    Image("plain.png", 10);
    Image("both.png", 10);
    Image("both@2x.png", 20);
    Image("both@3x.png", 30);
    Image("two.png", 10);
    Image("two@2x.png", 20);
    std::ofstream((dir.Path() / "images" / "broken.png").string()) << "not an image";
  }

  void Image(const char* name, int size) {
    wxImage image(size, size);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8((dir.Path() / "images" / name).string()), wxBITMAP_TYPE_PNG));
  }

  testsupport::TempDir dir;
  gui::ResourceLoader loader{dir.Path()};
};

TEST_F(ResourceLoaderTest, BitmapsAreLoadedOnceAndCachedByNameAndType) {
  const wxBitmap& first = loader.GetBitmap(L"plain.png", wxBITMAP_TYPE_PNG);
  EXPECT_EQ(first.GetWidth(), 10);
  fs::remove(dir.Path() / "images" / "plain.png");
  // The cache answers although the file is gone now, with the very object.
  EXPECT_EQ(&loader.GetBitmap(L"plain.png", wxBITMAP_TYPE_PNG), &first);
  // Another type is another entry, read from the (now missing) file.
  EXPECT_THROW(loader.GetBitmap(L"plain.png", wxBITMAP_TYPE_ANY), std::invalid_argument);
}

TEST_F(ResourceLoaderTest, AFileThatDoesNotLoadThrowsAndIsNotCached) {
  for (const wchar_t* name : {L"missing.png", L"broken.png"}) {
    try {
      loader.GetBitmap(name, wxBITMAP_TYPE_PNG);
      ADD_FAILURE() << "no exception for " << name;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "Image file " + std::string(wxString(name).utf8_str()) + " not found");
    }
  }
  // Once the file is there, the next request loads it.
  Image("missing.png", 12);
  EXPECT_EQ(loader.GetBitmap(L"missing.png", wxBITMAP_TYPE_PNG).GetWidth(), 12);
}

struct ScaleRow {
  const wchar_t* name;
  double scale;
  int width;  // of the file chosen
  double factor;  // the bitmap's scale factor
};

// A picture for a scaled screen keeps the plain picture's size in the
// layout (width / factor), with the screen's pixels.
TEST_F(ResourceLoaderTest, ScaledBitmapsTakeTheLargestVariantTheScaleAllowsAtThePlainSize) {
  const ScaleRow rows[] = {
      {L"both", 1.0, 10, 1}, {L"both.png", 1.5, 10, 1}, {L"both", 2.0, 20, 2}, {L"both", 2.5, 20, 2},
      {L"both", 3.0, 30, 3}, {L"two", 3.0, 20, 2},      {L"plain", 3.0, 10, 1},
  };
  for (const ScaleRow& row : rows) {
    const wxBitmap& bitmap = loader.GetScaledBitmap(row.name, row.scale);
    EXPECT_EQ(bitmap.GetWidth(), row.width) << row.name << " " << row.scale;
    EXPECT_EQ(bitmap.GetScaleFactor(), row.factor) << row.name << " " << row.scale;
    EXPECT_EQ(bitmap.GetLogicalWidth(), 10) << row.name << " " << row.scale;
  }
  EXPECT_THROW(loader.GetScaledBitmap(L"missing", 2.0), std::invalid_argument);
}

TEST_F(ResourceLoaderTest, IconBundlesLoadOrSayWhyNot) {
  wxImage icon(32, 32);
  ASSERT_TRUE(icon.SaveFile(wxString::FromUTF8((dir.Path() / "App.ico").string()), wxBITMAP_TYPE_ICO));
  EXPECT_EQ(loader.GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO).GetIconCount(), 1u);
  EXPECT_EQ(loader.GetIcon(L"App.ico", wxBITMAP_TYPE_ICO, 16, 16).GetWidth(), 32);
  try {
    loader.GetIconBundle(L"Missing.ico", wxBITMAP_TYPE_ICO);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Icon bundle file Missing.ico not found or empty");
  }
}

TEST_F(ResourceLoaderTest, FoldersLieInTheResourceFolder) {
  EXPECT_EQ(loader.GetSoundPath(L"ring.wav"), (dir.Path() / "sounds" / "ring.wav").wstring());
  EXPECT_EQ(loader.GetSoundsFolder(), (dir.Path() / "sounds").wstring());
  EXPECT_EQ(loader.GetLocalesFolder(), (dir.Path() / "locales").wstring());
  EXPECT_TRUE(loader.FileExists(L"two@2x.png"));
  EXPECT_FALSE(loader.FileExists(L"two@3x.png"));
}

// The tray's pictures at each size asked for: the nearest larger one, and
// with no size (what the tray asks) the desktop's icon size, without the
// toolkit's complaint (which fails the test).
TEST(ProgramResources, TheStatusIconsLoadAtEverySizeAskedFor) {
  gui::ResourceLoader loader(gui::ResourceLoader::DefaultFolder());
  const int desktop = wxSystemSettings::GetMetric(wxSYS_ICON_X);
  const struct {
    int asked;
    int width;
  } rows[] = {{16, 16}, {20, 24}, {24, 24}, {32, 32}, {wxDefaultCoord, desktop}};
  for (const wchar_t* name : {L"StatusOnline.ico", L"StatusOffline.ico", L"StatusInCall.ico", L"StatusMuted.ico"}) {
    for (const auto& row : rows) {
      const wxIcon icon = loader.GetIcon(name, wxBITMAP_TYPE_ICO, row.asked, row.asked);
      EXPECT_TRUE(icon.IsOk()) << wxString(name) << " at " << row.asked;
      EXPECT_EQ(icon.GetWidth(), row.width) << wxString(name) << " at " << row.asked;
    }
  }
}

TEST(ProgramResources, TheProgramsOwnImagesAndIconLoad) {
  gui::ResourceLoader loader(gui::ResourceLoader::DefaultFolder());
  EXPECT_TRUE(loader.GetBitmap(L"app-48.png", wxBITMAP_TYPE_PNG).IsOk());
  EXPECT_FALSE(loader.GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO).IsEmpty());
}

}  // namespace
