#include "engine/presence/presence_document.h"

#include <charconv>
#include <functional>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/date_time_text.h"
#include "engine/presence/document_text.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"

namespace mdl::presence {

namespace {

const wchar_t* const kFrequencies[] = {L"", L"HOURLY", L"DAILY", L"WEEKLY", L"MONTHLY", L"YEARLY"};
const wchar_t* const kDays[] = {L"SU", L"MO", L"TU", L"WE", L"TH", L"FR", L"SA"};
const wchar_t* const kSyncStatuses[] = {L"calendar-sync-successful", L"calendar-sync-failed",
                                        L"calendar-sync-not-enabled", L"calendar-sync-cached-events-only"};



std::string Time(const boost::posix_time::ptime& t) { return brisol::WideToUtf8(ToIsoDateTimeString(t)); }

std::string PresenceXml(const Presence& p) {
  std::string xml = "<presence>" + text::Element("name", text::Escaped(p.name));
  if (p.priority) xml += text::Element("priority", *p.priority != 0 ? "true" : "false");
  if (p.deleted) xml += text::Element("deleted", *p.deleted ? "true" : "false");
  if (p.source == Presence::Internal) xml += text::Element("source", "INTERNAL");
  if (p.source == Presence::Calendar) xml += text::Element("source", "CALENDAR");
  if (p.modifiable) xml += text::Element("modifiable", *p.modifiable ? "true" : "false");
  if (!p.activity.empty()) xml += text::Element("activity", text::Escaped(p.activity));
  if (!p.role.empty()) xml += text::Element("role", text::Escaped(p.role));
  if (!p.start.is_not_a_date_time()) xml += text::Element("dt-start", Time(p.start));
  if (!p.end.is_not_a_date_time()) xml += text::Element("dt-end", Time(p.end));
  if (p.note) xml += text::Element("note", text::Escaped(*p.note));
  if (p.tzid) xml += text::Element("tzid", text::Escaped(*p.tzid));
  const Recurrence* r = p.recurrence.get();
  if (r && r->frequency > Recurrence::None && r->frequency <= Recurrence::Yearly) {
    std::string recur = text::Element("freq", brisol::WideToUtf8(kFrequencies[r->frequency]));
    if (!r->until.is_not_a_date_time()) {
      recur += text::Element("until", Time(r->until));
    } else if (r->count) {
      recur += text::Element("count", std::to_string(*r->count));
    }
    if (r->frequency == Recurrence::Weekly && r->byDay) {
      std::string days;
      for (int day = 0; day < 7; ++day) {
        if (!(*r->byDay & (1u << day))) continue;
        if (!days.empty()) days += ",";
        days += brisol::WideToUtf8(kDays[day]);
      }
      recur += text::Element("byday", days);
    }
    xml += text::Element("recur", recur);
  }
  return xml + "</presence>";
}

// --- the reader -------------------------------------------------------------------

// A date-time that reads; others leave the field.
std::unique_ptr<SaxToken> TakeTime(boost::posix_time::ptime& field) {
  return text::Take([&field](const std::wstring& t) { ParseIsoDateTime(t, field); });
}

std::unique_ptr<SaxToken> TakeFlag(std::optional<bool>& field) {
  return text::Take([&field](const std::wstring& t) { field = t == L"true"; });
}

class RecurToken final : public SaxToken {
 public:
  explicit RecurToken(Recurrence& recurrence) : r_(recurrence) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"freq") {
      return text::Take([this](const std::wstring& t) {
        r_.frequency = Recurrence::None;
        for (int f = Recurrence::Hourly; f <= Recurrence::Yearly; ++f) {
          if (t == kFrequencies[f]) r_.frequency = f;
        }
      });
    }
    if (child.localName == L"until") return TakeTime(r_.until);
    if (child.localName == L"byday") {
      return text::Take([this](const std::wstring& t) {
        Recurrence::Days days = r_.byDay.value_or(0);
        std::size_t from = 0;
        while (from <= t.size()) {
          const std::size_t comma = std::min(t.find(L',', from), t.size());
          const std::wstring piece = t.substr(from, comma - from);
          for (int day = 0; day < 7; ++day) {
            if (piece == kDays[day]) days |= 1u << day;
          }
          from = comma + 1;
        }
        r_.byDay = days;
      });
    }
    return nullptr;
  }

 private:
  Recurrence& r_;
};

class InstanceToken final : public SaxToken {
 public:
  InstanceToken(Presence& presence, const XMLSAX::Element& element)
      : presence_(presence), instance_(boost::make_shared<PresenceInstance>()) {
    instance_->instanceId = element.attributes.Value(L"instanceId");
  }
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"dt-start") return TakeTime(instance_->start);
    if (child.localName == L"dt-end") return TakeTime(instance_->end);
    if (child.localName == L"deleted") return TakeFlag(instance_->deleted);
    return nullptr;
  }
  void OnEnd() override { presence_.instances.push_back(instance_); }

 private:
  Presence& presence_;
  const boost::shared_ptr<PresenceInstance> instance_;
};

