#pragma once

#include <string>
#include <utility>
#include <vector>

#include <boost/noncopyable.hpp>

namespace mdl {

class ISettingsManager;

// Settings writes that belong together: the values are collected here and
// handed to the settings store in one step when the batch goes away, so
// readers and change listeners never see half of them, and the file is
// written once. Collecting on one thread only; the store must outlive the
// batch.
//
//   {
//     mdl::SettingsBatch batch(*settings, true);
//     batch.SetString(L"/server/user-pwd", L"");
//     batch.SetString(L"/activationdlg/server/user-pwd", L"");
//   }  // both written here
class SettingsBatch : private boost::noncopyable {
 public:
  typedef std::vector<std::pair<std::wstring, std::wstring>> Entries;

  // persist: the values go into the settings file; without it they are kept
  // in memory until the program ends and the file keeps what it had.
  SettingsBatch(ISettingsManager& settings, bool persist);
  // Commits when any value was set. Never throws: a failure is logged.
  ~SettingsBatch();

  // Each stores the value under the key, replacing one set before in this
  // batch. Integers are stored as decimal text, booleans as "1" or "0".
  // Throw std::invalid_argument for a key that IsValidSettingKey refuses.
  void SetString(const std::wstring& key, const std::wstring& value);
  // A null text is stored as the empty text.
  void SetString(const std::wstring& key, const wchar_t* value);
  void SetInt(const std::wstring& key, int value);
  void SetBool(const std::wstring& key, bool value);

  bool Persist() const { return persist_; }
  bool IsEmpty() const { return entries_.empty(); }
  // The values in the order their keys were first set; the batch is empty
  // afterwards. The store calls it when it commits the batch.
  Entries TakeEntries();

 private:
  ISettingsManager& settings_;
  const bool persist_;
  Entries entries_;
};

}  // namespace mdl
