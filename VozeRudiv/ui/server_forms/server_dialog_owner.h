#pragma once

#include <functional>
#include <memory>

#include <wx/app.h>

#include "brisolutils/signal.h"
#include "engine/settings/isettings_manager.h"

namespace gui {

// Holds at most one modeless dialog of a kind and destroys it when
// "/server/address" or "/server/user-name" changes, so that no dialog filled
// for one account outlives a switch to another server or user. The dialog
// tells its end through its closed signal (ConnectOnClosed), so a dialog
// that destroys itself is forgotten too. GUI thread.
template <class Dialog>
class ServerDialogOwner {
 public:
  explicit ServerDialogOwner(mdl::ISettingsManager* settings) {
    if (settings) {
      addressConnection_ = settings->ConnectOnChanged(L"/server/address", [this] { Close(); });
      userConnection_ = settings->ConnectOnChanged(L"/server/user-name", [this] { Close(); });
    }
  }
  ~ServerDialogOwner() {
    Close();
    userConnection_.reset();
    addressConnection_.reset();
    closedConnection_.reset();
  }
  ServerDialogOwner(const ServerDialogOwner&) = delete;
  ServerDialogOwner& operator=(const ServerDialogOwner&) = delete;

  Dialog* Get() const { return dialog_; }

  // Takes the new dialog over; one held before is destroyed first.
  void Adopt(Dialog* dialog) {
    Close();
    dialog_ = dialog;
    closedConnection_ = dialog_->ConnectOnClosed([this](Dialog* closed) {
      if (closed == dialog_) dialog_ = nullptr;
    });
  }

  void Close() {
    if (!dialog_) return;
    Dialog* dialog = dialog_;
    dialog_ = nullptr;
    closedConnection_.reset();
    // At once, not deferred: the next one may be made right away. One that
    // destroyed itself already goes with the toolkit's pending deletions.
    if (!wxPendingDelete.Member(dialog)) delete dialog;
  }

 private:
  Dialog* dialog_ = nullptr;
  typename Signal<void(Dialog*)>::Connection closedConnection_;
  mdl::ISettingsManager::ChangeSignal::Connection addressConnection_;
  mdl::ISettingsManager::ChangeSignal::Connection userConnection_;
};

}  // namespace gui
