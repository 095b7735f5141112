#pragma once
// Scheduled presences: periods a user plans on the server (an activity and
// a role, from a start to an end, perhaps repeating, perhaps mirrored from
// the user's calendar), and the XML they travel in. Date-times are UTC as
// the server writes them ("%Y-%m-%dT%H:%M:%SZ"); not-a-date-time stands for
// none.

#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

namespace mdl::presence {

// How a presence repeats.
struct Recurrence {
  enum Frequency : int { None = 0, Hourly = 1, Daily = 2, Weekly = 3, Monthly = 4, Yearly = 5 };
  // Bits of the days: Sunday 0 to Saturday 6.
  typedef unsigned Days;

  virtual ~Recurrence() = default;

  int frequency = None;
  boost::posix_time::ptime until;
  std::optional<int> count;  // written only
  std::optional<Days> byDay;
};

// One occurrence of a repeating presence as the server expands it.
struct PresenceInstance {
  std::wstring instanceId;
  boost::posix_time::ptime start;
  boost::posix_time::ptime end;
  std::optional<bool> deleted;
};

// One scheduled period. A copy shares the recurrence and the instances.
struct Presence {
  enum Source : int { Internal = 0, Calendar = 1 };

  virtual ~Presence() = default;

  // Its occurrences: a copy per instance, with the instance's times and id,
  // and this presence's times as the series'.
  std::vector<boost::shared_ptr<Presence>> GetInstances() const;

  std::wstring presenceId;
  std::wstring name;
  std::optional<std::wstring> instanceId;
  std::optional<int> priority;
  std::optional<bool> modifiable;
  std::optional<bool> deleted;
  int source = Internal;
  std::wstring activity;
  std::wstring role;
  std::optional<std::wstring> note;
  boost::posix_time::ptime start;
  boost::posix_time::ptime end;
  std::optional<std::wstring> tzid;
  boost::posix_time::ptime seriesStart;
  boost::posix_time::ptime seriesEnd;
  boost::shared_ptr<Recurrence> recurrence = boost::shared_ptr<Recurrence>(new Recurrence);
  std::optional<std::wstring> busyType;  // read only
  std::optional<bool> isPrivate;         // read only
  std::vector<boost::shared_ptr<PresenceInstance>> instances;
};

// What one request to the schedule carries.
struct PresenceDocument {
  enum CalendarSyncStatus : int { Successful = 0, Failed = 1, NotEnabled = 2, CachedEventsOnly = 3 };

  virtual ~PresenceDocument() = default;

  // Every presence, a repeating one replaced by its occurrences, in no
  // meaningful order.
  std::vector<boost::shared_ptr<Presence>> GetAllOccurrences() const;

  std::optional<int> calendarSyncStatus;
  boost::posix_time::ptime calendarSyncEndDate;
  boost::posix_time::ptime externalSyncEndDate;
  std::vector<boost::shared_ptr<Presence>> presences;
};

// The request body of a save: its presences, UTF-8.
std::string SerializePresenceDocument(const boost::shared_ptr<PresenceDocument>& document);

// Reads a server answer into `document`; the parser's message when the
// text is not well-formed (what was read before stays). Throws
// XMLSAX::InternalException when no parser can be set up.
std::optional<std::string> ReadPresenceDocument(const std::string& text, PresenceDocument& document);

}  // namespace mdl::presence
