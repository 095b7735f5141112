#pragma once

#include <string>

class wxBitmap;
class wxColour;
class wxImage;
class wxRect;

namespace gui {

// Branded colours of the theme, each with its default.
wxColour GetBrandingMainColour();
wxColour GetBrandingMainDisabledColour();
wxColour GetBrandingHeaderColour();
wxColour GetBrandingHeaderTextColour();
wxColour GetBrandingMainHoverColour();

// The fixed palette.
wxColour GetPaletteBlack();
wxColour GetPaletteWhite();
wxColour GetPaletteLightGrey();
wxColour GetPaletteMidGrey();
wxColour GetPaletteDarkGrey();
wxColour GetPaletteGreen();
wxColour GetPaletteRed();
wxColour GetPaletteAmber();
wxColour GetPaletteErrorBackground();
wxColour GetPaletteSuccessBackground();

// A shade of the colour moved `percent` of the way towards black (light
// colours) or white (dark colours); always opaque.
wxColour MixColours(const wxColour& colour, int percent);

// A picture file's bytes (PNG, JPEG, ...) as an image; not OK when they
// are none or not a picture (no error box).
wxImage ImageFromBytes(const std::string& bytes);

// The largest centred square of the image.
wxRect GetCentredSquare(const wxImage& image);
// The centred square scaled to width x height (a negative size: the image's).
wxBitmap MakeSquareBitmap(const wxImage& image, int width, int height);
// A copy of the base with the overlay drawn at (0, 0).
wxBitmap OverlayBitmap(const wxBitmap& base, const wxBitmap& overlay);

// Avatar badge kinds.
enum AvatarBadge { kBadgeNone = 0, kBadgeAvailable = 1, kBadgeBusy = 2, kBadgeInCall = 3, kBadgeAway = 4 };

std::wstring GetAvatarFrameImageName(const wxColour& background);
std::wstring GetAvatarPresenceImageName(int badgeKind);
// The status icon of an activity's availability: red with a bar for 0,
// green with a tick for 1, a blank for anything else (the activity "away"
// has a lamp of its own, presencelook's).
std::wstring GetPresenceStatusIconName(int availability);
// The named frame picture, scaled to the avatar, over the avatar.
wxBitmap AddAvatarFrame(const std::wstring& frameName, const wxBitmap& avatar);
wxBitmap AddPresenceBadge(const wxBitmap& avatar, int badgeKind);
// The whole avatar picture: frame for the background, alpha, badge.
wxBitmap LoadBitmapWithAlpha(const wxBitmap& avatar, const wxColour& background, int badgeKind);

}  // namespace gui

namespace brisol {

// The three-valued flag: 0 not given, 1 true, 2 false.
int ToBool(const std::wstring& text);
std::wstring BoolToString(int flag);

}  // namespace brisol
