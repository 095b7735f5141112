#pragma once

#include <string>

namespace gui {

// A tab of a KwendTabBar after it was added. Valid until the tab is removed.
class IKwendTab {
 public:
  virtual ~IKwendTab() = default;
  virtual int GetId() const = 0;
  // The button's tooltip; the page stays as it is.
  virtual void SetTitle(const std::wstring& title) = 0;
  // The number on the button's badge; 0 takes the badge off.
  virtual void SetBadge(unsigned int count) = 0;
};

}  // namespace gui
