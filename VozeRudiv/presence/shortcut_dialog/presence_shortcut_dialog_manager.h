#pragma once

#include <functional>
#include <memory>
#include <string>

#include "presence/shortcut_dialog/shortcut_dialog_services.h"

namespace gui {

// Owns the one presence shortcut dialog: opens it, raises it, forgets it
// when it closes and closes it when the server or the user changes. It
// also tells how shortcuts are shown everywhere: their durations' texts and
// their pictures' files. GUI thread.
class IPresenceShortcutDialogManager {
 public:
  virtual ~IPresenceShortcutDialogManager() = default;
  // Shows and raises the open dialog as it is, or makes one.
  virtual void ShowDialog() = 0;
  virtual void CloseDialog() = 0;
  // False for a duration type without a text; `text` is then left alone.
  virtual bool GetDurationText(int durationType, int minutes, std::wstring& text, bool longForm) = 0;
  virtual bool GetImageFileName(const std::wstring& imageId, bool big, std::wstring& fileName) = 0;
};

// The services are asked for at each opening: the account's parts of that
// moment; without a shortcut service nothing opens. `settings` is watched
// for a change of server or user.
std::unique_ptr<IPresenceShortcutDialogManager> CreatePresenceShortcutDialogManager(
    mdl::ISettingsManager* settings, std::function<ShortcutDialogServices()> services);

}  // namespace gui
