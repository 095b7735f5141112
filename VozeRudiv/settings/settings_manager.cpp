#include "settings/settings_manager.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/make_shared.hpp>
#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

#include "brisolutils/base64.h"
#include "brisolutils/engine_constants.h"
#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/settings/setting_key.h"
#include "engine/settings/setting_not_found.h"
#include "engine/settings/settings_batch.h"
#include "platform/isecurity.h"
#include "settings/settings_file.h"

#ifndef VOZERUDIV_CLIENT_VERSION
#error "VOZERUDIV_CLIENT_VERSION must be defined by the build"
#endif

namespace mdl {

namespace {

// Folded forms (FoldSettingKey) of the keys this store answers specially.
const wchar_t kActivationInfoKey[] = L"/server/device-activation-info";
const wchar_t kServerAddressKey[] = L"/server/address";
const wchar_t kServerUserNameKey[] = L"/server/user-name";
const wchar_t kServerPasswordKey[] = L"/server/user-pwd";
const wchar_t kDialogServerAddressKey[] = L"/activationdlg/server/address";
const wchar_t kAllowHttpKey[] = L"/debug/allow-http";
const wchar_t kConfigCacheKeyKey[] = L"/engine/config-cache-key";

const wchar_t kTicketsPrefix[] = L"/configuration/tickets/";

// Never in the file in the clear. The activation record carries the
// device's ticket; every REST ticket is kept under kTicketsPrefix, whatever
// API the server named.
const wchar_t* const kProtectedKeys[] = {
    L"/engine/confdata",
    L"/server/instance",
    L"/server/user-name",
    L"/server/user-pwd",
    L"/server/device-activation-info",
    L"/server/exchange/user-name",
    L"/server/exchange/user-pwd",
    L"/activationdlg/server/user-name",
    L"/activationdlg/server/user-pwd",
};

const wchar_t* const kLegacyProtectedKeys[] = {
    L"server/user-pwd_2",
    L"activationdlg/server/user-pwd_2",
    L"engine/confData_2",
};

bool IsProtected(const std::wstring& folded) {
  if (folded.starts_with(kTicketsPrefix)) {
    return true;
  }
  for (const wchar_t* key : kProtectedKeys) {
    if (folded == key) {
      return true;
    }
  }
  return false;
}

// The key as the file configuration takes it: from its root.
wxString PathOf(const std::wstring& key) {
  return (!key.empty() && key[0] == L'/') ? wxString(key) : wxString(L"/" + key);
}

bool IsAtOrUnder(const std::wstring& folded, const std::wstring& foldedPrefix) {
  return folded.compare(0, foldedPrefix.size(), foldedPrefix) == 0 &&
         (folded.size() == foldedPrefix.size() || folded[foldedPrefix.size()] == L'/');
}

// Decimal, nothing before or after it.
bool ParseLong(const std::wstring& text, long& value) {
  if (text.empty() || std::iswspace(text[0])) {
    return false;
  }
  wchar_t* end = nullptr;
  errno = 0;
  const long parsed = std::wcstol(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) {
    return false;
  }
  value = parsed;
  return true;
}

bool ParseInt(const std::wstring& text, int& value) {
  long parsed = 0;
  if (!ParseLong(text, parsed) || parsed < INT_MIN || parsed > INT_MAX) {
    return false;
  }
  value = static_cast<int>(parsed);
  return true;
}

bool EqualsNoCase(const std::wstring& text, const wchar_t* lowerAscii) {
  std::size_t i = 0;
  for (; lowerAscii[i] != L'\0'; ++i) {
    if (i >= text.size()) {
      return false;
    }
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
    if (c != lowerAscii[i]) {
      return false;
    }
  }
  return i == text.size();
}

bool ParseBool(const std::wstring& text, bool& value) {
  long number = 0;
  if (ParseLong(text, number)) {
    value = number != 0;
    return true;
  }
  if (EqualsNoCase(text, L"true") || EqualsNoCase(text, L"false")) {
    value = EqualsNoCase(text, L"true");
    return true;
  }
  return false;
}

bool StartsWithHttp(const std::wstring& text) {
  return text.size() >= 5 && EqualsNoCase(text.substr(0, 5), L"http:");
}

// The stored activation record; false when it is unreadable.
bool ParseActivationRecord(const std::wstring& text, ActivationData& record) {
  try {
    record = ParseActivationData(brisol::WideToUtf8(text));
    return true;
  } catch (const ActivationDataException&) {
    return false;
  }
}

std::wstring Quoted(const std::wstring& key) { return L"\"" + key + L"\""; }

typedef std::vector<boost::shared_ptr<ISettingsManager::ChangeSignal>> ChangeSignals;

// Outside the store's lock, so that listeners can read the new values. A
// listener that throws does not keep the others from hearing of the change.
void EmitChanges(const ChangeSignals& signals) {
  for (const auto& signal : signals) {
    try {
      (*signal)();
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::general)
          << L"A settings change listener failed: " << brisol::Utf8ToWide(boost::diagnostic_information(e));
    }
  }
}

}  // namespace

