/*
 * Builds the module's text table in layers: built-in texts first, then the user's stored ones,
 * then those the running program passes to SetTexts. Stored texts let the next start show the
 * program's wording before it answers.
 */
#include "core/app.h"

#include "brisolutils/app_remote_names.h"

namespace pellwick {

namespace {
constexpr char kTextSection[] = "stringresources";
}

// The program's own texts, until the program gives its (GetStrings).
std::map<int, std::wstring> App::BuiltInTexts() { return appremote::BuiltInTexts(); }

App::App(const std::filesystem::path& brandingFile, const std::filesystem::path& userSettingsFile)
    : applicationName_(AppSettings(brandingFile).GetApplicationName()),
      userSettings_(userSettingsFile),
      texts_(BuiltInTexts()) {
  for (auto& [id, text] : texts_) {
    // The current text serves as the default, so an id with no stored value keeps its built-in
    // text.
    userSettings_.GetString(kTextSection, std::to_string(id), text);
  }
}

std::wstring App::GetText(int id) const {
  const auto found = texts_.find(id);
  return found == texts_.end() ? std::wstring(kUnknownString) : found->second;
}

bool App::SetTexts(const std::map<int, std::wstring>& texts) {
  const std::map<int, std::wstring> before = texts_;
  for (const auto& [id, text] : texts) texts_[id] = text;
  // Compared after merging, so repeating known texts causes no write.
  if (texts_ == before) return false;
  for (const auto& [id, text] : texts_) {
    userSettings_.SetString(kTextSection, std::to_string(id), text);
  }
  userSettings_.Flush();
  return true;
}

}  // namespace pellwick
