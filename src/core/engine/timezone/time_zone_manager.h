#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/timer_source.h"
#include "engine/service_manager.h"
#include "engine/timezone/itime_zone_manager.h"

namespace mdl {

class IUserAccount;

namespace orvelapi {
class IApiRequestQueue;
}

namespace timezone {

class RequestObject;
struct TimeZoneDocument;

// The per-user service of the server's time zones: fetches the list, named
// in the user's language, from the contacts information API
// ("<server>/api/contacts/v1/info/timezones", or the configuration's
// "TimeZoneApiUrl") when it starts and whenever the user's tickets are
// fetched again, and asks it for a zone's offset at a moment. A fetch that
// fails keeps the list there was. Runs from its start to its stop; a stop
// abandons the requests in flight (their slots never run) and keeps the
// list. GUI thread.
class TimeZoneManager : public ITimeZoneManager, public Network::ServiceManager {
 public:
  // `timers`: the REST queue's waits.
  explicit TimeZoneManager(IUserAccount& account, ITimerSource& timers = GlibTimerSource());
  ~TimeZoneManager() override;

  bool IsTimeZonesLoaded() const override { return loaded_; }
  UpdatedSignal::Connection ConnectTimeZonesUpdated(const UpdatedSignal::Slot& slot) override {
    return updated_.Connect(slot);
  }
  std::vector<TimeZonePtr> GetTimeZones() const override;
  OffsetSignal::Connection GetOffsetWhen(const boost::posix_time::ptime& when, const std::wstring& tzid,
                                         const OffsetSignal::Slot& slot) override;

  void OnGetTimeZonesDone(long status, const boost::shared_ptr<TimeZoneDocument>& document);

 protected:
  void DoStart() override;
  void DoStop() override;
  void DoForceStop() override { DoStop(); }

 private:
  std::wstring ServiceUrl() const;
  void FetchTimeZones();
  void Forget(RequestObject* request);

  IUserAccount& account_;
  ITimerSource& timers_;
  boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  std::vector<std::unique_ptr<RequestObject>> pending_;
  UpdatedSignal updated_;
  boost::shared_ptr<boost::signals2::scoped_connection> fetchConnection_;
  boost::shared_ptr<boost::signals2::scoped_connection> ticketConnection_;
  std::map<std::wstring, TimeZonePtr> zones_;
  bool running_ = false;
  bool loaded_ = false;
};

}  // namespace timezone
}  // namespace mdl