class SettingsManager::Impl {
 public:
  Impl(const SettingsLocation& location, boost::shared_ptr<ISecurity> security)
      : file_(location.configFile),
        dataFolder_(location.dataFolder),
        security_(std::move(security)),
        // Bytes that are not UTF-8 survive a read and a write unchanged.
        conversion_(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA) {
    std::string contents;
    try {
      file_.RemoveStaleTemporaries();
      file_.Read(contents);
    } catch (const std::exception& e) {
      writable_ = false;
      contents.clear();
      BLOG_ERROR(brisol::log_channel::general)
          << L"Settings start empty and stay in memory: "
          << brisol::Utf8ToWide(boost::diagnostic_information(e));
    }
    wxMemoryInputStream in(contents.data(), contents.size());
    config_ = std::make_unique<wxFileConfig>(in, conversion_);
    // Values are stored as given: "$HOME" in a password stays "$HOME".
    config_->SetExpandEnvVars(false);
    config_->SetRecordDefaults(false);
  }

  std::mutex& Mutex() const { return mutex_; }

  // Everything below expects the mutex to be held.

  // The value in force: an in-memory one before the file's.
  std::optional<std::wstring> Read(const std::wstring& key) const {
    const std::wstring folded = FoldSettingKey(key);
    const auto it = transient_.find(folded);
    if (it != transient_.end()) {
      return it->second;
    }
    return ReadStored(key, folded);
  }

  // Read with the answers that depend on other settings.
  std::optional<std::wstring> Answer(const std::wstring& key) const {
    const std::wstring folded = FoldSettingKey(key);
    std::optional<std::wstring> value;
    ActivationData record;
    if ((folded == kServerAddressKey || folded == kServerUserNameKey || folded == kServerPasswordKey) &&
        ReadActivation(record)) {
      value = folded == kServerAddressKey ? record.baseUrl
              : folded == kServerUserNameKey ? record.userId
                                             : std::wstring();
    } else {
      value = Read(key);
    }
    if (value && (folded == kServerAddressKey || folded == kDialogServerAddressKey) && StartsWithHttp(*value) &&
        !ReadBool(kAllowHttpKey, false)) {
      return L"https:" + value->substr(5);
    }
    return value;
  }

  bool ReadBool(const std::wstring& key, bool defaultValue) const {
    const std::optional<std::wstring> text = Read(key);
    bool value = defaultValue;
    return text && ParseBool(*text, value) ? value : defaultValue;
  }

  bool ReadActivation(ActivationData& record) const {
    const std::optional<std::wstring> text = Read(kActivationInfoKey);
    return text && ParseActivationRecord(*text, record) && !record.ticket.empty();
  }

  // Applies the values and returns the listeners to notify.
  ChangeSignals Apply(const SettingsBatch::Entries& entries, bool persist) {
    std::vector<std::wstring> changed;
    for (const auto& entry : entries) {
      const std::wstring& key = entry.first;
      const std::wstring folded = FoldSettingKey(key);
      const auto it = transient_.find(folded);
      std::optional<std::wstring> before = it != transient_.end() ? it->second : ReadStored(key, folded);
      std::optional<std::wstring> after;
      if (persist) {
        if (it != transient_.end()) {
          transient_.erase(it);
        }
        after = WriteStored(key, folded, entry.second);
      } else {
        transient_[folded] = entry.second;
        after = entry.second;
      }
      if (before != after) {
        changed.push_back(folded);
      }
    }
    if (persist) {
      SaveIfDirty();
    }
    return SignalsFor(changed);
  }

