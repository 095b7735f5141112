#pragma once

#include <string>

#include "ui/lists/list_window.h"

namespace gui {

class IconListItem;

// The icon picker: a click only selects a picture; the dialog reads the
// selection when it builds a shortcut.
class IconListWindow : public PlainListWindow {
 public:
  IconListWindow(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "IconListWindow");

  IconListItem* GetSelectedIconItem() const;
  // Selects the rows of this image id (none when no row has it).
  void SelectImage(const std::wstring& imageId);
};

}  // namespace gui
