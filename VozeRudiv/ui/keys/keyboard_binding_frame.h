#pragma once

#include <memory>

#include <wx/dialog.h>

namespace gui {

class AcceleratorHelper;
class IKeyBindingPrompts;
class KeyboardBindingPanel;

// "Edit keyboard bindings": the key-binding editor over the main window's
// accelerator helper, shown modally by the preferences. Without prompts it
// asks with the toolkit's message boxes.
class KeyboardBindingFrame : public wxDialog {
 public:
  KeyboardBindingFrame(wxWindow* parent, AcceleratorHelper& helper,
                       std::unique_ptr<IKeyBindingPrompts> prompts = nullptr);
  ~KeyboardBindingFrame() override;

  KeyboardBindingPanel* GetPanel() const { return panel_; }

 private:
  KeyboardBindingPanel* panel_ = nullptr;
};

}  // namespace gui
