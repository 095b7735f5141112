#pragma once

#include <string>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"

namespace mdl {

class SettingsBatch;

// The local settings of this installation (config.dat), by slash-separated
// key ("/general/view"; see setting_key.h), with the default given at each
// call site. Values are text; integers and booleans are stored as decimal
// text ("1"/"0" for booleans, which also read "true"/"false").
//
// Credentials (passwords, server and activation tickets, the cached
// configuration, user names) are kept protected for the current user in the
// file; callers pass and receive plain text. A protected value that cannot be
// unprotected (another user's file, a damaged value) reads as missing.
//
// Safe to use from any thread; the program writes on the GUI thread, where
// the change listeners then run.
class ISettingsManager : private boost::noncopyable {
 public:
  typedef Signal<void()> ChangeSignal;

  virtual ~ISettingsManager() = default;

  // The stored text. Throws SettingNotFound when the key has no value and
  // std::invalid_argument for a key that IsValidSettingKey refuses.
  // While a device activation is stored (HasActivationTicket),
  // "/server/address", "/server/user-name" and "/server/user-pwd" answer its
  // base URL, its user id and the empty text. "/server/address" and
  // "/activationdlg/server/address" beginning with "http:" (any case) are
  // answered with "https:" unless "/debug/allow-http" is true; the stored
  // value stays as it is.
  virtual std::wstring GetString(const std::wstring& key) const = 0;
  // The same, with the default in place of every failure.
  virtual std::wstring GetString(const std::wstring& key, const std::wstring& defaultValue) const = 0;
  // The default when the key is missing, invalid or not a number in range.
  virtual int GetInt(const std::wstring& key, int defaultValue) const = 0;
  // The default when the key is missing, invalid or holds neither a number
  // nor "true"/"false".
  virtual bool GetBool(const std::wstring& key, bool defaultValue) const = 0;

  // One value, committed before the call returns (a batch of one).
  virtual void SetString(const std::wstring& key, const std::wstring& value, bool persist = true) = 0;
  // Writes the batch's values in one step, then notifies the listeners of
  // the keys whose value changed, each listener once. A failure to write the
  // file is logged and the values stay in effect in memory; the next
  // persisted commit writes them again. SettingsBatch calls this itself.
  virtual void Commit(SettingsBatch& batch) = 0;

  // The slot runs after a commit that changed the value of the key or of a
  // key below it ("/server" for "/server/address"), once per commit, on the
  // committing thread. Throws std::invalid_argument for an invalid key.
  virtual ChangeSignal::Connection ConnectOnChanged(const std::wstring& key, const ChangeSignal::Slot& slot) = 0;

  // True when "/server/device-activation-info" holds an activation record
  // (JSON with "userId", "ticket", "baseUrl" and "domain") whose ticket is
  // not empty; false when it is missing or unreadable.
  virtual bool HasActivationTicket() const = 0;
  // The stored activation record's text when HasActivationTicket, else empty.
  virtual std::wstring GetActivationInfo() const = 0;
  // Removes the entries of an older way of protecting values:
  // "server/user-pwd_2", "activationdlg/server/user-pwd_2" and
  // "engine/confData_2".
  virtual void DeleteLegacyProtectedValues() = 0;

  // The program's version, four dotted numbers ("1.2.3.4").
  virtual std::string GetClientVersion() const = 0;
  // The user's data folder of the program (caches, unpacked resources). It
  // may not exist yet. The roaming choice has no meaning on this platform.
  virtual std::wstring GetDataDirectory(bool roaming) const = 0;
  // The key of the cipher over the cached configuration document:
  // "/engine/config-cache-key", by default the built-in key.
  virtual std::string GetConfigCacheKey() const = 0;
};

}  // namespace mdl
