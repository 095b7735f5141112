#include "ui/tabs/tab_image_controller.h"

#include <wx/notebook.h>

#include "brisolutils/timer_source.h"
#include "ui/tabs/tab_control_image_list.h"
#include "ui/tabs/tab_page.h"

namespace gui {

TabImageController::TabImageController(TabPage& page, ITabControlImageList& images, mdl::ITimerSource& timers)
    : page_(page), images_(images), timers_(timers) {}

TabImageController::~TabImageController() = default;

void TabImageController::ShowActiveImage() {
  blinkTimer_.reset();
  SetTabImage(images_.GetActiveImage(page_.GetTabId()));
}

void TabImageController::ShowInactiveImage() { SetTabImage(images_.GetInactiveImage(page_.GetTabId())); }

void TabImageController::StartBlinking() {
  if (!blinkTimer_) {
    ArmBlink();
  }
}

void TabImageController::ArmBlink() {
  // A chain of one-shots: the timer source has no repeating timers.
  blinkTimer_ = timers_.StartOneShot(kBlinkMs, [this] {
    auto running = std::move(blinkTimer_);
    ArmBlink();
    ToggleImage();
  });
}

void TabImageController::ToggleImage() {
  blinkState_ = !blinkState_;
  const std::wstring& tabId = page_.GetTabId();
  SetTabImage(blinkState_ ? images_.GetActiveImage(tabId) : images_.GetInactiveImage(tabId));
}

void TabImageController::SetTabImage(int image) {
  if (image == -1) {
    return;
  }
  auto* notebook = dynamic_cast<wxNotebook*>(page_.GetParent());
  if (notebook == nullptr) {
    return;
  }
  const int index = notebook->FindPage(&page_);
  if (index != wxNOT_FOUND) {
    notebook->SetPageImage(static_cast<size_t>(index), image);
  }
}

}  // namespace gui
