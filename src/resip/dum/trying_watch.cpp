#include "resip/dum/trying_watch.h"

#include <sofia-sip/msg.h>
#include <sofia-sip/su_alloc.h>

#include <mutex>
#include <unordered_set>

namespace resip {
namespace dum {

namespace {

// A watched 100 carries a small home of ours, freed with the message (its
// destructor says so). sofia frees a message on whichever thread drops its
// last reference, so the set of those not yet freed is locked.
std::mutex g_mutex;
std::unordered_set<void*> g_allocated;
std::size_t g_watched = 0;

void Freed(void* marker) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_allocated.erase(marker);
}

bool Allocated(void* marker) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_allocated.count(marker) != 0;
}

}  // namespace

TryingWatch::~TryingWatch() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const Watched& w : watched_) g_allocated.erase(w.marker);
}

void TryingWatch::watch(msg_s* trying) {
  if (!trying) return;
  for (const Watched& w : watched_) {
    if (w.msg == trying) return;
  }
  // The message's own home has sofia's destructor; a child home is freed
  // with it and takes one of ours.
  auto* marker = static_cast<su_home_t*>(su_home_clone(msg_home(trying), sizeof(su_home_t)));
  if (!marker) return;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_allocated.insert(marker);
  }
  if (su_home_destructor(marker, Freed) != 0) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_allocated.erase(marker);
    return;
  }
  watched_.push_back({trying, marker});
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_watched;
}

void TryingWatch::release(const msg_s* current) {
  std::vector<Watched> kept;
  for (const Watched& w : watched_) {
    if (w.msg == current) {
      kept.push_back(w);
    } else if (Allocated(w.marker)) {
      msg_destroy(w.msg);
    }
  }
  watched_ = std::move(kept);
}

std::size_t TryingWatch::allocated() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_allocated.size();
}

std::size_t TryingWatch::watched() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_watched;
}

}  // namespace dum
}  // namespace resip
