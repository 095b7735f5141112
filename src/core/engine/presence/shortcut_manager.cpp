#include "engine/presence/shortcut_manager.h"

#include <algorithm>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/api_request_queue.h"
#include "engine/orvelapi/iapi_access.h"
#include "engine/presence/shortcut.h"
#include "engine/presence/shortcut_documents.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"

namespace mdl::presence {

namespace {

bool Success(long status) { return status >= 200 && status <= 299; }

const wchar_t kContentType[] = L"application/xml; charset=utf-8";

}  // namespace

// A server request of one shortcut: create (POST), update (PUT), get (GET)
// or delete (DELETE).
class ShortcutManager::ShortcutRequest : public request::RequestObject {
 public:
  typedef ShortcutSignal Signal;
  enum Kind { Create, Update, Get, Delete };

  ShortcutRequest(ShortcutManager* owner, Kind kind, const std::wstring& id, const std::string& body)
      : owner_(owner), kind_(kind), id_(id), request_(owner->queue_->CreateRequest(owner->Url(&id_))) {
    request_->ConnectCompleted([this](const orvelapi::ApiRequestPtr&, long status, long,
                                      const boost::shared_ptr<IHttpRequest>& http) {
      OnCompleted(status, http ? http->GetResponse() : std::string());
    });
    request_->AddHeader(L"Accept", kContentType);
    if (kind_ == Create || kind_ == Update) request_->SetBody(kContentType, body);
  }

  Signal::Connection Connect(const Signal::Slot& slot) { return signal_.Connect(slot); }

  void Start() override {
    switch (kind_) {
      case Create: request_->Post(); break;
      case Update: request_->Put(); break;
      case Get: request_->Get(); break;
      case Delete: request_->Delete(); break;
    }
  }

 private:
  void OnCompleted(long status, const std::string& body) {
    static const wchar_t* const kFailures[] = {L"Could not create shortcut on server: ",
                                               L"Could not update shortcut on server: ",
                                               L"Could not get shortcut from server: "};
    boost::shared_ptr<IShortcut> shortcut;
    if (kind_ == Delete) {
      owner_->RemoveCachedShortcut(id_);
    } else if (Success(status)) {
      const Shortcuts answer = ParseXml(body);
      if (!answer.empty()) {
        shortcut = answer.front();
        owner_->AddOrReplaceCachedShortcut(shortcut);
      }
    } else {
      BLOG_ERROR(brisol::log_channel::presence) << kFailures[kind_] << brisol::Utf8ToWide(body);
    }
    signal_(status, shortcut);
    owner_->RemoveRequest(this);
  }

  ShortcutManager* const owner_;
  const Kind kind_;
  const std::wstring id_;
  const orvelapi::ApiRequestPtr request_;
  Signal signal_;
};

// The server's list (GET).
class ShortcutManager::ShortcutsRequest : public request::RequestObject {
 public:
  typedef ShortcutsSignal Signal;

  explicit ShortcutsRequest(ShortcutManager* owner) : owner_(owner), request_(owner->queue_->CreateRequest(owner->Url(nullptr))) {
    request_->ConnectCompleted([this](const orvelapi::ApiRequestPtr&, long status, long,
                                      const boost::shared_ptr<IHttpRequest>& http) {
      owner_->OnListAnswered(status, http ? http->GetResponse() : std::string(), signal_);
      owner_->RemoveRequest(this);
    });
    request_->AddHeader(L"Accept", kContentType);
  }

  Signal::Connection Connect(const Signal::Slot& slot) { return signal_.Connect(slot); }
  void Start() override { request_->Get(); }

 private:
  ShortcutManager* const owner_;
  const orvelapi::ApiRequestPtr request_;
  Signal signal_;
};

// An answer of the local store, given 10 ms after its call.
class ShortcutManager::LocalShortcutRequest : public request::RequestObject {
 public:
  typedef ShortcutSignal Signal;

  LocalShortcutRequest(ShortcutManager* owner, long status, const boost::shared_ptr<IShortcut>& shortcut)
      : owner_(owner), status_(status), shortcut_(shortcut) {}
  Signal::Connection Connect(const Signal::Slot& slot) { return signal_.Connect(slot); }
  void Start() override {
    timer_ = owner_->timers_.StartOneShot(kLocalReplyMs, [this] {
      signal_(status_, shortcut_);
      owner_->RemoveRequest(this);
    });
  }

