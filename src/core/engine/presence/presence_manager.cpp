#include "engine/presence/presence_manager.h"

#include <algorithm>
#include <stdexcept>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/local_time_zone.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/date_time_text.h"
#include "engine/presence/document_text.h"
#include "engine/http/http_request.h"
#include "engine/remote_settings/iremote_settings.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl::presence {

namespace {

const wchar_t kXml[] = L"application/xml; charset=utf-8";

std::wstring TimeText(const boost::posix_time::ptime& t) {
  return t.is_special() ? ToIsoExtendedString(t) : ToIsoDateTimeString(t);
}

int MachineBias() {
  const LocalTimeZone zone = GetLocalTimeZone();
  return zone.bias + (zone.daylightNow ? zone.daylightChange.bias : 0);
}

}  // namespace

// One exchange with the schedule and the listeners of its result.
class PresenceManager::PresenceRequest : private boost::noncopyable {
 public:
  PresenceRequest(PresenceManager& owner, IUserAccount& account, const std::wstring& url)
      : document_(boost::make_shared<PresenceDocument>()),
        http_(account, url, [this, &owner](long status) { OnSuccess(owner, status); },
              [this, &owner](int, long status) { owner.Finish(this, status, document_); }) {
    http_.AddHeader(L"Accept: application/xml; charset=utf-8");
  }

  ResultSignal result;

  void Send(Verb verb, const std::string& body) {
    if (!body.empty()) http_.SetBody(body);
    switch (verb) {
      case Get: http_.Get(); break;
      case Delete: http_.Delete(); break;
      case Post: http_.PostWithContentType(kXml); break;
      case Put:
        http_.AddHeader(std::wstring(L"Content-Type: ") + kXml);
        http_.Put();
        break;
    }
  }

 private:
  void OnSuccess(PresenceManager& owner, long status) {
    const std::string body = http_.GetResponse();
    if (body.empty()) {
      owner.Finish(this, status, document_);
      return;
    }
    BLOG_TRACE(brisol::log_channel::presence) << L"Recieved scheduled presence document: " << brisol::Widen(body);
    try {
      if (const auto error = ReadPresenceDocument(body, *document_)) {
        BLOG_ERROR(brisol::log_channel::presence) << L"PresenceRequest::Parse(, Got SAXParseException: "
                                                  << brisol::Utf8ToWide(*error) << L"\nWhen parsing:\n"
                                                  << brisol::Widen(body);
        status = 500;
      }
    } catch (const XMLSAX::InternalException& e) {
      BLOG_ERROR(brisol::log_channel::presence)
          << L"PresenceRequest::Parse, Can't configure SAX parser: SAXException " << brisol::Widen(e.what());
      status = 500;
    }
    owner.Finish(this, status, document_);
  }

  const boost::shared_ptr<PresenceDocument> document_;
  MemHttpRequest http_;
};

// A save whose presence waits for its zone's offset.
struct PresenceManager::Conversion {
  std::wstring user;
  boost::shared_ptr<PresenceDocument> document;
  ResultSignal result;
  ResultSignal::Connection sent;
  ZoneAnswer zone;
  std::unique_ptr<IOneShotTimer> failure;
};

PresenceManager::PresenceManager(IUserAccount& account, ZoneOffset zoneOffset, LocalBias localBias)
    : account_(account),
      zoneOffset_(std::move(zoneOffset)),
      localBias_(localBias ? std::move(localBias) : LocalBias(&MachineBias)) {}

PresenceManager::~PresenceManager() {
  conversions_.clear();
  pending_.clear();
}

void PresenceManager::DoStart() {}

void PresenceManager::DoStop() {
  conversions_.clear();
  pending_.clear();
}

std::wstring PresenceManager::Url(const std::wstring& user, const std::wstring* id,
                                  const std::vector<std::pair<std::wstring, std::wstring>>& query) const {
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  std::wstring path = remote ? remote->GetPresenceApiUrl() : std::wstring();
  path += L"/" + text::Segment(remote ? remote->GetDomain(L"") : std::wstring()) + L"/" + text::Segment(user, true) +
          L"/presence";
  if (id) path += L"/" + text::Segment(*id, true);
  url_builder url(path);
  IUserTicketManager* tickets = account_.GetUserTicketManager();
  url.add_parameter(L"t", brisol::UrlEscape(tickets ? tickets->GetTicket(TicketContact) : std::wstring(), true));
  // The further parameters are the program's own texts (times, names).
  for (const auto& [key, value] : query) url.add_parameter(key, value);
  return url.str();
}

PresenceManager::ResultSignal::Connection PresenceManager::Send(const std::wstring& url, Verb verb,
                                                               const std::string& body,
                                                               const ResultSignal::Slot& slot) {
  pending_.push_back(std::make_unique<PresenceRequest>(*this, account_, url));
  PresenceRequest& request = *pending_.back();
  const ResultSignal::Connection connection = request.result.Connect(slot);
  request.Send(verb, body);
  return connection;
}

