// What a presence list costs on the GUI thread. A list server sends the
// full state of a list in one NOTIFY (a multipart/related body of the
// list's RLMI document and one presence document per member, here in the
// shape kamailio writes them) and then partial ones with the members that
// changed. The List rows read such a NOTIFY from its bytes as the SIP layer
// hands it over and apply it to the list (every presentity made or
// updated, the owner told). Beside them, over the same XML documents with
// handlers that only count: libxml2's SAX parser (the Libxml2 rows) and the
// parser the program reads with, Xerces-C++, alone (the Xerces rows). The
// memory row is what the list keeps per presentity once the NOTIFY is gone.
//
// The Kamailio rows go through a real kamailio (its presence, presence_xml
// and rls modules): a list of 2000 from its SUBSCRIBE to its members'
// states applied, and a PUBLISH of a change to the watcher's presentity
// showing it (the median over the repetitions).
#include <malloc.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/logging.h"
#include "brisolutils/notification_centre.h"
#include "engine/publication/ipublication_usage.h"
#include "engine/subscription/presence_list_subscription.h"
#include "engine/subscription/presentity.h"
#include "engine/subscription/presentity_subscription.h"
#include "engine/subscription/subscription_uac.h"
#include "fake_subscription.h"
#include "kamailio_peer.h"
#include "list_notify.h"
#include "presence_rig.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/sip_message.h"
#include "resip/stack/sip_stack.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;

constexpr char kList[] = "sip:alice-list@127.0.0.1";

std::string Member(int n) { return "sip:u" + std::to_string(n) + "@127.0.0.1"; }

// Members from..from+count-1.
std::vector<std::string> Range(int from, int count) {
  std::vector<std::string> members;
  for (int n = from; n < from + count; ++n) members.push_back(Member(n));
  return members;
}

// The NOTIFY carrying a list body, as kamailio sends it.
std::string Notify(const subscriptiontest::ListBody& list, int version) {
  return "NOTIFY sip:alice@127.0.0.1:5060;transport=tcp SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5060;branch=z9hG4bKcydzigwkX\r\n"
         "To: <sip:alice@127.0.0.1>;tag=KHQZU7gX3FZ5N\r\n"
         "From: <sip:alice-list@127.0.0.1>;tag=ba3657ccc966ae2a8dbb96d9c3bd4dca-4b6128a3\r\n"
         "CSeq: " + std::to_string(version) + " NOTIFY\r\n"
         "Call-ID: 0f4dda57f5dcc338\r\n"
         "Max-Forwards: 70\r\n"
         "Content-Length: " + std::to_string(list.body.size()) + "\r\n"
         "User-Agent: kamailio (5.6.3 (x86_64/linux))\r\n"
         "Event: presence\r\n"
         "Contact: <sip:rls@127.0.0.1:5060;transport=tcp>\r\n"
         "Subscription-State: active;expires=600\r\n"
         "Require: eventlist\r\n"
         "Content-Type: " + list.type + "\r\n\r\n" + list.body;
}

// A presence list fed by hand, as the SIP layer feeds it.
class FedList : public mdl::PresenceListSubscription {
 public:
  using PresenceListSubscription::PresenceListSubscription;
  void Feed(const resip::SipMessage& notify) { OnUpdated(notify.getContents()); }
  using PresenceListSubscription::GetLastVersion;
};

// The list's world without a network: no SUBSCRIBE leaves.
struct Bench {
  Bench() {
    // Records are dropped while file output is off, as in the program.
    static const auto logging = brisol::Logging::Instance();
  }
  testsupport::ManualTimerSource timers;
  resip::SipStack stack;
  resip::DialogUsageManager dum{stack};
  mdl::SubscriptionUac uac{L"presence", dum, timers};
  std::vector<std::string> log;

  std::unique_ptr<FedList> NewList() {
    return std::make_unique<FedList>(boost::make_shared<subscriptiontest::FakeSubscription>(uac, log, kList),
                                     mdl::NotificationCentre::Instance());
  }
};

