/*
 * Ties the desktop's tray icon to the manager: the menu comes from the manager, and a chosen
 * command is offered to it first. What the manager does not handle is posted to the application as
 * an ordinary menu event, and a double click is posted as Open.
 */
#include "program/tray/task_bar_icon.h"

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/menu.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "program/tray/task_bar_icon_manager.h"

namespace gui {

TaskBarIcon::TaskBarIcon(TaskBarIconManager& manager) : manager_(manager) {
  Bind(wxEVT_MENU, &TaskBarIcon::OnMenu, this);
  Bind(wxEVT_TASKBAR_LEFT_DCLICK, &TaskBarIcon::OnLeftDoubleClick, this);
}

bool TaskBarIcon::IsTrayAvailable() { return wxTaskBarIcon::IsAvailable(); }

bool TaskBarIcon::SetStatus(const std::wstring& pictureName, const wxIcon& icon, const std::wstring& toolTip) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Tray icon " << pictureName << L": " << toolTip;
  // An invalid icon gives false without the desktop being asked.
  return icon.IsOk() && wxTaskBarIcon::SetIcon(wxBitmapBundle(icon), toolTip);
}

void TaskBarIcon::Remove() { wxTaskBarIcon::RemoveIcon(); }

wxMenu* TaskBarIcon::CreatePopupMenu() { return manager_.CreatePopupMenu(); }

void TaskBarIcon::OnMenu(wxCommandEvent& event) {
  if (manager_.HandleMenuCommand(event.GetId())) return;
  // After the menu has gone: Exit stops the tray, and its icon with it.
  int id = event.GetId();
  // The application gets About and Exit under wx's stock ids; other ids, such as kOpen, pass
  // unchanged.
  if (id == TaskBarIconManager::kAbout) id = wxID_ABOUT;
  if (id == TaskBarIconManager::kExit) id = wxID_EXIT;
  wxCommandEvent forwarded(wxEVT_MENU, id);
  wxPostEvent(wxTheApp, forwarded);
}

void TaskBarIcon::OnLeftDoubleClick(wxTaskBarIconEvent&) {
  wxCommandEvent open(wxEVT_MENU, TaskBarIconManager::kOpen);
  // Goes straight to the application, without asking HandleMenuCommand.
  wxPostEvent(wxTheApp, open);
}

}  // namespace gui
