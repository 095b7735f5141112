#pragma once

#include <memory>

namespace mdl {
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace gui {

class ITabControlImageList;
class TabPage;

// Switches the image on one page's tab: the active image, or a blink
// between the active and the inactive image every 500 ms until the page is
// activated or goes.
class TabImageController : public std::enable_shared_from_this<TabImageController> {
 public:
  static constexpr unsigned kBlinkMs = 500;

  TabImageController(TabPage& page, ITabControlImageList& images, mdl::ITimerSource& timers);
  ~TabImageController();

  void ShowActiveImage();
  void ShowInactiveImage();
  void StartBlinking();
  bool IsBlinking() const { return static_cast<bool>(blinkTimer_); }
  void ToggleImage();

 private:
  void ArmBlink();
  void SetTabImage(int image);

  TabPage& page_;
  ITabControlImageList& images_;
  mdl::ITimerSource& timers_;
  std::unique_ptr<mdl::IOneShotTimer> blinkTimer_;
  bool blinkState_ = false;
};

}  // namespace gui
