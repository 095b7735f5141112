#pragma once

#include <memory>
#include <vector>

#include <wx/panel.h>

#include "ui/keys/key_binding.h"

class wxButton;
class wxCommandEvent;
class wxKeyEvent;
class wxListCtrl;
class wxListEvent;

namespace gui {

class AcceleratorHelper;
class IKeyBindingPrompts;

// The list of the bindings in force with Restore Default Bindings, Edit and
// Close. Each accepted edit and each restore is applied at once; Close also
// writes key_bindings.dat.
class KeyboardBindingPanel : public wxPanel {
 public:
  KeyboardBindingPanel(wxWindow* parent, AcceleratorHelper& helper, std::unique_ptr<IKeyBindingPrompts> prompts);
  ~KeyboardBindingPanel() override;

  // For tests.
  wxListCtrl* GetList() const { return list_; }
  wxButton* GetEditButton() const { return edit_; }
  wxButton* GetRestoreButton() const { return restore_; }
  wxButton* GetCloseButton() const { return close_; }
  const std::vector<KeyBinding>& GetWorkingList() const { return working_; }

 private:
  void RefreshList();
  void OnItemSelected(wxListEvent& event);
  void OnListChar(wxKeyEvent& event);
  void OnEdit(wxCommandEvent& event);
  void EditSelectedBinding();
  void OnRestoreDefaultsClicked(wxCommandEvent& event);
  void OnCloseClicked(wxCommandEvent& event);

  AcceleratorHelper& helper_;
  std::unique_ptr<IKeyBindingPrompts> prompts_;
  std::vector<KeyBinding> working_;
  long remembered_ = -1;
  wxListCtrl* list_ = nullptr;
  wxButton* edit_ = nullptr;
  wxButton* restore_ = nullptr;
  wxButton* close_ = nullptr;
};

}  // namespace gui
