#pragma once

#include <string>
#include <vector>

#include "brisolutils/signal.h"
#include "engine/diversion/idiversion_manager.h"

namespace mdl::diversion {

// One row of the server's table of activity diversions: while the user's
// presence has the activity, calls go to the number.
class DiversionMapping {
 public:
  DiversionMapping() = default;
  DiversionMapping(std::wstring activityId, std::wstring phoneNumber)
      : activityId_(std::move(activityId)), phoneNumber_(std::move(phoneNumber)) {}
  virtual ~DiversionMapping() = default;
  DiversionMapping(const DiversionMapping&) = default;
  DiversionMapping& operator=(const DiversionMapping&) = default;

  const std::wstring& GetActivityId() const { return activityId_; }
  const std::wstring& GetPhoneNumber() const { return phoneNumber_; }
  void SetPhoneNumber(const std::wstring& number) { phoneNumber_ = number; }

  bool operator==(const DiversionMapping& other) const {
    return activityId_ == other.activityId_ && phoneNumber_ == other.phoneNumber_;
  }

 private:
  std::wstring activityId_;
  std::wstring phoneNumber_;
};

typedef std::vector<DiversionMapping> DiversionMappings;

// The user's table of activity diversions on the server, read and written
// as a whole. Each kind of request (read, write) reports Sent at once and
// Completed at its end; a new request of a kind drops one of that kind still
// under way. The table follows the server's answers only. GUI thread.
class IDiversionMappingManager {
 public:
  typedef Signal<void(RequestStatus, const OperationResult&)> StatusSignal;
  typedef Signal<void(const DiversionMappings&)> MappingsSignal;

  virtual ~IDiversionMappingManager() = default;

  // Of the last successful answer; empty before one.
  virtual const DiversionMappings& GetDiversionMappings() const = 0;
  virtual StatusSignal::Connection ConnectOnQueryDiversionMappingsRequestStatusChanged(
      const StatusSignal::Slot& slot) = 0;
  // GET "<server>/api/activitydiversionmapping/<domain>/<user>?t=<ticket>"
  virtual void QueryDiversionMappings(const std::wstring& server, const std::wstring& domain,
                                      const std::wstring& userId, const std::wstring& ticket) = 0;
  virtual RequestStatus GetQueryDiversionMappingsRequestStatus() const = 0;
  virtual StatusSignal::Connection ConnectOnSetDiversionMappingsRequestStatusChanged(
      const StatusSignal::Slot& slot) = 0;
  // POSTs the whole table to the same address; the server's answer is the
  // table it keeps.
  virtual void SetDiversionMappings(const std::wstring& server, const std::wstring& domain,
                                    const std::wstring& userId, const std::wstring& ticket,
                                    const DiversionMappings& mappings) = 0;
  virtual RequestStatus GetSetDiversionMappingsRequestStatus() const = 0;
  // Fires when an answer's table differs from the stored one (row by row, in
  // order), before that request's Completed.
  virtual MappingsSignal::Connection ConnectOnDiversionMappingsChanged(const MappingsSignal::Slot& slot) = 0;
};

}  // namespace mdl::diversion
