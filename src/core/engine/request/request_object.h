#pragma once

#include <cstddef>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl::request {

// One server operation in flight of a manager built on ManagerObject. The
// manager holds it in its pending list; it reports its result once, through
// the result signal of its class (connected with the class's own Connect,
// before Start), and as its last step removes itself from its manager's
// list, which destroys it. Nothing of it is touched after that.
class RequestObject {
 public:
  virtual ~RequestObject();
  // Begins the work; called once, after the caller's slot is connected.
  virtual void Start() = 0;
};

// The pending requests of a manager: their only owner. A manager lists it
// among its first bases, so that its requests go last when it is destroyed
// (after its other members), and a request still under way is cancelled
// with it: no completion reaches a destroyed request. GUI thread.
class ManagerObject {
 public:
  // Appended at the end of the list.
  void AddRequest(const boost::shared_ptr<RequestObject>& request);
  // Erases the first entry holding `request` (the later ones keep their
  // order), which destroys it unless someone else holds it; nothing for a
  // request the list does not hold.
  void RemoveRequest(const RequestObject* request);
  std::size_t GetPendingCount() const { return pending_.size(); }

 protected:
  ManagerObject();
  ~ManagerObject();

 private:
  std::vector<boost::shared_ptr<RequestObject>> pending_;
};

}  // namespace mdl::request