  ChangeSignals Delete(const std::vector<std::wstring>& keys) {
    std::vector<std::wstring> changed;
    for (const std::wstring& key : keys) {
      const std::wstring folded = FoldSettingKey(key);
      bool existed = transient_.erase(folded) > 0;
      if (config_->HasEntry(PathOf(key))) {
        config_->DeleteEntry(PathOf(key), true);
        dirty_ = true;
        existed = true;
      }
      if (existed) {
        changed.push_back(folded);
      }
    }
    SaveIfDirty();
    return SignalsFor(changed);
  }

  ChangeSignal::Connection Connect(const std::wstring& key, const ChangeSignal::Slot& slot) {
    boost::shared_ptr<ChangeSignal>& signal = signals_[FoldSettingKey(key)];
    if (!signal) {
      signal = boost::make_shared<ChangeSignal>();
    }
    return signal->Connect(slot);
  }

  std::wstring DataFolder() const { return brisol::Utf8ToWide(dataFolder_.string()); }

 private:
  // The file's value, unprotected where the key asks for it.
  std::optional<std::wstring> ReadStored(const std::wstring& key, const std::wstring& folded) const {
    wxString stored;
    if (!config_->Read(PathOf(key), &stored)) {
      return std::nullopt;
    }
    std::wstring text = stored.ToStdWstring();
    if (!IsProtected(folded) || text.empty()) {
      return text;
    }
    std::string protectedData;
    std::string utf8;
    if (!DecodeBase64(brisol::WideToUtf8(text), protectedData) || !security_ ||
        security_->Decrypt(protectedData, utf8) != 0) {
      BLOG_WARNING(brisol::log_channel::general)
          << L"The protected setting " << Quoted(key) << L" can't be read: taken as missing";
      return std::nullopt;
    }
    return brisol::Utf8ToWide(utf8);
  }

  // Returns the value now stored, none when it could not be protected.
  std::optional<std::wstring> WriteStored(const std::wstring& key, const std::wstring& folded,
                                          const std::wstring& value) {
    if (ReadStored(key, folded) == value) {
      return value;  // protected values would otherwise change their bytes on every write
    }
    std::wstring stored = value;
    if (IsProtected(folded) && !value.empty()) {
      std::string protectedData;
      if (!security_ || security_->Encrypt(value, protectedData) != 0) {
        // Neither the clear value nor the old one, which the caller meant to
        // replace, stays.
        BLOG_ERROR(brisol::log_channel::general)
            << L"The setting " << Quoted(key) << L" can't be protected: removed instead";
        if (config_->HasEntry(PathOf(key))) {
          config_->DeleteEntry(PathOf(key), true);
          dirty_ = true;
        }
        return std::nullopt;
      }
      stored = brisol::Utf8ToWide(EncodeBase64(protectedData));
    }
    config_->Write(PathOf(key), wxString(stored));
    dirty_ = true;
    return value;
  }

  void SaveIfDirty() {
    if (!dirty_) {
      return;
    }
    if (!writable_) {
      BLOG_WARNING(brisol::log_channel::general)
          << L"Settings kept in memory only: " << brisol::Utf8ToWide(file_.Path().string()) << L" was unreadable";
      return;
    }
    try {
      wxMemoryOutputStream out;
      if (!config_->Save(out, conversion_)) {
        MDL_THROW(SettingsFileError() << err_msg("The settings can't be formatted"));
      }
      std::string contents(out.GetSize(), '\0');
      out.CopyTo(contents.data(), contents.size());
      file_.Replace(contents);
      dirty_ = false;
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::general)
          << L"Settings not saved, kept in memory until the next write: "
          << brisol::Utf8ToWide(boost::diagnostic_information(e));
    }
  }

  ChangeSignals SignalsFor(const std::vector<std::wstring>& changed) const {
    ChangeSignals matching;
    for (const auto& entry : signals_) {
      for (const std::wstring& folded : changed) {
        if (IsAtOrUnder(folded, entry.first)) {
          matching.push_back(entry.second);
          break;
        }
      }
    }
    return matching;
  }

  mutable std::mutex mutex_;
  const SettingsFile file_;
  const boost::filesystem::path dataFolder_;
  const boost::shared_ptr<ISecurity> security_;
  const wxMBConvUTF8 conversion_;
  std::unique_ptr<wxFileConfig> config_;
  // Values committed without persisting, by folded key.
  std::map<std::wstring, std::wstring> transient_;
  // Created on the first connection to a key; kept for the store's life.
  std::map<std::wstring, boost::shared_ptr<ChangeSignal>> signals_;
  bool writable_ = true;
  bool dirty_ = false;
};

