/*
 * Draws a count badge over the five state pictures of a clickable picture. The setters hand each
 * picture to the base class and keep a plain copy of it. SetBadge builds badged pictures from
 * those copies, puts them in the base class's fields, and lets ShowCurrent display the one for the
 * present state. As the fields are overwritten, the plain copies are what the control returns to
 * at count 0.
 */
#include "ui/controls/badge_bitmap_ex.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"

namespace gui {

void wxBadgeBitmapEx::SetBitmap(const wxBitmapBundle& bitmap) {
  wxStaticBitmapEx::SetBitmap(bitmap);
  // The argument is a bundle and the copy a single bitmap, so it is read back from the base class
  // after its call.
  plainNormal_ = normal_;
}

void wxBadgeBitmapEx::SetBitmapHover(const wxBitmap& bitmap) {
  wxStaticBitmapEx::SetBitmapHover(bitmap);
  plainHover_ = bitmap;
}

void wxBadgeBitmapEx::SetBitmapDisabled(const wxBitmap& bitmap) {
  wxStaticBitmapEx::SetBitmapDisabled(bitmap);
  plainDisabled_ = bitmap;
}

void wxBadgeBitmapEx::SetBitmapPressed(const wxBitmap& bitmap) {
  wxStaticBitmapEx::SetBitmapPressed(bitmap);
  plainPressed_ = bitmap;
}

void wxBadgeBitmapEx::SetBitmapFocus(const wxBitmap& bitmap) {
  wxStaticBitmapEx::SetBitmapFocus(bitmap);
  plainFocus_ = bitmap;
}

void wxBadgeBitmapEx::SetBitmapName(const std::wstring& base) {
  wxStaticBitmapEx::SetBitmapName(base);
  plainNormal_ = normal_;
  plainHover_ = hover_;
  plainDisabled_ = disabledImage_;
  plainPressed_ = pressed_;
  plainFocus_ = focus_;
}

std::wstring wxBadgeBitmapEx::GetBadgeImageName(unsigned int count) {
  return L"tab_badge-red-" + (count < 10 ? std::to_wstring(count) : std::wstring(L"9plus")) + L".png";
}

void wxBadgeBitmapEx::SetBadge(unsigned int count) {
  if (count == count_) return;
  if (count > 0) {
    // Composed before anything is stored: a badge that fails to load must
    // not leave the count set with the old pictures showing.
    const wxBitmap& badge = ControlLook().GetBitmap(GetBadgeImageName(count));
    // Starting from the plain copies keeps badges from piling up: going from 3 to 4 draws the 4
    // over the plain picture, not over the 3.
    wxBitmap composed[] = {ComposeBadge(plainNormal_, badge), ComposeBadge(plainHover_, badge),
                           ComposeBadge(plainDisabled_, badge), ComposeBadge(plainPressed_, badge),
                           ComposeBadge(plainFocus_, badge)};
    normal_ = composed[0];
    hover_ = composed[1];
    disabledImage_ = composed[2];
    pressed_ = composed[3];
    focus_ = composed[4];
  } else {
    normal_ = plainNormal_;
    hover_ = plainHover_;
    disabledImage_ = plainDisabled_;
    pressed_ = plainPressed_;
    focus_ = plainFocus_;
  }
  count_ = count;
  // The count a sighted user sees on the picture.
  SetAccessibleDescription(*this, count_ > 0 ? wxString::Format("%u", count_) : wxString());
  BLOG_DEBUG(brisol::log_channel::gui) << L"Change badge for " << GetLabel().ToStdWstring() << L" to " << count;
  ShowCurrent();
}

wxBitmap wxBadgeBitmapEx::ComposeBadge(const wxBitmap& image, const wxBitmap& badge) const {
  // A state that has no picture stays without one, since there is nothing to scale to or draw on.
  if (!image.IsOk()) return image;
  wxBitmap overlay = badge;
  if (badge.GetWidth() != image.GetWidth() || badge.GetHeight() != image.GetHeight()) {
    overlay = wxBitmap(badge.ConvertToImage().Scale(image.GetWidth(), image.GetHeight(), wxIMAGE_QUALITY_HIGH));
  }
  // Copies of a wxBitmap share their pixels. Cutting out the full rectangle gives the result its
  // own, so the badge is not drawn into the plain picture.
  wxBitmap result = image.GetSubBitmap(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  {
    // The block ends the DC, which releases the bitmap before it is returned and used elsewhere.
    wxMemoryDC dc(result);
    dc.DrawBitmap(overlay, 0, 0, false);
  }
  return result;
}

void wxBadgeBitmapEx::ShowCurrent() {
  // Disabled wins over selected when both hold.
  if (IsDisabled()) {
    ShowPicture(disabledImage_);
  } else if (IsSelected()) {
    ShowPicture(focus_);
  } else {
    ShowPicture(normal_);
  }
}

}  // namespace gui
