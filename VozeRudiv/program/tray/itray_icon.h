#pragma once

#include <string>

class wxIcon;

namespace gui {

// The program's one icon in the desktop's notification area, as the tray
// manager drives it; a test gives its own. GUI thread.
class ITrayIcon {
 public:
  virtual ~ITrayIcon() = default;

  // Shows `icon` with the tool tip; false when the desktop refused it.
  // `pictureName` names the picture for the log (and for tests).
  virtual bool SetStatus(const std::wstring& pictureName, const wxIcon& icon, const std::wstring& toolTip) = 0;
  // Takes the icon out of the notification area at once.
  virtual void Remove() = 0;
};

}  // namespace gui
