#pragma once

#include <wx/panel.h>

#include "ui/kwend_tabs/kwend_tab_bar.h"

class wxBoxSizer;

namespace gui {

// The standard main window's tabs: a KwendTabBar on the left and beside it
// the page area, which shows the selected tab's page only. Tabs are known by
// ids their caller chooses. GUI thread.
class KwendTabControl : public wxPanel {
 public:
  KwendTabControl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "KwendTabControl");

  // The page goes into the page area hidden; the first tab of an empty
  // selection is selected and focused. Null when the bar refused it.
  IKwendTab* AddTab(const KwendTabBarItem& item);
  // Removes the tab and destroys its page.
  void DeleteTab(int id);
  // Removes the tab and hands back its page, neither hidden nor destroyed;
  // null for an unknown id.
  wxWindow* RemoveTab(int id);
  void SelectTab(int id, bool setFocus);
  int GetSelectedTabId() const;
  IKwendTab* GetTab(int id);
  KwendTabBar* GetTabBar() const { return bar_; }

  bool SetBackgroundColour(const wxColour& colour) override;

 private:
  KwendTabBar* bar_;
  wxBoxSizer* pages_;
};

}  // namespace gui
