#include "web/engine/user_gestures.h"

#include "brisolutils/timer_source.h"

namespace gui {

UserGestures::UserGestures(mdl::ITimerSource& timers) : timers_(timers) {}

UserGestures::~UserGestures() = default;

void UserGestures::Pressed() {
  granted_ = true;
  expiry_ = timers_.StartOneShot(kGrantMs, [this] { granted_ = false; });
}

bool UserGestures::Take() {
  if (!granted_) return false;
  granted_ = false;
  expiry_.reset();
  return true;
}

}  // namespace gui
