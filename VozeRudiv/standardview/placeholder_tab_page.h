#pragma once

#include "tabs/tab_page.h"

namespace gui {

// A notebook page of the plain standard view whose content this version
// does not have yet; it says so.
class PlaceholderTabPage : public TabPage {
 public:
  PlaceholderTabPage(TabControl* parent, const wxString& label, const std::wstring& tabId, const std::wstring& image,
                     const wxString& text);
};

}  // namespace gui
