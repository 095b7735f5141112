#pragma once

#include <memory>
#include <vector>

#include <wx/notebook.h>

namespace mdl {
class ITimerSource;
}

namespace gui {

class ITabControlImageList;
class TabControlImageList;
class TabPage;

// The notebook of the plain main window. It keeps its own list of its
// TabPages (each registers itself when built), gives every tab an image
// while selected and another while not, and turns the notebook's page
// change into OnDeactivated of the page left, then OnActivated of the page
// shown. Joins the parent's sizer. GUI thread.
class TabControl : public wxNotebook {
 public:
  // `timers`: the tab blinking's clock; null: the program's.
  explicit TabControl(wxWindow* parent, mdl::ITimerSource* timers = nullptr);
  ~TabControl() override;

  // From the TabPage constructor only.
  void AddTabPage(TabPage* page);
  void SelectTabPage(TabPage* page);
  // Null when nothing is selected.
  TabPage* GetCurrentTabPage() const;
  void HandleKeyboardActivation();
  ITabControlImageList* GetImageList() const;
  mdl::ITimerSource& GetTimerSource() const { return timers_; }
  virtual void BlinkTab(TabPage* page);
  const std::vector<TabPage*>& GetTabPages() const { return pages_; }

  // The page list follows the notebook's.
  bool SetPageText(size_t n, const wxString& text) override;
  bool DeletePage(size_t n) override;
  bool RemovePage(size_t n) override;
  bool DeleteAllPages() override;

 private:
  void OnSelChanged(wxBookCtrlEvent& event);
  void SetTabImage(size_t index, int image);

  wxWindow* parent_;
  std::vector<TabPage*> pages_;
  std::unique_ptr<TabControlImageList> images_;
  mdl::ITimerSource& timers_;
};

}  // namespace gui
