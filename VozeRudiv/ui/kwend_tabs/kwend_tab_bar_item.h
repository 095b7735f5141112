#pragma once

#include <string>

class wxWindow;

namespace gui {

// One tab of a KwendTabBar, as its caller describes it.
struct KwendTabBarItem {
  // Unique within a bar; also the window id of the tab's button.
  int id_ = -1;
  // Base name of the button's pictures ("_n", "_o", "_p", "_f", "_d").
  std::wstring image_;
  // Shown as the button's tooltip.
  std::wstring title_;
  // The tab's page: a child of the KwendTabControl; never null.
  wxWindow* window_ = nullptr;
};

}  // namespace gui
