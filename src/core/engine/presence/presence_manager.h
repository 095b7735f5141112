#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/presence/ipresence_manager.h"
#include "engine/service_manager.h"

namespace mdl {

class IUserAccount;

namespace presence {

// The account's client of the server's presence schedule: each operation is
// one HTTP request to "<presence-uri>/<domain>/<user>/presence…" with the
// user's CONTACT ticket, whose answer is read as a presence document. A
// stop drops the requests under way; their callers hear nothing more. GUI
// thread.
class PresenceManager : public IPresenceManager, public Network::ServiceManager {
 public:
  // Held while a zone's offset is awaited: `done` runs only while it is.
  typedef boost::shared_ptr<boost::signals2::scoped_connection> ZoneAnswer;
  // The offset in milliseconds of a time zone from UTC at a moment, as the
  // time-zone service tells it: (zone id, when, done(status, offset)). An
  // empty answer: there is no service to ask.
  typedef std::function<ZoneAnswer(const std::wstring&, const boost::posix_time::ptime&,
                                   const std::function<void(long, long)>&)>
      ZoneOffset;
  // The machine's own bias in minutes (UTC = local time + bias).
  typedef std::function<int()> LocalBias;

  // Without a zone service, a presence in a time zone cannot be saved: its
  // caller hears 0.
  PresenceManager(IUserAccount& account, ZoneOffset zoneOffset = ZoneOffset(), LocalBias localBias = LocalBias());
  ~PresenceManager() override;

  ResultSignal::Connection SavePresence(const std::wstring& user, const boost::shared_ptr<PresenceDocument>& document,
                                        const ResultSignal::Slot& slot) override;
  ResultSignal::Connection GetPresences(const std::wstring& user, const boost::posix_time::ptime& start,
                                        const boost::posix_time::ptime& end, const ResultSignal::Slot& slot,
                                        int eventKind) override;
  ResultSignal::Connection GetPresencesOfMonth(const std::wstring& user, int year, int month,
                                               const ResultSignal::Slot& slot) override;
  ResultSignal::Connection DeletePresence(const std::wstring& user, const boost::shared_ptr<Presence>& presence,
                                          const ResultSignal::Slot& slot) override;

  std::size_t PendingRequests() const { return pending_.size(); }

 protected:
  void DoStart() override;
  void DoStop() override;

 private:
  class PresenceRequest;
  struct Conversion;
  enum Verb { Get, Post, Put, Delete };

  // "<presence-uri>/<domain>/<user>/presence[/<id>]?t=<ticket>" with the
  // further query parameters.
  std::wstring Url(const std::wstring& user, const std::wstring* id,
                   const std::vector<std::pair<std::wstring, std::wstring>>& query) const;
  ResultSignal::Connection Send(const std::wstring& url, Verb verb, const std::string& body,
                                const ResultSignal::Slot& slot);
  ResultSignal::Connection SendPresenceDocument(const std::wstring& user,
                                                const boost::shared_ptr<PresenceDocument>& document,
                                                const ResultSignal::Slot& slot);
  void Finish(PresenceRequest* request, long status, const boost::shared_ptr<PresenceDocument>& document);

  IUserAccount& account_;
  const ZoneOffset zoneOffset_;
  const LocalBias localBias_;
  std::list<std::unique_ptr<PresenceRequest>> pending_;
  // Saves waiting for their zone's offset; each ends with its caller's result.
  std::list<std::shared_ptr<Conversion>> conversions_;
};

}  // namespace presence
}  // namespace mdl
