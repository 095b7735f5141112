#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/presence/ishortcut_manager.h"
#include "engine/request/request_object.h"
#include "engine/service_manager.h"

namespace mdl {

class IHttpManager;
class ISettingsManager;
class ITimerSource;

namespace orvelapi {
class IApiAccess;
class IApiRequestQueue;
}  // namespace orvelapi

namespace presence {

// The user's presence shortcuts. At start it asks the server for them: a
// server that answers 404 keeps none, and the shortcuts then live in the
// local settings ("/shortcuts/presenceShortcuts", the version 1 list); a
// server that answers 2xx keeps them (version 2, its REST API), and the
// shortcuts stored locally before are moved there one by one. Until the
// first answer is judged, operations go to the server. The cache holds what
// the last answers gave. GUI thread.
class ShortcutManager : private request::ManagerObject,
                        public IShortcutManager,
                        public Network::ServiceManager,
                        public boost::enable_shared_from_this<ShortcutManager> {
 public:
  enum ShortcutVersion : int { SHORTCUT_VERSION_UNKNOWN = 0, SHORTCUT_VERSION_V1 = 1, SHORTCUT_VERSION_V2 = 2 };
  // The setting of the local store.
  static constexpr const wchar_t* kStoreKey = L"/shortcuts/presenceShortcuts";
  // Local answers come this long after the call, never inside it.
  static constexpr unsigned kLocalReplyMs = 10;

  // `settings` must outlive the manager; `timers` times the local answers.
  static boost::shared_ptr<ShortcutManager> Create(ISettingsManager* settings,
                                                   const boost::weak_ptr<IHttpManager>& httpManager,
                                                   const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess,
                                                   ITimerSource& timers);
  ~ShortcutManager() override;

  // Asks the server whether it keeps the shortcuts (once per start).
  void Start() override;

  ShortcutSignal::Connection CreateShortcut(const boost::shared_ptr<IShortcut>& shortcut,
                                            const ShortcutSignal::Slot& slot) override;
  ShortcutSignal::Connection UpdateShortcut(const boost::shared_ptr<IShortcut>& shortcut,
                                            const ShortcutSignal::Slot& slot) override;
  ShortcutSignal::Connection GetShortcut(const std::wstring& id, const ShortcutSignal::Slot& slot) override;
  const Shortcuts& GetCachedShortcuts() const override { return cache_; }
  ShortcutsSignal::Connection GetShortcuts(const ShortcutsSignal::Slot& slot) override;
  ShortcutSignal::Connection DeleteShortcut(const std::wstring& id, const ShortcutSignal::Slot& slot) override;
  boost::posix_time::ptime GetEndTime(long minutes) const override;
  // The same from a given time (UTC).
  static boost::posix_time::ptime EndTimeFrom(const boost::posix_time::ptime& now, long minutes);

  ShortcutVersion GetVersion() const { return version_; }

 private:
  class ShortcutRequest;
  class ShortcutsRequest;
  class LocalShortcutRequest;
  class LocalShortcutsRequest;
  friend class ShortcutRequest;
  friend class ShortcutsRequest;
  friend class LocalShortcutRequest;
  friend class LocalShortcutsRequest;

  ShortcutManager(ISettingsManager* settings, const boost::weak_ptr<IHttpManager>& httpManager,
                  const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess, ITimerSource& timers);

  // The server's URL of one shortcut (with its id) or of all; empty when
  // the account is gone.
  std::wstring Url(const std::wstring* id) const;
  template <class R, class... Args>
  typename R::Signal::Connection Run(const typename R::Signal::Slot& slot, Args&&... args);

  ShortcutSignal::Connection DoCreateShortcutV2(const boost::shared_ptr<IShortcut>& shortcut,
                                                const ShortcutSignal::Slot& slot);
  ShortcutsSignal::Connection GetShortcutsV2(const ShortcutsSignal::Slot& slot);
  void OnListAnswered(long status, const std::string& body, ShortcutsSignal& result);

  // The local store.
  Shortcuts LoadV1Shortcuts() const;
  void SaveV1Shortcuts(const Shortcuts& shortcuts) const;
  void MigrateV1Shortcuts();
  void OnV1ShortcutMigrated(long status, const boost::shared_ptr<IShortcut>& shortcut);

  void AddOrReplaceCachedShortcut(const boost::shared_ptr<IShortcut>& shortcut);
  void RemoveCachedShortcut(const std::wstring& id);

  ISettingsManager* const settings_;
  const boost::weak_ptr<orvelapi::IApiAccess> apiAccess_;
  ITimerSource& timers_;
  boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  std::map<std::wstring, ShortcutSignal::Connection> pendingMigrations_;
  Shortcuts cache_;
  ShortcutVersion version_ = SHORTCUT_VERSION_UNKNOWN;
  ShortcutsSignal::Connection startup_;
};

}  // namespace presence
}  // namespace mdl
