/*
 * Reads and writes key-file settings through GLib, loading the file afresh for each access and
 * keeping no parsed copy. Reads go through Raw, which turns a missing file, section or key into an
 * empty string, and GetString and GetInt answer that with the caller's default. Writes load the
 * file, change one key and save the whole, so SetInt is SetString with decimal text.
 */
#include "core/addin_settings.h"

#include <glib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "core/text.h"

namespace pellwick {

namespace {

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
typedef std::unique_ptr<GKeyFile, KeyFileFree> KeyFile;

// The file as it stands; an empty one when it is missing or unreadable.
KeyFile Load(const std::filesystem::path& file) {
  KeyFile keys(g_key_file_new());
  // The load error is dropped on purpose: keys then stays empty and lookups fail softly.
  // KEEP_COMMENTS lets comments in the file survive the next save.
  g_key_file_load_from_file(keys.get(), file.c_str(),
                            static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS), nullptr);
  return keys;
}

std::string Raw(const std::filesystem::path& file, const std::string& section, const std::string& key) {
  KeyFile keys = Load(file);
  // Escapes keep a text's leading blanks (text 108 starts with four).
  gchar* value = g_key_file_get_string(keys.get(), section.c_str(), key.c_str(), nullptr);
  if (value == nullptr) return std::string();
  std::string out(value);
  // GLib hands over an allocated copy, so it is freed here once out holds the text.
  g_free(value);
  return out;
}

}  // namespace

bool Settings::GetString(const std::string& section, const std::string& key, const std::wstring& defaultValue,
                         std::wstring& out) const {
  const std::string value = Raw(file_, section, key);
  if (value.empty()) {
    out = defaultValue;
    return false;
  }
  out = FromUtf8(value);
  return true;
}

bool Settings::GetInt(const std::string& section, const std::string& key, int defaultValue, int& out) const {
  out = defaultValue;
  const std::string value = Raw(file_, section, key);
  std::size_t at = 0;
  if (at < value.size() && (value[at] == '-' || value[at] == '+')) ++at;
  if (at == value.size()) return false;
  // Digits are checked by hand because strtoll would accept leading blanks and stop quietly at
  // trailing text: "12a" is refused here, not read as 12.
  for (std::size_t i = at; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return false;
  }
  // strtoll sets errno on overflow but never clears it, so an older ERANGE would spoil a good
  // value. "2147483648" fits long long, yet exceeds INT_MAX and leaves the default in out.
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(value.c_str(), &end, 10);
  if (errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  out = static_cast<int>(number);
  return true;
}

void Settings::SetString(const std::string& section, const std::string& key, const std::wstring& value) {
  std::error_code ignored;
  // A folder that cannot be made is not reported here; the save below then fails and throws.
  std::filesystem::create_directories(file_.parent_path(), ignored);
  KeyFile keys = Load(file_);
  // Escaped: a line break in the text stays in the value instead of
  // starting a key of the text's own.
  g_key_file_set_string(keys.get(), section.c_str(), key.c_str(), ToUtf8(value).c_str());
  GError* error = nullptr;
  if (!g_key_file_save_to_file(keys.get(), file_.c_str(), &error)) {
    const std::string why = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw PellwickException("Can't write the settings file " + file_.string() + ": " + why);
  }
}

void Settings::SetInt(const std::string& section, const std::string& key, int value) {
  SetString(section, key, std::to_wstring(value));
}

std::wstring AppSettings::GetApplicationName() const {
  std::wstring name;
  GetString("general", "applicationname", kDefaultApplicationName, name);
  return name;
}

std::filesystem::path UserSettings::DefaultFile() {
  return std::filesystem::path(g_get_user_config_dir()) / "VozeRudiv" / "mail-addin.ini";
}

}  // namespace pellwick
