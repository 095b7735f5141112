// The contact list at scale: a keystroke's local part of the search over a
// desktop store of 10 000 people, and the server's round trip for it
// through kamailio and the resource list server; a buddy list of 2000
// entries built from the first list NOTIFY, beside the presence list
// reading that NOTIFY alone, with the memory each entry takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/contact/contact_store.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/test/list_rig.h"
#include "engine/settings/settings_batch.h"
#include "engine/useraccount/test/account_rig.h"
#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "list_server_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

const char* const kFirst[] = {"Anna", "Bo", "Cecilia", "David", "Elin", "Fredrik", "Greta", "Hugo", "Ida", "Johan",
                              "Karin", "Lars", "Maja", "Nils", "Olivia", "Per", "Rut", "Sven", "Tove", "Ulf"};
const char* const kLast[] = {"Berg", "Lund", "Ek", "Holm", "Strand", "Dahl", "Nyberg", "Sjoberg", "Lindqvist",
                             "Forsberg", "Wikstrom", "Hedlund", "Akesson", "Bergman", "Sandberg", "Falk", "Lindgren",
                             "Noren", "Oberg", "Blom"};

// A desktop store of 10 000 people that answers at once, searching them as
// a mail client's store does (the name holds the text, in any case). The
// store searches on a thread of its own: what the GUI thread pays is the
// answer's, so each text's answer is found before the timing starts.
class DirectoryStore : public ContactStore {
 public:
  // `limit`: the most records one answer holds, as an address book caps its
  // matches (0: every match).
  explicit DirectoryStore(std::size_t limit = 0) : limit_(limit) {
    for (int i = 0; i < 10000; ++i) {
      Contact c;
      c.entryId = L"entry" + std::to_wstring(i);
      c.fullName = brisol::Utf8ToWide(std::string(kFirst[i % 20]) + " " + kLast[(i / 20) % 20] + " " +
                                      std::to_string(i / 400));
      c.company = L"Brisol Systems";
      c.businessNumbers.emplace_back(L"+46101" + std::to_wstring(100000 + i), L"");
      lower_.push_back(Lower(c.fullName));
      people_.push_back(std::move(c));
    }
  }
  const std::vector<Contact>& Find(const std::wstring& text) {
    auto [place, added] = answers_.try_emplace(text);
    if (added) {
      const std::wstring needle = Lower(text);
      for (std::size_t i = 0; i < people_.size(); ++i) {
        if (limit_ && place->second.size() == limit_) break;
        if (lower_[i].find(needle) != std::wstring::npos) place->second.push_back(people_[i]);
      }
    }
    return place->second;
  }
  ResultSignal::Connection Lookup(const std::wstring& text, const ResultSignal::Slot& slot) override {
    ResultSignal answer;
    auto connection = answer.Connect(slot);
    answer(Find(text), text);
    return connection;
  }
  ResultSignal::Connection ReverseLookup(const std::wstring& text, const ResultSignal::Slot& slot) override {
    return Lookup(text, slot);
  }
  bool IsInstalled() override { return true; }
  std::wstring GetName() override { return L"Directory"; }
  bool IsEnabled() override { return true; }
  bool SetEnabled(bool) override { return true; }

 private:
  static std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
  }
  std::size_t limit_;
  std::vector<Contact> people_;
  std::vector<std::wstring> lower_;
  std::map<std::wstring, std::vector<Contact>> answers_;
};

// What the user types, keystroke after keystroke, then deletes again.
const wchar_t* const kTyped[] = {L"l", L"li", L"lin", L"lind", L"lindq", L"lindqv", L"lindq", L"lind", L"lin", L"li"};

