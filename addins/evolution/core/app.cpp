#include "core/app.h"

namespace pellwick {

namespace {
constexpr char kTextSection[] = "stringresources";
}

std::map<int, std::wstring> App::BuiltInTexts() {
  return {
      {100, L"Click to launch %1%"},
      {101, L"Call: \"%1%\""},
      {102, L"Call: <select a Contact>"},
      {103, L"Call with %1%"},
      {104, L"An error occurred placing the call"},
      {105, L"Can't place call"},
      {106, L"%1% is not running. Please start %1% and try again"},
      {107, L"Call"},
      {108, L"    using "},
      {109, L"%1% must be signed in. Please ensure network connectivity with the server."},
  };
}

App::App(const std::filesystem::path& brandingFile, const std::filesystem::path& userSettingsFile)
    : applicationName_(AppSettings(brandingFile).GetApplicationName()),
      userSettings_(userSettingsFile),
      texts_(BuiltInTexts()) {
  for (auto& [id, text] : texts_) {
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
  if (texts_ == before) return false;
  for (const auto& [id, text] : texts_) {
    userSettings_.SetString(kTextSection, std::to_string(id), text);
  }
  userSettings_.Flush();
  return true;
}

}  // namespace pellwick
