#pragma once

#include <algorithm>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl::request {

// One REST operation of a manager in flight: built, started once, and
// removed from its manager's list (which destroys it) right after it has
// reported, exactly once. GUI thread.
class RequestObject {
 public:
  virtual ~RequestObject() = default;
  virtual void Start() = 0;
};

// A manager's pending requests: the only owner of each until it removes
// itself. GUI thread.
class ManagerObject {
 public:
  void AddRequest(const boost::shared_ptr<RequestObject>& request) { pending_.push_back(request); }
  // Destroys the request (inside this call); one not in the list changes
  // nothing.
  void RemoveRequest(RequestObject* request) {
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [request](const boost::shared_ptr<RequestObject>& r) { return r.get() == request; });
    if (found == pending_.end()) return;
    const boost::shared_ptr<RequestObject> done = *found;
    pending_.erase(found);
  }
  std::size_t PendingRequests() const { return pending_.size(); }

 protected:
  // Drops every request; none reports afterwards.
  void ClearRequests() { pending_.clear(); }

 private:
  std::vector<boost::shared_ptr<RequestObject>> pending_;
};

}  // namespace mdl::request