void PresenceManager::Finish(PresenceRequest* request, long status, const boost::shared_ptr<PresenceDocument>& document) {
  const auto found = std::find_if(pending_.begin(), pending_.end(), [request](const auto& r) { return r.get() == request; });
  if (found == pending_.end()) return;
  // Out of the list first: the slot may start another operation.
  const std::unique_ptr<PresenceRequest> done = std::move(*found);
  pending_.erase(found);
  done->result(status, document);
}

PresenceManager::ResultSignal::Connection PresenceManager::GetPresences(const std::wstring& user,
                                                                       const boost::posix_time::ptime& start,
                                                                       const boost::posix_time::ptime& end,
                                                                       const ResultSignal::Slot& slot, int eventKind) {
  std::vector<std::pair<std::wstring, std::wstring>> query = {
      {L"startDate", TimeText(start)}, {L"endDate", TimeText(end)}, {L"expandRecurrence", L"true"}};
  static const wchar_t* const kKinds[] = {nullptr, L"ALL", L"CALENDAR", L"PRESENCE"};
  if (eventKind >= All && eventKind <= PresenceOnly) query.emplace_back(L"eventType", kKinds[eventKind]);
  return Send(Url(user, nullptr, query), Get, std::string(), slot);
}

PresenceManager::ResultSignal::Connection PresenceManager::GetPresencesOfMonth(const std::wstring& user, int year,
                                                                              int month, const ResultSignal::Slot& slot) {
  if (year < 1400 || year > 10000 || month < 1 || month > 12) throw std::out_of_range("no such month");
  using namespace boost::gregorian;
  const date first(static_cast<unsigned short>(year), static_cast<unsigned short>(month), 1);
  const boost::posix_time::ptime start(first);
  const boost::posix_time::ptime end(first.end_of_month(), boost::posix_time::time_duration(23, 59, 59));
  return GetPresences(user, start, end, slot, 0);
}

PresenceManager::ResultSignal::Connection PresenceManager::DeletePresence(const std::wstring& user,
                                                                         const boost::shared_ptr<Presence>& presence,
                                                                         const ResultSignal::Slot& slot) {
  std::vector<std::pair<std::wstring, std::wstring>> query;
  if (presence->source == Presence::Calendar) query.emplace_back(L"startDate", TimeText(presence->start));
  return Send(Url(user, &presence->presenceId, query), Delete, std::string(), slot);
}

PresenceManager::ResultSignal::Connection PresenceManager::SendPresenceDocument(
    const std::wstring& user, const boost::shared_ptr<PresenceDocument>& document, const ResultSignal::Slot& slot) {
  if (!document || document->presences.empty()) throw std::out_of_range("a presence document without presences");
  const std::wstring& id = document->presences.front()->presenceId;
  const std::string body = SerializePresenceDocument(document);
  if (id.empty()) return Send(Url(user, nullptr, {}), Post, body, slot);
  return Send(Url(user, &id, {}), Put, body, slot);
}

PresenceManager::ResultSignal::Connection PresenceManager::SavePresence(
    const std::wstring& user, const boost::shared_ptr<PresenceDocument>& document, const ResultSignal::Slot& slot) {
  if (!document || document->presences.empty()) throw std::out_of_range("a presence document without presences");
  const boost::shared_ptr<Presence> first = document->presences.front();
  if (!first->tzid) return SendPresenceDocument(user, document, slot);

  auto conversion = std::make_shared<Conversion>();
  conversion->user = user;
  conversion->document = document;
  const ResultSignal::Connection connection = conversion->result.Connect(slot);
  conversions_.push_back(conversion);
  const std::weak_ptr<Conversion> weak = conversion;
  const auto finish = [this, weak](long status, const boost::shared_ptr<PresenceDocument>& answer) {
    const std::shared_ptr<Conversion> done = weak.lock();
    if (!done) return;
    conversions_.remove(done);
    done->result(status, answer);
  };
  const auto noService = [&] {
    BLOG_ERROR(brisol::log_channel::presence) << L"PresenceManager::SavePresence, no time-zone service for "
                                              << *first->tzid;
    conversion->failure = GlibTimerSource().StartOneShot(0, [finish] {
      finish(0, boost::make_shared<PresenceDocument>());
    });
  };
  if (!zoneOffset_) {
    noService();
    return connection;
  }
  conversion->zone = zoneOffset_(*first->tzid, first->start, [this, weak, finish](long status, long offsetMs) {
    const std::shared_ptr<Conversion> pending = weak.lock();
    if (!pending) return;
    if (status != 200) {
      // The save cannot be made in the zone's time: its caller hears why.
      finish(status, boost::make_shared<PresenceDocument>());
      return;
    }
    // The times came as the zone's wall clock read as the machine's and made
    // UTC by the machine's offset: the zone's offset takes the place of the
    // machine's, so that the server gets the moment the user meant.
    const boost::posix_time::milliseconds shift(-(offsetMs + 60000L * localBias_()));
    Presence& presence = *pending->document->presences.front();
    if (!presence.start.is_special()) presence.start += shift;
    if (!presence.end.is_special()) presence.end += shift;
    if (presence.recurrence && !presence.recurrence->until.is_special()) presence.recurrence->until += shift;
    pending->sent = SendPresenceDocument(pending->user, pending->document, finish);
  });
  if (!conversion->zone) noService();
  return connection;
}

}  // namespace mdl::presence
