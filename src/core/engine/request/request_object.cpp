#include "engine/request/request_object.h"

#include <algorithm>

namespace mdl::request {

RequestObject::~RequestObject() = default;

ManagerObject::ManagerObject() = default;

ManagerObject::~ManagerObject() = default;

void ManagerObject::AddRequest(const boost::shared_ptr<RequestObject>& request) { pending_.push_back(request); }

void ManagerObject::RemoveRequest(const RequestObject* request) {
  const auto found = std::find_if(pending_.begin(), pending_.end(),
                                  [request](const boost::shared_ptr<RequestObject>& held) { return held.get() == request; });
  if (found == pending_.end()) return;
  // Out of the list before it goes: its destructor may touch the manager.
  const boost::shared_ptr<RequestObject> leaving = std::move(*found);
  pending_.erase(found);
}

}  // namespace mdl::request
