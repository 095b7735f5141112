/*
 * Ties each object to a unique id from construction to destruction, so that a lookup by id returns
 * null once the object is gone.
 */
#include "resip/dum/handle.h"

namespace resip {

Handled::Handled(HandleManager& manager) : mHam(manager), mId(manager.add(this)) {}

Handled::~Handled() { mHam.remove(mId); }

Handled::Id HandleManager::add(Handled* handled) {
  const Handled::Id id = next_++;
  handled_.emplace(id, handled);
  return id;
}

void HandleManager::remove(Handled::Id id) { handled_.erase(id); }

Handled* HandleManager::find(Handled::Id id) const {
  const auto it = handled_.find(id);
  return it == handled_.end() ? nullptr : it->second;
}

}  // namespace resip
