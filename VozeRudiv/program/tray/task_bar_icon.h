#pragma once

#include <wx/taskbar.h>

#include "program/tray/itray_icon.h"

namespace gui {

class TaskBarIconManager;

// The icon in the desktop's notification area (an XEmbed tray icon; seen
// where the desktop has a tray host). Its menu is the manager's, built each
// time the user opens it; the tray's own commands go to the manager, the
// others (Open, About..., Exit) to the program after the menu has closed.
class TaskBarIcon : public wxTaskBarIcon, public ITrayIcon {
 public:
  explicit TaskBarIcon(TaskBarIconManager& manager);

  bool SetStatus(const std::wstring& pictureName, const wxIcon& icon, const std::wstring& toolTip) override;
  void Remove() override;

  // Whether the desktop has a notification area now.
  static bool IsTrayAvailable();

 protected:
  wxMenu* CreatePopupMenu() override;

 private:
  void OnMenu(wxCommandEvent& event);
  void OnLeftDoubleClick(wxTaskBarIconEvent& event);

  TaskBarIconManager& manager_;
};

}  // namespace gui
