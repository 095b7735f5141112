#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "brisolutils/signal.h"

namespace mdl::presence {

// The availability that goes with an activity.
typedef int Availability;
inline constexpr Availability kAvailabilityNotGiven = 0;
inline constexpr Availability kAvailable = 1;
inline constexpr Availability kNotAvailable = 2;

// An id and its display name (an activity's or a role's), in that order.
typedef std::pair<std::wstring, std::wstring> IdName;

// The user's own presence: what the server says it is (the user's own
// presentity), the operations that change it on the server, and this
// device's publication. GUI thread.
class IPersonalPresenceManager {
 public:
  typedef Signal<void(const std::wstring&)> TextSignal;
  typedef Signal<void()> NoticeSignal;
  typedef Signal<void(long)> CodeSignal;
  typedef std::vector<IdName> Roles;
  typedef std::vector<IdName> Activities;

  // The current activity and its end, as the server gives them
  // ("%Y-%m-%dT%H:%M:%SZ"; none: no end).
  struct Activity {
    std::wstring id;
    std::optional<std::wstring> expiration;
  };

  virtual ~IPersonalPresenceManager() = default;

  // The changes the user asks for; each is one request to the server, and
  // its outcome comes through the presence-set-done signal. The new state
  // itself comes from the server's next notification of the user's own
  // presence. `end` is not-a-date-time for no end.
  virtual void SetActivity(const std::wstring& activityId, Availability availability, bool untilNextWorkingDay,
                           const boost::posix_time::ptime& end, bool forcePremappedDiversion) = 0;
  // `expiration` is empty (no end), "untilnextworkingday" or a UTC time
  // text "%Y-%m-%dT%H:%M:%SZ".
  virtual void SetActivityWithExpiration(const std::wstring& activityId, const std::wstring& expiration) = 0;
  virtual void SetActivityUntilNextWorkingDay(const std::wstring& activityId, bool untilNextWorkingDay) = 0;
  virtual void SetRole(const std::wstring& roleId) = 0;
  virtual void SetNote(const std::wstring& note) = 0;
  virtual void SetPresence(const std::wstring& activityId, const std::wstring& expiration, const std::wstring& roleId,
                           const std::wstring& note) = 0;

  virtual Activity GetActivity() const = 0;
  virtual Availability GetAvailability() const = 0;
  virtual std::wstring GetRole() const = 0;
  virtual std::wstring GetNote() const = 0;
  // The reference of the user's vCard.
  virtual std::wstring GetVcard() const = 0;
  // The activity's end has passed.
  virtual bool IsActivityExpired() const = 0;
  virtual const std::wstring& GetActivityExpiration() const = 0;
  // The server's configuration's, in its order.
  virtual Roles GetRoles() const = 0;
  virtual Activities GetActivities() const = 0;

  // The mirrored presence changed (a notification, or an end that passed).
  virtual NoticeSignal::Connection ConnectOnPresenceChanged(const NoticeSignal::Slot& slot) = 0;
  // The mirrored role changed; with the new one.
  virtual TextSignal::Connection ConnectOnRoleChanged(const TextSignal::Slot& slot) = 0;
  virtual TextSignal::Connection ConnectOnVcardChanged(const TextSignal::Slot& slot) = 0;
  // This device's publication ended (the status code, 0 for a removal by the
  // server); it publishes again by itself.
  virtual CodeSignal::Connection ConnectOnPublicationTerminated(const CodeSignal::Slot& slot) = 0;
  // The subscription to the user's own presence ended with this code.
  virtual CodeSignal::Connection ConnectOnPresentityTerminated(const CodeSignal::Slot& slot) = 0;
  // A change request's outcome: 0 when the server took it, else its HTTP
  // status, or the transfer's code when no answer came.
  virtual CodeSignal::Connection ConnectOnPresenceSetDone(const CodeSignal::Slot& slot) = 0;
};

}  // namespace mdl::presence
