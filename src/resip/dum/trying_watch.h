#pragma once

#include <cstddef>
#include <vector>

struct msg_s;

namespace resip {
namespace dum {

// sofia 1.12's user agent keeps one reference too many to every 100
// (Trying) it reports for an INVITE of a session: its call-state report
// takes one and, for a 100, returns without dropping it. Each such message
// (some 3 KiB) was never freed, three a call (the INVITE, a hold, a resume).
//
// A dialog set watches the 100s it was told of. Once a later response to an
// INVITE of the set has reached the program, sofia's transaction holds that
// response instead and the 100's own event is gone, so a 100 still
// allocated then is held by the stray reference alone, which is dropped. A
// 100 already freed (a sofia without the fault) is left alone: no reference
// is ever dropped that sofia still counts on.
class TryingWatch {
 public:
  TryingWatch() = default;
  // What is still watched is forgotten, never dropped: its transaction may
  // still hold it.
  ~TryingWatch();
  TryingWatch(const TryingWatch&) = delete;
  TryingWatch& operator=(const TryingWatch&) = delete;

  // The 100 just reported, once the program has handled it.
  void watch(msg_s* trying);
  // A later response to an INVITE of the set arrived; `current` is its
  // message, which is never dropped.
  void release(const msg_s* current);

  // Of every set: the watched 100s still allocated, and all ever watched.
  static std::size_t allocated();
  static std::size_t watched();

 private:
  struct Watched {
    msg_s* msg;
    void* marker;  // freed with the message
  };
  std::vector<Watched> watched_;
};

}  // namespace dum
}  // namespace resip
