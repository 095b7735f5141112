#pragma once

#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "brisolutils/signal.h"
#include "engine/timezone/itime_zone.h"

namespace mdl {
namespace timezone {

// The time zones the telephony server offers the signed-in user, and the
// offset of any of them at a given moment. GUI thread.
class ITimeZoneManager {
 public:
  typedef Signal<void()> UpdatedSignal;
  // The status of the answer (200, or 500 for one that did not read, or the
  // server's) and the zone's offset east of UTC then, in milliseconds as the
  // server gives it (0 when it gave none).
  typedef Signal<void(long, long)> OffsetSignal;

  virtual ~ITimeZoneManager() = default;

  // A list of zones has come since the service started.
  virtual bool IsTimeZonesLoaded() const = 0;
  // Fires after every answer to a fetch of the list.
  virtual UpdatedSignal::Connection ConnectTimeZonesUpdated(const UpdatedSignal::Slot& slot) = 0;
  // Every zone, ordered by zone id; empty before the first list.
  virtual std::vector<TimeZonePtr> GetTimeZones() const = 0;
  // Asks the server for the zone's offset at that moment (UTC). The slot
  // runs once, later, while the returned connection is held; dropping it
  // drops the interest, not the request.
  virtual OffsetSignal::Connection GetOffsetWhen(const boost::posix_time::ptime& when, const std::wstring& tzid,
                                                 const OffsetSignal::Slot& slot) = 0;
};

}  // namespace timezone
}  // namespace mdl
