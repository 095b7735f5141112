#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/addin_settings.h"

namespace pellwick {

// What the module knows before the mail client asks it anything: the
// program's name from the branding file, the call bar's texts (built in,
// replaced by the user's settings and by the running program), and the
// user's settings. One per loaded module; mail-client thread only.
class App {
 public:
  static constexpr wchar_t kUnknownString[] = L"<Unknown string>";

  App(const std::filesystem::path& brandingFile, const std::filesystem::path& userSettingsFile);

  std::wstring GetApplicationName() const { return applicationName_; }
  // The text of that id (100 to 109), "<Unknown string>" for another.
  std::wstring GetText(int id) const;
  // Merges the texts in; when the table changed, stores all of it in the
  // user's settings and answers true. Throws PellwickException when that
  // write fails.
  bool SetTexts(const std::map<int, std::wstring>& texts);
  UserSettings& GetUserSettings() { return userSettings_; }

  // The texts the program hands out too (its remote-control object): the
  // module keeps its own copy for while the program is away, and the tests
  // hold the two equal.
  static std::map<int, std::wstring> BuiltInTexts();

 private:
  std::wstring applicationName_;
  UserSettings userSettings_;
  std::map<int, std::wstring> texts_;
};

}  // namespace pellwick
