#pragma once

#include "ui/keys/imenu_labels.h"

class wxFrame;

namespace gui {

// The labels of a frame's menu bar (every menu), found by command id.
// The frame must outlive it; a frame without a menu bar has no items.
class MenuBarLabels : public IMenuLabels {
 public:
  explicit MenuBarLabels(wxFrame& frame) : frame_(frame) {}

  std::optional<std::wstring> GetLabel(int commandId) const override;
  void SetLabel(int commandId, const std::wstring& label) override;

 private:
  wxFrame& frame_;
};

}  // namespace gui
