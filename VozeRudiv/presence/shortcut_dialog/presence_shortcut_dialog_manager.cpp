/*
 * Makes the dialog on demand and leaves its lifetime to the ServerDialogOwner, which holds at most
 * one. The duration and picture calls pass straight to the shared shortcut look functions, so they
 * work without an open dialog.
 */
#include "presence/shortcut_dialog/presence_shortcut_dialog_manager.h"

#include "presence/shortcut_dialog/presence_shortcut_dialog.h"
#include "ui/base/translate.h"
#include "ui/presence_look/shortcut_look.h"
#include "ui/server_forms/server_dialog_owner.h"

namespace gui {

namespace {

class PresenceShortcutDialogManager : public IPresenceShortcutDialogManager {
 public:
  PresenceShortcutDialogManager(mdl::ISettingsManager* settings, std::function<ShortcutDialogServices()> services)
      : services_(std::move(services)), owner_(settings) {}

  void ShowDialog() override {
    if (!owner_.Get()) {
      // Asked for just when a dialog has to be made; an open one keeps the services it was built
      // with.
      const ShortcutDialogServices services = services_();
      // Signed out: there are no shortcuts to show.
      if (!services.shortcuts) return;
      owner_.Adopt(new PresenceShortcutDialog(nullptr, Tr("Presence shortcuts"), services));
    }
    owner_.Get()->Show(true);
    owner_.Get()->Raise();
  }
  void CloseDialog() override { owner_.Close(); }

  bool GetDurationText(int durationType, int minutes, std::wstring& text, bool longForm) override {
    return GetShortcutDurationText(durationType, minutes, text, longForm);
  }
  // True for each id: one without a picture of its own, such as IC_SHORTCUT_CAR in capitals, gets
  // the file of the unknown picture.
  bool GetImageFileName(const std::wstring& imageId, bool big, std::wstring& fileName) override {
    fileName = GetShortcutImageFileName(imageId, big);
    return true;
  }

 private:
  std::function<ShortcutDialogServices()> services_;
  ServerDialogOwner<PresenceShortcutDialog> owner_;
};

}  // namespace

std::unique_ptr<IPresenceShortcutDialogManager> CreatePresenceShortcutDialogManager(
    mdl::ISettingsManager* settings, std::function<ShortcutDialogServices()> services) {
  return std::make_unique<PresenceShortcutDialogManager>(settings, std::move(services));
}

}  // namespace gui