void BM_AKeystrokesLocalPartOver10000People(benchmark::State& state) {
  DirectoryStore* store = nullptr;
  const auto limit = static_cast<std::size_t>(state.range(0));
  mdl::SetContactStoreMaker([&store, limit](mdl::ISettingsManager&, const std::wstring&) {
    auto made = std::make_unique<DirectoryStore>(limit);
    store = made.get();
    for (const wchar_t* text : kTyped) made->Find(text);
    return made;
  });
  listtest::ListRig rig;
  rig.tree.Start();
  rig.Notify(0, {{"bob", "Bob"}});
  std::size_t i = 0;
  std::size_t updates = 0;
  const auto updated = rig.manager.ConnectOnLocalContactListUpdated(
      [&updates](const mdl::ListContacts&, unsigned, const mdl::ListContacts&) { ++updates; });
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  double slowest = 0;
  double slowestTurn = 0;
  std::size_t most = 0;
  std::size_t unanswered = 0;
  for (auto _ : state) {
    // The server's answer to the last keystroke's filter, as a full state,
    // so that this keystroke searches at once rather than waiting behind
    // it (the search queue's timer never fires here).
    if (rig.manager.IsSearchPending()) rig.Answer({{"bob", "Bob"}});
    const std::size_t before = updates;
    const auto start = Clock::now();
    rig.manager.Search(kTyped[i++ % std::size(kTyped)]);
    double turn = ms(Clock::now() - start);
    double keystroke = turn;
    // What the keystroke left for later turns of the GUI loop: each one
    // is a turn of its own, the window painting and reading keys between.
    while (rig.timers.NextDueIn() && *rig.timers.NextDueIn() <= 1) {
      slowestTurn = std::max(slowestTurn, turn);
      const auto next = Clock::now();
      rig.timers.Advance(*rig.timers.NextDueIn());
      turn = ms(Clock::now() - next);
      keystroke += turn;
    }
    slowestTurn = std::max(slowestTurn, turn);
    slowest = std::max(slowest, keystroke);
    state.SetIterationTime(keystroke / 1000);
    if (updates == before) ++unanswered;
    most = std::max(most, rig.manager.GetLocalContacts().size());
  }
  // The slowest turn of the GUI loop, the slowest keystroke with all its
  // turns, and the most local contacts one left.
  state.counters["slowest_turn_ms"] = slowestTurn;
  state.counters["slowest_keystroke_ms"] = slowest;
  state.counters["most_local_contacts"] = static_cast<double>(most);
  if (unanswered) state.SkipWithError(("keystrokes the store's answer did not reach: " + std::to_string(unanswered)).c_str());
  rig.tree.ForceStop();
  mdl::SetContactStoreMaker(nullptr);
}
BENCHMARK(BM_AKeystrokesLocalPartOver10000People)->UseManualTime()->Arg(100)->Arg(500)->Arg(0)->Unit(benchmark::kMillisecond);