// The full state of a list of range(0) members, applied to a new list.
void BM_ListFullState(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  const std::string wire = Notify(subscriptiontest::KamailioListBody(kList, Range(1, members), 1, true), 1);
  Bench bench;
  std::size_t told = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto list = bench.NewList();
    const auto changed = list->ConnectOnPresentitiesChanged(
        [&](const mdl::PresentityMap& added, const mdl::PresentityMap&) { told = added.size(); });
    state.ResumeTiming();
    list->Feed(resip::SipMessage::parse(resip::Data(wire)));
    state.PauseTiming();
    list.reset();
    if (told != static_cast<std::size_t>(members)) {
      state.SkipWithError("not every member was applied");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["body_bytes"] = static_cast<double>(wire.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(BM_ListFullState)->Arg(2000)->Unit(benchmark::kMillisecond);

// A partial notification of range(0) changed members of a list of 2000.
void BM_ListPartial(benchmark::State& state) {
  const int changed = static_cast<int>(state.range(0));
  Bench bench;
  auto list = bench.NewList();
  list->Feed(resip::SipMessage::parse(
      resip::Data(Notify(subscriptiontest::KamailioListBody(kList, Range(1, 2000), 1, true), 1))));
  int version = 1;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++version;
    const std::string wire = Notify(
        subscriptiontest::KamailioListBody(kList, Range(1 + (version * changed) % (2000 - changed), changed), version,
                                           false),
        version);
    bytes += wire.size();
    state.ResumeTiming();
    list->Feed(resip::SipMessage::parse(resip::Data(wire)));
  }
  if (list->GetLastVersion() != version) state.SkipWithError("a notification was not taken");
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ListPartial)->Arg(100)->Unit(benchmark::kMillisecond);

struct Counts {
  std::size_t elements = 0;
  std::size_t attributes = 0;
  std::size_t text = 0;
};

// libxml2's SAX2 parser with namespaces over the XML documents of the same
// notifications (the RLMI document and each presence document).
void BM_Libxml2(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  const bool full = members == 2000;
  const std::vector<std::string> documents =
      subscriptiontest::KamailioListBody(kList, Range(1, members), 2, full).documents;
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                          int attributes, int, const xmlChar**) {
    auto& counts = *static_cast<Counts*>(context);
    ++counts.elements;
    counts.attributes += static_cast<std::size_t>(attributes);
  };
  sax.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
  sax.characters = [](void* context, const xmlChar*, int length) {
    static_cast<Counts*>(context)->text += static_cast<std::size_t>(length);
  };
  std::size_t bytes = 0;
  for (const std::string& document : documents) bytes += document.size();
  for (auto _ : state) {
    Counts counts;
    for (const std::string& document : documents) {
      benchmark::DoNotOptimize(
          xmlSAXUserParseMemory(&sax, &counts, document.data(), static_cast<int>(document.size())));
    }
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Libxml2)->ArgName("members")->Arg(2000)->Arg(100)->Unit(benchmark::kMillisecond);

// Xerces-C++ SAX2 itself, set up as the program's reader of documents
// without a DTD sets it up, with handlers that count as the libxml2 rows'
// do: the floor of the parser the program reads with.
void BM_Xerces(benchmark::State& state) {
  struct Counting final : xercesc::DefaultHandler {
    void startElement(const XMLCh*, const XMLCh*, const XMLCh*, const xercesc::Attributes& attributes) override {
      ++counts.elements;
      counts.attributes += attributes.getLength();
    }
    void characters(const XMLCh*, const XMLSize_t length) override { counts.text += length; }
    Counts counts;
  };
  const int members = static_cast<int>(state.range(0));
  const std::vector<std::string> documents =
      subscriptiontest::KamailioListBody(kList, Range(1, members), 2, members == 2000).documents;
  xercesc::XMLPlatformUtils::Initialize();
  const std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
  reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
  reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpacePrefixes, true);
  reader->setProperty(xercesc::XMLUni::fgXercesScannerName, const_cast<XMLCh*>(xercesc::XMLUni::fgWFXMLScanner));
  std::size_t bytes = 0;
  for (const std::string& document : documents) bytes += document.size();
  for (auto _ : state) {
    Counting handler;
    reader->setContentHandler(&handler);
    for (const std::string& document : documents) {
      const xercesc::MemBufInputSource input(reinterpret_cast<const XMLByte*>(document.data()), document.size(),
                                             u"document", false);
      reader->parse(input);
    }
    benchmark::DoNotOptimize(handler.counts);
  }
  reader->setContentHandler(nullptr);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Xerces)->ArgName("members")->Arg(2000)->Arg(100)->Unit(benchmark::kMillisecond);

// What a list of 2000 keeps once its full state is applied and the NOTIFY
// is gone: the heap in use then, less before, per presentity.
void BM_ListMemory(benchmark::State& state) {
  const std::string wire = Notify(subscriptiontest::KamailioListBody(kList, Range(1, 2000), 1, true), 1);
  Bench bench;
  double perPresentity = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    auto list = bench.NewList();
    list->Feed(resip::SipMessage::parse(resip::Data(wire)));
    const std::size_t after = mallinfo2().uordblks;
    perPresentity = static_cast<double>(after - before) / static_cast<double>(list->GetPresentities().size());
    list.reset();
  }
  state.counters["bytes_per_presentity"] = perPresentity;
}
BENCHMARK(BM_ListMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// kamailio with the list and 2000 members that have published.
struct KamailioList {
  static sipfixture::KamailioPeer::Options Options(int members) {
    sipfixture::KamailioPeer::Options options;
    sipfixture::KamailioPeer::ResourceList list{"alice@127.0.0.1", kList, {}};
    for (int n = 1; n <= members; ++n) {
      list.entries.emplace_back(Member(n), "");
      options.presentities.emplace_back("u" + std::to_string(n) + "@127.0.0.1",
                                        subscriptiontest::IndentedPidf(Member(n), "10.0.0.1", 1));
    }
    options.resourceLists.push_back(list);
    options.sharedMemoryMb = 512;
    options.processMemoryMb = 64;
    return options;
  }
  explicit KamailioList(int members) : kamailio(Options(members)), rig(kamailio) {}
  sipfixture::KamailioPeer kamailio;
  subscriptiontest::PresenceRig rig;
};

// A list of 2000 through kamailio, from its SUBSCRIBE to the states of
// its members applied, in a new dialog each time. kamailio's list service
// answers at once with the list's members and no states, subscribes to
// each member itself and passes their states on as they come, about a
// hundred a second, in partial notifications (the largest one's size is
// "largest_bytes"); it never sends them all in one. The time is that of
// the last notification; "members" is how many had a state then (kamailio
// now and then loses one of them).
void BM_KamailioList(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  KamailioList world(members);
  double applied = 0;
  double largest = 0;
  for (auto _ : state) {
    const auto list = world.rig.presenceList.CreatePresenceListSubscription(resip::Uri(resip::Data(kList)),
                                                                            world.rig.Profile("alice"));
    std::size_t notifies = 0;
    const auto updated = list->ConnectOnUpdated([&](const resip::Contents* body) {
      ++notifies;
      if (body) largest = std::max(largest, static_cast<double>(body->getBodyData().size()));
    });
    const auto start = std::chrono::steady_clock::now();
    // Settled: no notification for two seconds.
    auto last = start;
    std::size_t seen = 0;
    testsupport::RunLoopUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          if (notifies != seen) {
            seen = notifies;
            last = now;
          }
          return notifies > 0 && now - last > 2s;
        },
        120s);
    state.SetIterationTime(std::chrono::duration<double>(last - start).count());
    applied = static_cast<double>(list->GetPresentities().size());
    if (applied < members * 0.99) {
      state.SkipWithError(("only " + std::to_string(list->GetPresentities().size()) + " members").c_str());
      break;
    }
    list->Stop();
    testsupport::RunLoopFor(1s);
  }
  state.counters["members"] = applied;
  state.counters["largest_bytes"] = largest;
}
BENCHMARK(BM_KamailioList)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// From bob's PUBLISH of a new note to alice's presentity of him showing it.
void BM_KamailioPublishToNotify(benchmark::State& state) {
  static std::unique_ptr<KamailioList> world;
  static std::unique_ptr<mdl::IPublicationUsage> publication;
  static std::unique_ptr<mdl::PresentitySubscription> watch;
  static int change = 0;
  if (!world) {
    world = std::make_unique<KamailioList>(0);
    auto& rig = world->rig;
    publication = rig.publish.CreatePublication(resip::NameAddr(subscriptiontest::PresenceRig::Aor("bob")),
                                                rig.Profile("bob"),
                                                *subscriptiontest::PresenceRig::Document("bob", L"busy", L"0"),
                                                L"presence", 600, std::nullopt);
    watch = rig.presence.CreatePresentitySubscription(subscriptiontest::PresenceRig::Aor("bob"), rig.Profile("alice"));
    if (!testsupport::RunLoopUntil([&] { return watch->GetNote() == L"0"; }, 10s)) {
      state.SkipWithError("alice never saw bob");
      return;
    }
  }
  for (auto _ : state) {
    const std::wstring note = std::to_wstring(++change);
    publication->Update(*subscriptiontest::PresenceRig::Document("bob", L"busy", note));
    if (!testsupport::RunLoopUntil([&] { return watch->GetNote() == note; }, 10s)) {
      state.SkipWithError("the change never reached alice");
      return;
    }
  }
}
BENCHMARK(BM_KamailioPublishToNotify)
    ->Iterations(1)
    ->Repetitions(51)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