class InstancesToken final : public SaxToken {
 public:
  explicit InstancesToken(Presence& presence) : presence_(presence) {
    // A rule read before the instances does not count.
    presence_.recurrence.reset(new Recurrence);
  }
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName != L"instance") return nullptr;
    return std::make_unique<InstanceToken>(presence_, child);
  }

 private:
  Presence& presence_;
};

class PresenceToken final : public SaxToken {
 public:
  PresenceToken(PresenceDocument& document, const XMLSAX::Element& element)
      : document_(document), presence_(boost::make_shared<Presence>()) {
    presence_->presenceId = element.attributes.Value(L"presenceId");
  }

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    Presence& p = *presence_;
    const std::wstring& name = child.localName;
    if (name == L"activity") return text::Take([&p](const std::wstring& t) { p.activity = t; });
    if (name == L"role") return text::Take([&p](const std::wstring& t) { p.role = t; });
    if (name == L"name") return text::Take([&p](const std::wstring& t) { p.name = t; });
    if (name == L"presenceId") return text::Take([&p](const std::wstring& t) { p.presenceId = t; });
    if (name == L"note") return text::Take([&p](const std::wstring& t) { p.note = t; });
    if (name == L"tzid") return text::Take([&p](const std::wstring& t) { p.tzid = t; });
    if (name == L"busyType") return text::Take([&p](const std::wstring& t) { p.busyType = t; });
    if (name == L"dt-start") return TakeTime(p.start);
    if (name == L"dt-end") return TakeTime(p.end);
    if (name == L"priority") {
      return text::Take([&p](const std::wstring& t) {
        const std::string text = brisol::WideToUtf8(t);
        const char* begin = text.data();
        const char* end = begin + text.size();
        if (begin != end && *begin == '+') ++begin;
        int value = 0;
        const auto [rest, error] = std::from_chars(begin, end, value);
        if (error == std::errc() && rest == end && begin != end) p.priority = value;
      });
    }
    if (name == L"modifiable") return TakeFlag(p.modifiable);
    if (name == L"deleted") return TakeFlag(p.deleted);
    if (name == L"private") return TakeFlag(p.isPrivate);
    if (name == L"source") {
      return text::Take([&p](const std::wstring& t) {
        if (t == L"INTERNAL") p.source = Presence::Internal;
        if (t == L"CALENDAR") p.source = Presence::Calendar;
      });
    }
    if (name == L"instances") return std::make_unique<InstancesToken>(p);
    if (name == L"recur") return std::make_unique<RecurToken>(*p.recurrence);
    return nullptr;
  }
  void OnEnd() override { document_.presences.push_back(presence_); }

 private:
  PresenceDocument& document_;
  const boost::shared_ptr<Presence> presence_;
};

class PresencesToken final : public SaxToken {
 public:
  explicit PresencesToken(PresenceDocument& document) : document_(document) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName != L"presence") return nullptr;
    return std::make_unique<PresenceToken>(document_, child);
  }

 private:
  PresenceDocument& document_;
};

class XmlPresenceDocument final : public SaxToken {
 public:
  explicit XmlPresenceDocument(PresenceDocument& document) : document_(document) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"presence") return std::make_unique<PresenceToken>(document_, child);
    if (child.localName != L"presences") return nullptr;
    const XMLSAX::Attributes& a = child.attributes;
    ParseIsoDateTime(a.Value(L"external-sync-enddate"), document_.externalSyncEndDate);
    ParseIsoDateTime(a.Value(L"calendar-sync-end-date"), document_.calendarSyncEndDate);
    const std::wstring status = a.Value(L"calendar-sync-status");
    for (int s = 0; s < 4; ++s) {
      if (status == kSyncStatuses[s]) document_.calendarSyncStatus = s;
    }
    return std::make_unique<PresencesToken>(document_);
  }

 private:
  PresenceDocument& document_;
};

}  // namespace

std::vector<boost::shared_ptr<Presence>> Presence::GetInstances() const {
  std::vector<boost::shared_ptr<Presence>> occurrences;
  for (const auto& instance : instances) {
    auto occurrence = boost::make_shared<Presence>(*this);
    occurrence->instances.clear();
    occurrence->instanceId = instance->instanceId;
    occurrence->seriesStart = start;
    occurrence->seriesEnd = end;
    occurrence->start = instance->start;
    occurrence->end = instance->end;
    occurrence->deleted = instance->deleted;
    occurrences.push_back(occurrence);
  }
  return occurrences;
}

std::vector<boost::shared_ptr<Presence>> PresenceDocument::GetAllOccurrences() const {
  std::vector<boost::shared_ptr<Presence>> all;
  for (const auto& presence : presences) {
    if (presence->recurrence && presence->recurrence->frequency != Recurrence::None) {
      for (auto& occurrence : presence->GetInstances()) all.push_back(occurrence);
    } else {
      all.push_back(presence);
    }
  }
  return all;
}

std::string SerializePresenceDocument(const boost::shared_ptr<PresenceDocument>& document) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
  if (document) {
    for (const auto& presence : document->presences) xml += PresenceXml(*presence);
  }
  return xml;
}

std::optional<std::string> ReadPresenceDocument(const std::string& text, PresenceDocument& document) {
  SaxTokenHandler handler(std::make_unique<XmlPresenceDocument>(document));
  return XMLSAX::Parse(text, handler);
}

}  // namespace mdl::presence
