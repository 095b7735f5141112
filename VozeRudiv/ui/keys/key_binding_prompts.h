#pragma once

class wxWindow;

namespace gui {

// The two questions and notices of the key-binding editor. The program's
// are the toolkit's message boxes, which run a loop of their own; tests give
// their own answers.
class IKeyBindingPrompts {
 public:
  virtual ~IKeyBindingPrompts() = default;
  // "Restore default bindings": true when the user chose to restore.
  virtual bool ConfirmRestoreDefaults(wxWindow* parent) = 0;
  // "Can't save keyboard bindings".
  virtual void ShowSaveError(wxWindow* parent) = 0;
};

class MessageBoxKeyBindingPrompts : public IKeyBindingPrompts {
 public:
  bool ConfirmRestoreDefaults(wxWindow* parent) override;
  void ShowSaveError(wxWindow* parent) override;
};

}  // namespace gui
