/*
 * Keeps one grant per press: Pressed renews it, Take spends it once, and the end of the page's
 * handling or a new page removes it.
 */
#include "web/engine/user_gestures.h"

namespace gui {

void UserGestures::Pressed() {
  grant_ = Grant::kPressed;
  spent_ = false;
}

void UserGestures::PageHandling(bool handling) {
  if (handling) {
    if (grant_ == Grant::kPressed) grant_ = Grant::kHandling;
  } else if (grant_ == Grant::kHandling) {
    grant_ = Grant::kNone;
  }
}

void UserGestures::PageChanged() { grant_ = Grant::kNone; }

bool UserGestures::Take() {
  if (grant_ == Grant::kNone || spent_) return false;
  spent_ = true;
  return true;
}

}  // namespace gui
