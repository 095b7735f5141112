#include "engine/addressbook/eds_contact_store.h"

#include <glib.h>

#include <utility>
#include <vector>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "brisolutils/timer_source.h"
#include "engine/addressbook/address_book_helper.h"
#include "engine/addressbook/number_match.h"
#include "engine/settings/isettings_manager.h"
#include "platform/platform_utils.h"

namespace mdl::addressbook {

struct EdsContactStore::Pending {
  unsigned id = 0;
  // As the caller gave it: every answer carries it.
  std::wstring text;
  // Dropped first: the search ends and never answers.
  std::unique_ptr<IAddressBookSearcher::Search> search;
  std::unique_ptr<IOneShotTimer> timer;
};

EdsContactStore::EdsContactStore(std::shared_ptr<IAddressBookSearcher> searcher, ISettingsManager& settings,
                                 ITimerSource& timers, unsigned timeoutMs,
                                 std::shared_ptr<const EvolutionModuleLink> module)
    : searcher_(std::move(searcher)),
      module_(std::move(module)),
      settings_(settings),
      timers_(timers),
      timeoutMs_(timeoutMs),
      self_(std::make_shared<EdsContactStore*>(this)) {
  searcher_->Warm();
  if (module_ && settings_.GetString(kEnabledKey, std::wstring()).empty()) SetEnabled(true);
}

EdsContactStore::~EdsContactStore() {
  self_.reset();
  pending_.reset();
}

ContactStore::ResultSignal::Connection EdsContactStore::Lookup(const std::wstring& text,
                                                               const ResultSignal::Slot& slot) {
  BLOG_INFO(brisol::log_channel::contactstore) << L"Address book Lookup for " << text;
  Start(text, true);
  return result_.Connect(slot);
}

ContactStore::ResultSignal::Connection EdsContactStore::ReverseLookup(const std::wstring& text,
                                                                      const ResultSignal::Slot& slot) {
  BLOG_INFO(brisol::log_channel::contactstore) << L"Address book ReverseLookup for " << text;
  Start(text, false);
  return result_.Connect(slot);
}

ContactStore::FailureSignal::Connection EdsContactStore::ConnectOnFailure(const FailureSignal::Slot& slot) {
  return failure_.Connect(slot);
}

void EdsContactStore::Start(const std::wstring& text, bool byName) {
  pending_.reset();
  auto pending = std::make_unique<Pending>();
  pending->id = ++lastId_;
  pending->text = text;
  const unsigned id = pending->id;
  AddressBookQuery query;
  query.byName = byName;
  query.extended = extended_;
  // A caller's address is looked up by its user part.
  if (!byName) query.number = NumberOfAddress(text);
  query.words = text;
  while (!query.words.empty() && query.words.front() == L' ') query.words.erase(query.words.begin());
  while (!query.words.empty() && query.words.back() == L' ') query.words.pop_back();
  // An empty name, or a number without a dial character, finds nobody: the
  // answer (with an empty text) still comes from the loop.
  if (byName ? query.words.empty() : brisol::StripNonDialCharacters(query.number).empty()) {
    pending->text.clear();
    pending->timer = timers_.StartOneShot(0, [this, id] { Finish(id, {}, std::wstring()); });
    pending_ = std::move(pending);
    return;
  }
  if (!byName) query.words.clear();
  pending->timer = timers_.StartOneShot(timeoutMs_, [this, id] {
    // Whatever holds the books is not asked again as it stands.
    searcher_->Unresponsive();
    Finish(id, {}, L"The address book did not answer within " + std::to_wstring(timeoutMs_ / 1000) + L" s");
  });
  pending_ = std::move(pending);
  pending_->search = searcher_->Start(query, [this, id](std::vector<Contact> records, const std::wstring& error) {
    Finish(id, std::move(records), error);
  });
}

void EdsContactStore::Finish(unsigned id, std::vector<Contact> records, const std::wstring& error) {
  if (!pending_ || pending_->id != id) return;
  const std::wstring text = pending_->text;
  // Taken out first: a slot may start the next look-up. The search handle
  // may be the one calling: it goes once this answer is out.
  std::unique_ptr<Pending> ended = std::move(pending_);
  if (!error.empty()) {
    BLOG_WARNING(brisol::log_channel::contactstore) << L"Address book search for " << text << L" failed: " << error;
    const std::weak_ptr<EdsContactStore*> alive = self_;
    failure_(text, error, -1);
    // A listener may have ended the search that owns the store.
    if (alive.expired()) return;
  } else {
    BLOG_INFO(brisol::log_channel::contactstore) << L"Address book answered " << records.size() << L" for " << text;
  }
  result_(records, text);
}

bool EdsContactStore::IsInstalled() {
  if (!searcher_->Available()) return false;
  if (searcher_->Answers()) return true;
  // Not connected yet: the service can be started on the session bus.
  std::vector<std::string> folders{g_get_user_data_dir()};
  for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir) folders.emplace_back(*dir);
  for (const std::string& folder : folders) {
    const std::string file = folder + "/dbus-1/services/org.gnome.evolution.dataserver.Sources5.service";
    if (g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) return true;
  }
  return false;
}

bool EdsContactStore::IsEnabled() {
  // Without the service nothing is asked: a search would only fail.
  return settings_.GetInt(kEnabledKey, 1) == 1 && IsInstalled() && (!module_ || module_->InPlace());
}

bool EdsContactStore::SetEnabled(bool enabled) {
  settings_.SetString(kEnabledKey, enabled ? L"1" : L"0");
  return !module_ || module_->Link(enabled);
}

bool EdsContactStore::SetExtendedSearch(bool on) {
  extended_ = on;
  return true;
}

void UseAddressBooksForContactSearch(const std::string& helperProgram, const std::string& brandingFile) {
  std::string program = helperProgram;
  if (program.empty()) {
    std::wstring folder;
    if (GetModulePath(folder)) program = brisol::WideToUtf8(folder) + "/" + kAddressBookHelperName;
  }
  BLOG_INFO(brisol::log_channel::contactstore) << L"Address books through " << brisol::Utf8ToWide(program);
  // One helper for the program's life: the searches of typed numbers come
  // and go with their rows, the helper's connection to the books stays.
  std::shared_ptr<const EvolutionModuleLink> module;
  if (!brandingFile.empty()) module = std::make_shared<EvolutionModuleLink>(ProgramsEvolutionModuleLink(brandingFile));
  SetContactStoreMaker([helper = MakeAddressBookHelper(program), module](ISettingsManager& settings, const std::wstring&)
                           -> std::unique_ptr<ContactStore> {
    return std::make_unique<EdsContactStore>(helper, settings, GlibTimerSource(), EdsContactStore::kTimeoutMs, module);
  });
}

}  // namespace mdl::addressbook