SettingsManager::SettingsManager(const SettingsLocation& location, boost::shared_ptr<ISecurity> security)
    : impl_(std::make_unique<Impl>(location, std::move(security))) {}

SettingsManager::~SettingsManager() = default;

std::wstring SettingsManager::GetString(const std::wstring& key) const {
  if (!IsValidSettingKey(key)) {
    throw std::invalid_argument("Invalid settings key: " + brisol::WideToUtf8(key));
  }
  std::optional<std::wstring> value;
  {
    const std::lock_guard<std::mutex> lock(impl_->Mutex());
    value = impl_->Answer(key);
  }
  if (!value) {
    MDL_THROW(SettingNotFound("Setting not found: " + brisol::WideToUtf8(key)));
  }
  return *value;
}

std::wstring SettingsManager::GetString(const std::wstring& key, const std::wstring& defaultValue) const {
  try {
    return GetString(key);
  } catch (const std::exception&) {
    return defaultValue;
  }
}

int SettingsManager::GetInt(const std::wstring& key, int defaultValue) const {
  if (!IsValidSettingKey(key)) {
    return defaultValue;
  }
  std::optional<std::wstring> text;
  {
    const std::lock_guard<std::mutex> lock(impl_->Mutex());
    text = impl_->Read(key);
  }
  int value = defaultValue;
  return text && ParseInt(*text, value) ? value : defaultValue;
}

bool SettingsManager::GetBool(const std::wstring& key, bool defaultValue) const {
  if (!IsValidSettingKey(key)) {
    return defaultValue;
  }
  const std::lock_guard<std::mutex> lock(impl_->Mutex());
  return impl_->ReadBool(key, defaultValue);
}

void SettingsManager::SetString(const std::wstring& key, const std::wstring& value, bool persist) {
  SettingsBatch batch(*this, persist);
  batch.SetString(key, value);
  Commit(batch);
}

void SettingsManager::Commit(SettingsBatch& batch) {
  const SettingsBatch::Entries entries = batch.TakeEntries();
  ChangeSignals signals;
  {
    const std::lock_guard<std::mutex> lock(impl_->Mutex());
    signals = impl_->Apply(entries, batch.Persist());
  }
  EmitChanges(signals);
}

ISettingsManager::ChangeSignal::Connection SettingsManager::ConnectOnChanged(const std::wstring& key,
                                                                           const ChangeSignal::Slot& slot) {
  if (!IsValidSettingKey(key)) {
    throw std::invalid_argument("Invalid settings key: " + brisol::WideToUtf8(key));
  }
  const std::lock_guard<std::mutex> lock(impl_->Mutex());
  return impl_->Connect(key, slot);
}

bool SettingsManager::HasActivationTicket() const {
  const std::lock_guard<std::mutex> lock(impl_->Mutex());
  ActivationData record;
  return impl_->ReadActivation(record);
}

std::wstring SettingsManager::GetActivationInfo() const {
  const std::lock_guard<std::mutex> lock(impl_->Mutex());
  ActivationData record;
  return impl_->ReadActivation(record) ? impl_->Read(kActivationInfoKey).value_or(std::wstring()) : std::wstring();
}

void SettingsManager::DeleteLegacyProtectedValues() {
  ChangeSignals signals;
  {
    const std::lock_guard<std::mutex> lock(impl_->Mutex());
    signals = impl_->Delete(std::vector<std::wstring>(std::begin(kLegacyProtectedKeys), std::end(kLegacyProtectedKeys)));
  }
  EmitChanges(signals);
}

std::string SettingsManager::GetClientVersion() const { return VOZERUDIV_CLIENT_VERSION; }

std::wstring SettingsManager::GetDataDirectory(bool /*roaming*/) const { return impl_->DataFolder(); }

std::string SettingsManager::GetConfigCacheKey() const {
  // An empty key would switch the cipher off.
  const std::wstring key = GetString(kConfigCacheKeyKey, std::wstring());
  return key.empty() ? std::string(configcache::kDefaultKey) : brisol::WideToUtf8(key);
}

}  // namespace mdl
