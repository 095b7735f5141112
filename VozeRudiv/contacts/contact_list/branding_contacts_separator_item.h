#pragma once

#include <string>

#include "ui/lists/contact_list_item_base.h"

class wxStaticBitmap;
class wxTileableBitmap;

namespace gui {

// The contact list's branding row: a white strip as tall as the picture
// "branding_item_white_bg_poweredby.png", which sits at its right end. It
// never takes the focus, even one set by the program, has no hover colour
// and looks the same selected or expanded. A missing picture throws out of
// the constructor.
class BrandingContactsSeparatorItem : public ContactListItemBase {
 public:
  static constexpr const wchar_t* kPictureName = L"branding_item_white_bg_poweredby.png";

  // `unused` and `style` are not read (the contact list passes 4 and
  // wxTAB_TRAVERSAL).
  BrandingContactsSeparatorItem(ListWindow* list, wxWindow* parent, int unused, wxWindowID id = wxID_ANY,
                                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                                long style = 0, const wxString& name = "brandingcontactseparatoritem");

  bool AcceptsFocus() const override { return false; }
  bool UsesHoverHighlight() const override { return false; }
  int GetRowKind() const override { return kSeparatorKind; }
  std::wstring GetRowText() const override { return {}; }

  wxStaticBitmap* GetPicture() const { return picture_; }
  wxTileableBitmap* GetStrip() const { return strip_; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  void OnSetFocus(wxFocusEvent& event);
  void OnChildFocus(wxChildFocusEvent& event);

  wxStaticBitmap* picture_ = nullptr;
  wxTileableBitmap* strip_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
