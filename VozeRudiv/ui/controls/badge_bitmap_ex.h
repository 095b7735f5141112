#pragma once

#include "ui/controls/static_bitmap_ex.h"

namespace gui {

// A clickable picture with a red count badge drawn over all its pictures.
class wxBadgeBitmapEx : public wxStaticBitmapEx {
 public:
  using wxStaticBitmapEx::wxStaticBitmapEx;

  void SetBitmap(const wxBitmapBundle& bitmap) override;
  void SetBitmapHover(const wxBitmap& bitmap) override;
  void SetBitmapDisabled(const wxBitmap& bitmap) override;
  void SetBitmapPressed(const wxBitmap& bitmap) override;
  void SetBitmapFocus(const wxBitmap& bitmap) override;
  void SetBitmapName(const std::wstring& base) override;

  // 0 removes the badge. A badge picture that does not load leaves with the
  // loader's exception and changes nothing, the count included, so that the
  // same count can be set again later.
  virtual void SetBadge(unsigned int count);
  unsigned int GetBadge() const { return count_; }

  // "tab_badge-red-<n>.png" below 10, "tab_badge-red-9plus.png" from 10.
  static std::wstring GetBadgeImageName(unsigned int count);

 private:
  wxBitmap ComposeBadge(const wxBitmap& image, const wxBitmap& badge) const;
  void ShowCurrent();

  wxBitmap plainNormal_ = normal_;
  wxBitmap plainHover_;
  wxBitmap plainDisabled_;
  wxBitmap plainPressed_;
  wxBitmap plainFocus_;
  unsigned int count_ = 0;
};

}  // namespace gui
