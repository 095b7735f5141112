/*
 * A list row that pairs an image id with the picture shown for it, so that the dialog can turn a
 * selected row back into an id.
 */
#pragma once

#include <string>

#include "ui/lists/list_item.h"

class wxStaticBitmap;

namespace gui {

// One picture a shortcut may carry, in the dialog's icon picker.
class IconListItem : public ListItem {
 public:
  IconListItem(const std::wstring& imageId, ListWindow* list, wxWindow* parent, wxWindowID id = wxID_ANY,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxTAB_TRAVERSAL, const wxString& name = "IconListItem");

  const std::wstring& GetImageId() const { return imageId_; }
  wxStaticBitmap* GetBitmap() const { return bitmap_; }

 protected:
  // Being selected or expanded changes nothing in the row itself, so both hooks are empty.
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  std::wstring imageId_;
  wxStaticBitmap* bitmap_ = nullptr;
};

}  // namespace gui
