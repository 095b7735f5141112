#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>

#include "brisolutils/signal.h"

class wxBoxSizer;

namespace gui {

class TabControl;
class TabImageController;

// The base of every page of a TabControl: the page's tab (label, id, two
// images), a main box sizer for the derived page's controls, the activation
// signal, and what the tab control and the dial field ask of the selected
// page. A page is on the tab strip as soon as its base is built: the order
// of construction is the order of the tabs.
class TabPage : public wxPanel {
 public:
  using ActivationSignal = Signal<void(TabPage*, bool)>;

  TabPage(TabControl* parent, const wxString& label, int orientation, const std::wstring& tabId,
          const std::wstring& inactiveImageName, const std::wstring& activeImageName, int imageType);
  ~TabPage() override;

  wxBoxSizer* GetMainSizer() const { return sizer_; }
  const std::wstring& GetTabId() const { return tabId_; }
  const std::wstring& GetTabLabel() const { return label_; }
  const std::wstring& GetActiveImageName() const { return activeImageName_; }
  const std::wstring& GetInactiveImageName() const { return inactiveImageName_; }
  int GetImageType() const { return imageType_; }
  std::shared_ptr<TabImageController> GetImageController() const { return imageController_; }

  // Runs once at the next deactivation; replaces one not yet run.
  virtual void SetDeactivatedCallback(std::function<void()> callback);
  virtual void OnActivated();
  virtual void OnDeactivated();
  virtual void OnSearch(const std::wstring& text);
  // Whether the page placed the dial itself (the dial field is then cleared).
  virtual bool OnDialButton(const std::wstring& text);
  // The page's vote on enabling the dial button.
  virtual bool OnDialButtonUpdate(const std::wstring& text);
  virtual void HandleKeyboardActivation();
  virtual ActivationSignal::Connection ConnectActivationChanged(const ActivationSignal::Slot& slot);

 private:
  wxBoxSizer* sizer_;
  ActivationSignal activation_;
  std::wstring activeImageName_;
  std::wstring inactiveImageName_;
  int imageType_;
  std::wstring label_;
  std::wstring tabId_;
  std::function<void()> deactivated_;
  std::shared_ptr<TabImageController> imageController_;
};

}  // namespace gui
