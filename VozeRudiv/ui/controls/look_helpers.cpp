/*
 * Supplies colours and avatar pictures to the controls, and the text form of a three-valued flag.
 * Branding colours ask ControlLook for a named style and pass a default, while the palette values
 * are constants. LoadBitmapWithAlpha builds an avatar in order: the background colour picks a
 * frame picture, AddAvatarFrame lays it over the avatar, an alpha channel is ensured, and
 * AddPresenceBadge lays a badge picture on top the same way.
 */
#include "ui/controls/look_helpers.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "ui/controls/control_look.h"

namespace gui {

wxColour GetBrandingMainColour() { return ControlLook().GetStyleColour(L"branding-main", wxColour(0, 114, 188)); }

wxColour GetBrandingMainDisabledColour() {
  return ControlLook().GetStyleColour(L"branding-main-disabled", wxColour(128, 128, 128));
}

// Falls back in two steps: without a header style the main branding colour is used, and without
// that its default (0, 114, 188).
wxColour GetBrandingHeaderColour() { return ControlLook().GetStyleColour(L"branding-header", GetBrandingMainColour()); }

wxColour GetBrandingHeaderTextColour() {
  auto& look = ControlLook();
  return look.GetStyleColour(L"branding-header-text", look.IsHeaderBrandingDark() ? *wxWHITE : *wxBLACK);
}

wxColour GetBrandingMainHoverColour() {
  auto& look = ControlLook();
  return look.GetStyleColour(L"branding-main-hover",
                             look.IsHeaderBrandingDark() ? wxColour(230, 230, 230) : wxColour(30, 30, 30));
}

// Some of these constants are also the keys in GetAvatarFrameImageName, so a changed value changes
// which backgrounds find their frame.
wxColour GetPaletteBlack() { return wxColour(0, 0, 0); }
wxColour GetPaletteWhite() { return wxColour(255, 255, 255); }
wxColour GetPaletteLightGrey() { return wxColour(247, 247, 247); }
wxColour GetPaletteMidGrey() { return wxColour(224, 224, 224); }
wxColour GetPaletteDarkGrey() { return wxColour(63, 63, 61); }
wxColour GetPaletteGreen() { return wxColour(93, 169, 46); }
wxColour GetPaletteRed() { return wxColour(255, 0, 0); }
wxColour GetPaletteAmber() { return wxColour(245, 202, 17); }
wxColour GetPaletteErrorBackground() { return wxColour(255, 234, 234); }
wxColour GetPaletteSuccessBackground() { return wxColour(234, 255, 234); }

wxColour MixColours(const wxColour& colour, int percent) {
  const long product = static_cast<long>(colour.Red()) * colour.Green() * colour.Blue();
  // The product of the channels decides the direction. (210, 210, 210) gives 9261000, so 20
  // percent darkens each channel to 168; (200, 200, 200) gives 8000000 and lightens to 211. One
  // zero channel makes the product 0, so pure red counts as dark.
  const int target = product > 8290686L ? 0 : 255;
  auto move = [&](int channel) {
    return static_cast<unsigned char>(channel + static_cast<int>(static_cast<float>(target - channel) * percent / 100.0f));
  };
  return wxColour(move(colour.Red()), move(colour.Green()), move(colour.Blue()), 255);
}

wxImage ImageFromBytes(const std::string& bytes) {
  wxImage image;
  if (bytes.empty()) return image;
  // Silences wxWidgets' log messages until the function returns, which covers LoadFile; the caller
  // learns of a failure from IsOk() alone.
  wxLogNull quiet;
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  image.LoadFile(stream);
  return image;
}

wxRect GetCentredSquare(const wxImage& image) {
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  // A 100 x 60 image gives x = 50 - 30 = 20 and a 60 x 60 square.
  if (h < w) return wxRect(w / 2 - h / 2, 0, h, h);
  if (w < h) return wxRect(0, h / 2 - w / 2, w, w);
  return wxRect(0, 0, w, h);
}

wxBitmap MakeSquareBitmap(const wxImage& image, int width, int height) {
  const wxImage square = image.GetSubImage(GetCentredSquare(image));
  return wxBitmap(square.Scale(width < 0 ? image.GetWidth() : width, height < 0 ? image.GetHeight() : height,
                               wxIMAGE_QUALITY_HIGH));
}

wxBitmap OverlayBitmap(const wxBitmap& base, const wxBitmap& overlay) {
  // Taking the full rectangle gives the DC a bitmap of its own to draw on, so the caller's base
  // keeps its pixels.
  wxBitmap result = base.GetSubBitmap(wxRect(0, 0, base.GetWidth(), base.GetHeight()));
  {
    // The block ends the DC before the return, because a bitmap should not be used elsewhere while
    // it is selected into one.
    wxMemoryDC dc(result);
    dc.DrawBitmap(overlay, 0, 0, false);
  }
  return result;
}

std::wstring GetAvatarFrameImageName(const wxColour& background) {
  struct {
    wxColour colour;
    const wchar_t* name;
  } const table[] = {{GetPaletteWhite(), L"avatar_frame-white.png"},
                     {GetPaletteLightGrey(), L"avatar_frame-gray.png"},
                     {GetPaletteMidGrey(), L"avatar_frame-hover.png"},
                     {GetPaletteErrorBackground(), L"avatar_frame-error.png"},
                     {GetPaletteSuccessBackground(), L"avatar_frame-success.png"}};
  // Only an exact match counts: (224, 224, 224) finds the hover frame, (225, 225, 225) falls
  // through to the brand frame.
  for (const auto& row : table) {
    if (row.colour == background) return row.name;
  }
  return L"avatar_frame-brand.png";
}

// These numbers are not AvatarBadge kinds: 0 is red here but means no badge there.
std::wstring GetPresenceStatusIconName(int availability) {
  if (availability == 0) return L"status_red.png";
  if (availability == 1) return L"status_green.png";
  return L"empty_18x18.png";
}

std::wstring GetAvatarPresenceImageName(int badgeKind) {
  switch (badgeKind) {
    case kBadgeAvailable: return L"avatar_presence-green.png";
    case kBadgeBusy: return L"avatar_presence-red.png";
    case kBadgeInCall: return L"avatar_presence-incall.png";
    case kBadgeAway: return L"avatar_presence-away.png";
    // The empty name, for kBadgeNone and unknown kinds, tells AddPresenceBadge to return the
    // avatar as it is.
    default: return std::wstring();
  }
}

wxBitmap AddAvatarFrame(const std::wstring& frameName, const wxBitmap& avatar) {
  wxBitmap frame = ControlLook().GetBitmap(frameName);
  if (frame.GetWidth() != avatar.GetWidth() || frame.GetHeight() != avatar.GetHeight()) {
    // The frame is fitted to the avatar, not the reverse, so the result keeps the avatar's size.
    frame = wxBitmap(frame.ConvertToImage().Scale(avatar.GetWidth(), avatar.GetHeight(), wxIMAGE_QUALITY_HIGH));
  }
  return OverlayBitmap(avatar, frame);
}

wxBitmap AddPresenceBadge(const wxBitmap& avatar, int badgeKind) {
  const std::wstring name = GetAvatarPresenceImageName(badgeKind);
  return name.empty() ? avatar : AddAvatarFrame(name, avatar);
}

wxBitmap LoadBitmapWithAlpha(const wxBitmap& avatar, const wxColour& background, int badgeKind) {
  wxImage framed = AddAvatarFrame(GetAvatarFrameImageName(background), avatar).ConvertToImage();
  // InitAlpha must not be called on an image that already has an alpha channel, hence the test.
  if (!framed.HasAlpha()) framed.InitAlpha();
  return AddPresenceBadge(wxBitmap(framed), badgeKind);
}

}  // namespace gui

namespace brisol {

int ToBool(const std::wstring& text) {
  // The match is case-sensitive: "True" gives 0, as does an empty text. Compare the result with 1
  // or 2, since 2 (false) would pass as true in a plain condition.
  if (text == L"true") return 1;
  if (text == L"false") return 2;
  return 0;
}

std::wstring BoolToString(int flag) {
  if (flag == 1) return L"true";
  if (flag == 2) return L"false";
  return std::wstring();
}

}  // namespace brisol