 private:
  ShortcutManager* const owner_;
  const long status_;
  const boost::shared_ptr<IShortcut> shortcut_;
  Signal signal_;
  std::unique_ptr<IOneShotTimer> timer_;
};

class ShortcutManager::LocalShortcutsRequest : public request::RequestObject {
 public:
  typedef ShortcutsSignal Signal;

  LocalShortcutsRequest(ShortcutManager* owner, long status, const Shortcuts& shortcuts)
      : owner_(owner), status_(status), shortcuts_(shortcuts) {}
  Signal::Connection Connect(const Signal::Slot& slot) { return signal_.Connect(slot); }
  void Start() override {
    timer_ = owner_->timers_.StartOneShot(kLocalReplyMs, [this] {
      signal_(status_, shortcuts_);
      owner_->RemoveRequest(this);
    });
  }

 private:
  ShortcutManager* const owner_;
  const long status_;
  Shortcuts shortcuts_;
  Signal signal_;
  std::unique_ptr<IOneShotTimer> timer_;
};

boost::shared_ptr<ShortcutManager> ShortcutManager::Create(ISettingsManager* settings,
                                                           const boost::weak_ptr<IHttpManager>& httpManager,
                                                           const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess,
                                                           ITimerSource& timers) {
  return boost::shared_ptr<ShortcutManager>(new ShortcutManager(settings, httpManager, apiAccess, timers));
}

ShortcutManager::ShortcutManager(ISettingsManager* settings, const boost::weak_ptr<IHttpManager>& httpManager,
                                 const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess, ITimerSource& timers)
    : settings_(settings),
      apiAccess_(apiAccess),
      timers_(timers),
      queue_(orvelapi::ApiRequestQueue::Create(httpManager)) {}

// The requests go after the queue, with the manager's first base: the
// queue holds them weakly and tells none of them anything as it goes.
ShortcutManager::~ShortcutManager() = default;

std::wstring ShortcutManager::Url(const std::wstring* id) const {
  const boost::shared_ptr<orvelapi::IApiAccess> access = apiAccess_.lock();
  if (!access) return std::wstring();
  std::wstring url = access->GetBaseUrl() + L"/api/presence/shortcut/" + brisol::UrlEscape(access->GetDomain(), true) +
                     L"/" + brisol::UrlEscape(access->GetUserId(), true);
  if (id) url += L"/" + brisol::UrlEscape(*id, true);
  return url + L"?t=" + brisol::UrlEscape(access->GetTicket(), true);
}

template <class R, class... Args>
typename R::Signal::Connection ShortcutManager::Run(const typename R::Signal::Slot& slot, Args&&... args) {
  const auto request = boost::make_shared<R>(this, std::forward<Args>(args)...);
  AddRequest(request);
  const typename R::Signal::Connection connection = request->Connect(slot);
  request->Start();
  return connection;
}

void ShortcutManager::Start() {
  if (IsRunning()) return;
  ServiceManager::Start();
  if (!apiAccess_.lock()) return;
  // The answer is judged for itself; nobody waits for it.
  startup_ = GetShortcutsV2([](long, Shortcuts&) {});
}

// --- operations -------------------------------------------------------------------

ShortcutManager::ShortcutSignal::Connection ShortcutManager::CreateShortcut(
    const boost::shared_ptr<IShortcut>& shortcut, const ShortcutSignal::Slot& slot) {
  if (version_ != SHORTCUT_VERSION_V1) return DoCreateShortcutV2(shortcut, slot);
  cache_.push_back(shortcut);
  SaveV1Shortcuts(cache_);
  return Run<LocalShortcutRequest>(slot, 200L, shortcut);
}

ShortcutManager::ShortcutSignal::Connection ShortcutManager::DoCreateShortcutV2(
    const boost::shared_ptr<IShortcut>& shortcut, const ShortcutSignal::Slot& slot) {
  return Run<ShortcutRequest>(slot, ShortcutRequest::Create, shortcut->GetId(), ShortcutToXmlDocument(*shortcut));
}

ShortcutManager::ShortcutSignal::Connection ShortcutManager::UpdateShortcut(
    const boost::shared_ptr<IShortcut>& shortcut, const ShortcutSignal::Slot& slot) {
  if (version_ != SHORTCUT_VERSION_V1) {
    return Run<ShortcutRequest>(slot, ShortcutRequest::Update, shortcut->GetId(), ShortcutToXmlDocument(*shortcut));
  }
  const std::wstring id = shortcut->GetId();
  const auto found = std::find_if(cache_.begin(), cache_.end(), [&](const auto& s) { return s->GetId() == id; });
  if (found == cache_.end()) return Run<LocalShortcutRequest>(slot, 404L, shortcut);
  auto* cached = dynamic_cast<Shortcut*>(found->get());
  const auto* given = dynamic_cast<const Shortcut*>(shortcut.get());
  if (cached && given) {
    *cached = *given;
  } else {
    BLOG_ERROR(brisol::log_channel::presence) << L"Unknown implementation of IShortcut";
  }
  SaveV1Shortcuts(cache_);
  return Run<LocalShortcutRequest>(slot, 200L, shortcut);
}

ShortcutManager::ShortcutSignal::Connection ShortcutManager::GetShortcut(const std::wstring& id,
                                                                       const ShortcutSignal::Slot& slot) {
  if (version_ != SHORTCUT_VERSION_V1) return Run<ShortcutRequest>(slot, ShortcutRequest::Get, id, std::string());
  const auto found = std::find_if(cache_.begin(), cache_.end(), [&](const auto& s) { return s->GetId() == id; });
  if (found == cache_.end()) return Run<LocalShortcutRequest>(slot, 404L, boost::shared_ptr<IShortcut>());
  return Run<LocalShortcutRequest>(slot, 200L, *found);
}

ShortcutManager::ShortcutsSignal::Connection ShortcutManager::GetShortcuts(const ShortcutsSignal::Slot& slot) {
  BLOG_DEBUG(brisol::log_channel::presence)
      << L"Shortcut version:"
      << (version_ == SHORTCUT_VERSION_V1 ? L"1" : version_ == SHORTCUT_VERSION_V2 ? L"2" : L"Unknown");
  if (version_ != SHORTCUT_VERSION_V1) return GetShortcutsV2(slot);
  return Run<LocalShortcutsRequest>(slot, 200L, LoadV1Shortcuts());
}

ShortcutManager::ShortcutsSignal::Connection ShortcutManager::GetShortcutsV2(const ShortcutsSignal::Slot& slot) {
  return Run<ShortcutsRequest>(slot);
}

ShortcutManager::ShortcutSignal::Connection ShortcutManager::DeleteShortcut(const std::wstring& id,
                                                                          const ShortcutSignal::Slot& slot) {
  if (version_ != SHORTCUT_VERSION_V1) return Run<ShortcutRequest>(slot, ShortcutRequest::Delete, id, std::string());
  const auto found = std::find_if(cache_.begin(), cache_.end(), [&](const auto& s) { return s->GetId() == id; });
  if (found == cache_.end()) return Run<LocalShortcutRequest>(slot, 404L, boost::shared_ptr<IShortcut>());
  cache_.erase(found);
  SaveV1Shortcuts(cache_);
  return Run<LocalShortcutRequest>(slot, 200L, boost::shared_ptr<IShortcut>());
}

void ShortcutManager::OnListAnswered(long status, const std::string& body, ShortcutsSignal& result) {
  Shortcuts answer;
  switch (version_) {
    case SHORTCUT_VERSION_V2:
      if (Success(status)) {
        cache_ = ParseXml(body);
        answer = cache_;
      } else {
        BLOG_ERROR(brisol::log_channel::presence)
            << L"Could not get all shortcuts from server: " << brisol::Utf8ToWide(body);
        cache_.clear();
      }
      break;
    case SHORTCUT_VERSION_UNKNOWN:
      BLOG_DEBUG(brisol::log_channel::presence) << L"Shortcut version: SHORTCUT_VERSION_UNKNOWN";
      if (status == 404) {
        BLOG_DEBUG(brisol::log_channel::presence) << L"Server doesn't support shortcuts, use locally stored shortcuts.";
        version_ = SHORTCUT_VERSION_V1;
        cache_ = LoadV1Shortcuts();
        answer = cache_;
        status = 200;
      } else if (Success(status)) {
        BLOG_DEBUG(brisol::log_channel::presence) << L"Server support shortcuts.";
        version_ = SHORTCUT_VERSION_V2;
        // The server's list is the user's, with the local ones that are on
        // their way there: an empty answer here left the menu without the
        // server's shortcuts until some later list was asked for.
        cache_ = ParseXml(body);
        for (const auto& local : LoadV1Shortcuts()) {
          const bool held = std::any_of(cache_.begin(), cache_.end(),
                                        [&](const auto& s) { return s->GetId() == local->GetId(); });
          if (!held) cache_.push_back(local);
        }
        answer = cache_;
        MigrateV1Shortcuts();
      } else {
        BLOG_ERROR(brisol::log_channel::presence) << L"Error";
        cache_.clear();
      }
      break;
    case SHORTCUT_VERSION_V1:
      // Two lists were asked for before the server was known to keep none:
      // the later answer is the local store's, and the cache (the store's
      // working copy) stays.
      answer = LoadV1Shortcuts();
      status = 200;
      break;
  }
  result(status, answer);
}

// --- the local store --------------------------------------------------------------

Shortcuts ShortcutManager::LoadV1Shortcuts() const {
  const std::wstring stored = settings_->GetString(kStoreKey, L"<ss></ss>");
  BLOG_TRACE(brisol::log_channel::engine) << L"Shortcuts xml document: " << stored;
  if (stored.empty()) return {};
  bool wellFormed = false;
  return ReadShortcuts(brisol::WideToUtf8(stored), wellFormed);
}

void ShortcutManager::SaveV1Shortcuts(const Shortcuts& shortcuts) const {
  SettingsBatch batch(*settings_, true);
  batch.SetString(kStoreKey, brisol::Utf8ToWide(ShortcutsToV1Xml(shortcuts)));
}

void ShortcutManager::MigrateV1Shortcuts() {
  const Shortcuts local = LoadV1Shortcuts();
  if (local.empty()) {
    SettingsBatch batch(*settings_, true);
    batch.SetString(kStoreKey, L"");
    return;
  }
  const boost::weak_ptr<ShortcutManager> self = shared_from_this();
  for (const auto& shortcut : local) {
    const ShortcutSignal::Connection connection =
        CreateShortcut(shortcut, [self](long status, const boost::shared_ptr<IShortcut>& created) {
          if (const auto manager = self.lock()) manager->OnV1ShortcutMigrated(status, created);
        });
    // A second shortcut of the same id is created too, but its answer is not
    // waited for.
    pendingMigrations_.emplace(shortcut->GetId(), connection);
  }
}

void ShortcutManager::OnV1ShortcutMigrated(long status, const boost::shared_ptr<IShortcut>& shortcut) {
  if (!Success(status)) return;
  Shortcuts local = LoadV1Shortcuts();
  if (shortcut) {
    const std::wstring id = shortcut->GetId();
    const auto found = std::find_if(local.begin(), local.end(), [&](const auto& s) { return s->GetId() == id; });
    if (found != local.end()) local.erase(found);
  }
  SaveV1Shortcuts(local);
  if (!local.empty()) return;
  pendingMigrations_.clear();
  GetShortcuts([](long, Shortcuts&) {});
}

// --- the cache --------------------------------------------------------------------

void ShortcutManager::AddOrReplaceCachedShortcut(const boost::shared_ptr<IShortcut>& shortcut) {
  bool replaced = false;
  for (auto& cached : cache_) {
    if (cached->GetId() == shortcut->GetId()) {
      cached = shortcut;
      replaced = true;
    }
  }
  if (!replaced) cache_.push_back(shortcut);
}

void ShortcutManager::RemoveCachedShortcut(const std::wstring& id) {
  const auto found = std::find_if(cache_.begin(), cache_.end(), [&](const auto& s) { return s->GetId() == id; });
  if (found != cache_.end()) cache_.erase(found);
}

boost::posix_time::ptime ShortcutManager::GetEndTime(long minutes) const {
  return EndTimeFrom(boost::posix_time::second_clock::universal_time(), minutes);
}

boost::posix_time::ptime ShortcutManager::EndTimeFrom(const boost::posix_time::ptime& now, long minutes) {
  using namespace boost::posix_time;
  const ptime t = now + boost::posix_time::minutes(minutes);
  const long m = t.time_of_day().minutes();
  return ptime(t.date(), hours(t.time_of_day().hours()) + boost::posix_time::minutes((m / 5 + 1) * 5));
}

}  // namespace mdl::presence
