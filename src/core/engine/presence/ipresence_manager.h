#pragma once

#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/presence/presence_document.h"

namespace mdl::presence {

// The server's schedule of presences. Each operation connects its slot and
// returns the connection at once; the slot is called once, later, on the
// GUI thread, with the HTTP status (0 without an answer, 500 for an answer
// that does not read) and the document the answer held. Dropping the
// connection drops the slot. GUI thread.
class IPresenceManager {
 public:
  typedef Signal<void(long, boost::shared_ptr<PresenceDocument>)> ResultSignal;
  enum EventKind : int { All = 1, Calendar = 2, PresenceOnly = 3 };

  virtual ~IPresenceManager() = default;
  // Creates the document's first presence (no presence id) or changes it.
  // A presence in a time zone is moved into that zone's wall-clock time
  // first. Throws std::out_of_range for a document without presences.
  virtual ResultSignal::Connection SavePresence(const std::wstring& user,
                                                const boost::shared_ptr<PresenceDocument>& document,
                                                const ResultSignal::Slot& slot) = 0;
  // The presences of `user` ("user-id@domain") between the two times; an
  // `eventKind` of EventKind asks for those kinds only.
  virtual ResultSignal::Connection GetPresences(const std::wstring& user, const boost::posix_time::ptime& start,
                                                const boost::posix_time::ptime& end, const ResultSignal::Slot& slot,
                                                int eventKind) = 0;
  // The whole month; throws std::out_of_range for a year outside 1400 to
  // 10000 or a month outside 1 to 12.
  virtual ResultSignal::Connection GetPresencesOfMonth(const std::wstring& user, int year, int month,
                                                       const ResultSignal::Slot& slot) = 0;
  virtual ResultSignal::Connection DeletePresence(const std::wstring& user, const boost::shared_ptr<Presence>& presence,
                                                  const ResultSignal::Slot& slot) = 0;
};

}  // namespace mdl::presence
