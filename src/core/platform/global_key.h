#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// A key taken for the program on the whole desktop: pressed in any window,
// it comes to the program. Held while the object lives; destroying it gives
// the key back. The function runs on the thread that made the object, from
// its GLib main context (the GUI thread's).
class GlobalKey {
 public:
  virtual ~GlobalKey() = default;
};

// `keyName`: an X key name ("F8"), taken with whatever Caps Lock and Num Lock
// say and no other modifier. Null when there is no X display ($DISPLAY unset,
// a Wayland session without Xwayland), when the name is no key, or when
// another program holds the key already; `why` then says which.
std::unique_ptr<GlobalKey> TakeGlobalKey(const std::string& keyName, std::function<void()> pressed,
                                         std::string* why = nullptr);

}  // namespace platform