std::string Notify2000(std::vector<std::pair<std::string, std::string>>& entries) {
  entries.clear();
  for (int i = 0; i < 2000; ++i) entries.emplace_back("user" + std::to_string(i), "User " + std::to_string(i));
  return std::string();
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_ABuddyListOf2000FromTheFirstNotify(benchmark::State& state) {
  std::vector<std::pair<std::string, std::string>> entries;
  Notify2000(entries);
  double perContact = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<listtest::ListRig>();
    rig->tree.Start();
    // The NOTIFY as the stack hands it over: parsed, its parts not yet read.
    std::vector<subscriptiontest::Resource> resources;
    std::vector<subscriptiontest::Part> parts;
    for (const auto& [user, name] : entries) {
      const std::string uri = "sip:" + user + "@example.org";
      resources.push_back({uri, name, {{"i-" + user, "active", user + "@cid"}}});
      parts.push_back({"<" + user + "@cid>", "application/pidf+xml", subscriptiontest::Pidf(uri, "available", "here")});
    }
    const resip::SipMessage notify =
        subscriptiontest::ListNotify(subscriptiontest::Rlmi(0, true, resources, "sip:d@example.org"), parts);
    resources.clear();
    parts.clear();
    const std::size_t before = HeapInUse();
    state.ResumeTiming();
    rig->List().Feed(notify);
    state.PauseTiming();
    perContact = static_cast<double>(HeapInUse() - before) / 2000;
    if (rig->manager.GetRemoteContacts().size() != 2000) state.SkipWithError("the list was not built");
    rig.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_contact"] = perContact;
}
BENCHMARK(BM_ABuddyListOf2000FromTheFirstNotify)->Unit(benchmark::kMillisecond);

// The peer beneath: the presence list reading the same NOTIFY, with nobody
// making contacts of it.
void BM_ThePresenceListAloneReadsIt(benchmark::State& state) {
  std::vector<std::pair<std::string, std::string>> entries;
  Notify2000(entries);
  double perEntry = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<listtest::ListRig>();
    auto list = rig->uacs.CreatePresenceListSubscription(resip::Uri(resip::Data("sip:l@example.org")), nullptr);
    auto* played = dynamic_cast<listtest::PlayedPresenceList*>(list.get());
    std::vector<subscriptiontest::Resource> resources;
    std::vector<subscriptiontest::Part> parts;
    for (const auto& [user, name] : entries) {
      const std::string uri = "sip:" + user + "@example.org";
      resources.push_back({uri, name, {{"i-" + user, "active", user + "@cid"}}});
      parts.push_back({"<" + user + "@cid>", "application/pidf+xml", subscriptiontest::Pidf(uri, "available", "here")});
    }
    const resip::SipMessage notify = subscriptiontest::ListNotify(subscriptiontest::Rlmi(0, true, resources), parts);
    const std::size_t before = HeapInUse();
    state.ResumeTiming();
    played->Feed(notify);
    state.PauseTiming();
    perEntry = static_cast<double>(HeapInUse() - before) / 2000;
    list.reset();
    rig.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_presentity"] = perEntry;
}
BENCHMARK(BM_ThePresenceListAloneReadsIt)->Unit(benchmark::kMillisecond);

// The server's part of a keystroke: the search filter out through kamailio
// to the list server, which searches its directory of 10 000, and the
// result back as the list's new state.
class RoundTripRig : public accounttest::AccountRig {
 public:
  RoundTripRig()
      : lists_(R"({"domain": "127.0.0.1", "lists": {"alice-contacts": {"owner": "alice", "entries": [["bob", "Bob"]]}},
                  "directory": {"size": 10000}, "vcardBase": ")" + server_.Url("") + R"(", "limit": 50})",
               kamailio_.InternalPort()) {
    {
      // Written when the batch goes, before the sign-in reads them.
      mdl::SettingsBatch batch(*settings_, false);
      batch.SetString(L"/server/address", brisol::Utf8ToWide(server_.Url("")));
      batch.SetString(L"/server/user-name", L"alice");
      batch.SetString(L"/server/device-activation-info",
                      mdl::SerializeActivationData({L"alice", L"ACT", brisol::Utf8ToWide(server_.Url("")), L"127.0.0.1"}));
    }
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password></user-settings><sip-server-settings><proxy>sip:127.0.0.1:" +
        std::to_string(kamailio_.TcpPort()) + ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain>"
        "</sip-server-settings><configuration-settings><contact-list-uri>" + lists_.ListUri("alice-contacts") +
        "</contact-list-uri></configuration-settings></user-info>";
    server_.SetState(R"({"configuration": {"tickets": ["ACT"], "document": )" + testsupport::JsonString(document) + "}}");
    account_ = MakeAccount(mdl::UserAccountParts(), nullptr, true);
    account_->SignIn();
    testsupport::RunLoopUntil(
        [this] { return account_->IsSignedIn() && !account_->GetContactListManager()->GetRemoteContacts().empty(); },
        30s);
  }
  mdl::IContactListManager* List() { return account_->GetContactListManager(); }
  std::string Events() const { return lists_.Events(); }
  // The account's clock stands still: what it waits for briefly (a search
  // that waits for the list's refresh is tried again in 200 ms) fires as it
  // would, the long waits do not.
  void FireShortTimers() {
    const std::optional<std::uint64_t> due = timers_.NextDueIn();
    if (due && *due <= 200) timers_.Advance(*due);
  }
  std::string Why() const {
    std::string asked;
    for (const auto& request : server_.Requests()) asked += request.method + " " + request.path + "; ";
    return account_->IsSignedIn() ? "signed in, no contact list: " + lists_.Events() : "not signed in: " + asked + " last event " +
               (account_->GetLastEvent() ? std::to_string(account_->GetLastEvent()->kind) : "none");
  }

 private:
  testsupport::FakeServer server_{dir_.Path()};
  sipfixture::KamailioPeer kamailio_;
  sipfixture::ListServerPeer lists_;
  boost::shared_ptr<mdl::UserAccount> account_;
};

void BM_AKeystrokesServerRoundTrip(benchmark::State& state) {
  RoundTripRig rig;
  mdl::IContactListManager* list = rig.List();
  if (!list || list->GetRemoteContacts().empty()) {
    state.SkipWithError(rig.Why().c_str());
    return;
  }
  int reports = 0;
  const auto changed = list->ConnectOnRemoteContactsChanged(
      [&reports](const mdl::RemoteListContacts&, const mdl::RemoteListContacts&) { ++reports; });
  // Each typed text, then the field emptied again: every answer changes the
  // list (a text that finds nobody empties it, the empty one gives the
  // list's own people back), so each one is seen arriving.
  std::size_t i = 0;
  for (auto _ : state) {
    const int before = reports;
    const auto start = std::chrono::steady_clock::now();
    list->Search(i % 2 ? std::wstring() : std::wstring(kTyped[(i / 2) % std::size(kTyped)]));
    ++i;
    if (!testsupport::RunLoopUntil(
            [&] {
              rig.FireShortTimers();
              return reports > before;
            },
            10s)) {
      const std::string events = rig.Events();
      state.SkipWithError(("no answer at " + std::to_string(i) + ": " + events.substr(events.size() > 600 ? events.size() - 600 : 0)).c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_AKeystrokesServerRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
