#pragma once

#include <memory>

namespace mdl {
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace gui {

// The user's own presses in one view (a key, a mouse button), each the
// right to one thing a page may only do when asked: a window it opens. A
// press grants one, for kGrantMs; taking it spends it, so a page that opens
// windows in a loop gets one per press. Only the view's native input counts:
// nothing a page says or posts can grant one. GUI thread.
class UserGestures {
 public:
  // Long enough for a page's handler of the press to run and its request to
  // come back; short enough that a later timer of the page finds it spent.
  static constexpr unsigned kGrantMs = 1000;

  explicit UserGestures(mdl::ITimerSource& timers);
  ~UserGestures();
  UserGestures(const UserGestures&) = delete;
  UserGestures& operator=(const UserGestures&) = delete;

  // The user pressed a key or a mouse button in the view.
  void Pressed();
  // True once per press, while its grant lasts.
  bool Take();

 private:
  mdl::ITimerSource& timers_;
  std::unique_ptr<mdl::IOneShotTimer> expiry_;
  bool granted_ = false;
};

}  // namespace gui
