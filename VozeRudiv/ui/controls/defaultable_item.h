#pragma once

namespace gui {

// A control that a list row can make its default item (shown as the default
// while the row has the focus, clicked by Enter).
class IDefaultableItem {
 public:
  virtual ~IDefaultableItem() = default;
  virtual void SetIsDefault(bool isDefault) = 0;
};

}  // namespace gui
