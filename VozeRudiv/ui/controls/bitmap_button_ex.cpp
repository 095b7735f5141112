#include "ui/controls/bitmap_button_ex.h"

#include <stdexcept>

#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/focus_look.h"

wxBitmapButtonEx::wxBitmapButtonEx(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                                   const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxBitmapButton(parent, id, bitmap, pos, size, style, validator, name), constructionImage_(bitmap) {
  SetBackgroundColour(parent->GetBackgroundColour());
  UpdateBitmaps();
}

void wxBitmapButtonEx::SetBitmapName(const std::wstring& base) {
  // The pictures for this button's screen: @2x ones on a high-DPI screen.
  const auto picture = [this](const std::wstring& file) -> const wxBitmap& { return gui::ScreenPicture(*this, file); };
  SetBitmapLabel(picture(base + L"_n.png"));
  regularHover_ = picture(base + L"_o.png");
  SetBitmapCurrent(regularHover_);
  regularPressed_ = picture(base + L"_p.png");
  wxBitmapButton::SetBitmapPressed(regularPressed_);
  SetBitmapFocus(picture(base + L"_f.png"));
  try {
    SetBitmapDisabled(picture(base + L"_d.png"));
  } catch (const std::invalid_argument&) {
    // Not every button has a disabled picture; it keeps the one it had.
  }
}

void wxBitmapButtonEx::SetBitmapNormal(const wxBitmap& bitmap) {
  defaultNormal_ = bitmap;
  UpdateBitmaps();
}

void wxBitmapButtonEx::SetBitmapHover(const wxBitmap& bitmap) {
  defaultHover_ = bitmap;
  UpdateBitmaps();
}

void wxBitmapButtonEx::SetBitmapPressed(const wxBitmap& bitmap) {
  defaultPressed_ = bitmap;
  UpdateBitmaps();
}

void wxBitmapButtonEx::DoSetToolTipText(const wxString& tip) {
  // GTK asks again for the tip of a widget under the pointer at every set,
  // alike or not, with round trips to the X server: a row set again at each
  // presence change would ask each time.
  if (GetToolTip() != nullptr && GetToolTipText() == tip) return;
  wxBitmapButton::DoSetToolTipText(tip);
  gui::NameAfterToolTip(*this);
}

void wxBitmapButtonEx::DoSetToolTip(wxToolTip* tip) {
  wxBitmapButton::DoSetToolTip(tip);
  gui::NameAfterToolTip(*this);
}

void wxBitmapButtonEx::DoSetBitmap(const wxBitmapBundle& bitmap, State which) {
  if (which == State_Focused && bitmap.IsOk()) {
    wxBitmapButton::DoSetBitmap(wxBitmapBundle(gui::WithFocusFrame(bitmap.GetBitmap(wxDefaultSize))), which);
    return;
  }
  wxBitmapButton::DoSetBitmap(bitmap, which);
}

void wxBitmapButtonEx::SetAcceptsFocus(bool accepts) { acceptsFocus_ = accepts; }

void wxBitmapButtonEx::SetIsDefault(bool isDefault) {
  default_ = isDefault;
  UpdateBitmaps();
}

namespace {

// Applies the candidate unless it is invalid or already applied to the state.
template <typename Apply>
void ApplyIfNew(const wxBitmap& candidate, wxBitmap& applied, Apply apply) {
  if (!candidate.IsOk() || (applied.IsOk() && candidate.IsSameAs(applied))) return;
  apply(candidate);
  applied = candidate;
}

}  // namespace

void wxBitmapButtonEx::UpdateBitmaps() {
  // Leaving the default state also brings back the regular hover and pressed
  // pictures, where the button has them.
  ApplyIfNew(default_ ? defaultNormal_ : constructionImage_, appliedNormal_,
             [this](const wxBitmap& b) { SetBitmapLabel(b); });
  ApplyIfNew(default_ ? defaultHover_ : regularHover_, appliedHover_,
             [this](const wxBitmap& b) { SetBitmapCurrent(b); });
  ApplyIfNew(default_ ? defaultPressed_ : regularPressed_, appliedPressed_,
             [this](const wxBitmap& b) { wxBitmapButton::SetBitmapPressed(b); });
}
