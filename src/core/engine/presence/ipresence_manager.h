#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>

namespace mdl::presence {

// One scheduled presence of a user, as the server's schedule holds it.
struct Presence {
  std::wstring name;
  std::wstring activityId;
  // UTC.
  boost::posix_time::ptime start;
  boost::posix_time::ptime end;
  boost::optional<std::wstring> busyType;
  boost::optional<bool> isPrivate;
};

struct PresenceDocument {
  std::vector<boost::shared_ptr<Presence>> presences;
};

// A request under way; releasing it drops its answer.
class IPresenceRequest {
 public:
  virtual ~IPresenceRequest() = default;
};

// The server's schedule of presences. GUI thread.
class IPresenceManager {
 public:
  // The HTTP status and the document read from the answer (may be null).
  typedef std::function<void(long, boost::shared_ptr<PresenceDocument>)> Done;
  enum EventKind : int { All = 1, Calendar = 2, PresenceOnly = 3 };

  virtual ~IPresenceManager() = default;
  // The presences of the user at `address` between the two times; `done`
  // runs once on the GUI thread unless the request is released first.
  virtual boost::shared_ptr<IPresenceRequest> GetPresences(const std::wstring& address,
                                                           const boost::posix_time::ptime& start,
                                                           const boost::posix_time::ptime& end, const Done& done,
                                                           int eventKind) = 0;
};

}  // namespace mdl::presence
