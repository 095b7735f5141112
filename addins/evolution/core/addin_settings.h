#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace pellwick {

// A settings file could not be written.
class PellwickException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One settings file in the desktop's key-file format ("[section]",
// "key=value", UTF-8). Nothing is cached: every read and write goes to the
// file, so two mail-client windows see each other's changes. A value that
// is present but empty counts as absent.
class Settings {
 public:
  explicit Settings(std::filesystem::path file) : file_(std::move(file)) {}
  virtual ~Settings() = default;

  const std::filesystem::path& File() const { return file_; }

  // True with the stored text; false with `out` set to the default.
  bool GetString(const std::string& section, const std::string& key, const std::wstring& defaultValue,
                 std::wstring& out) const;
  bool GetString(const std::string& section, const std::string& key, std::wstring& inOut) const {
    return GetString(section, key, std::wstring(inOut), inOut);
  }
  // `out` takes the default first; true and replaced only for a decimal
  // integer (optional sign, digits only) within 32 bits.
  bool GetInt(const std::string& section, const std::string& key, int defaultValue, int& out) const;
  bool GetInt(const std::string& section, const std::string& key, int& out) const {
    return GetInt(section, key, 0, out);
  }

  // Throws PellwickException when the file cannot be written (its folder is
  // made when missing). The file is replaced as a whole, never left half
  // written.
  void SetString(const std::string& section, const std::string& key, const std::wstring& value);
  void SetInt(const std::string& section, const std::string& key, int value);
  // Every write is on disk when SetString returns; kept for callers that
  // end a batch of writes.
  void Flush() {}

 private:
  std::filesystem::path file_;
};

// The program's branding file; the module reads only the application name.
class AppSettings : public Settings {
 public:
  static constexpr wchar_t kDefaultApplicationName[] = L"Halvex Developer Build";
  using Settings::Settings;
  std::wstring GetApplicationName() const;
};

// The user's own settings of the module: the call bar's texts and its
// per-window choices.
class UserSettings : public Settings {
 public:
  using Settings::Settings;
  // "<config folder>/VozeRudiv/mail-addin.ini".
  static std::filesystem::path DefaultFile();
};

}  // namespace pellwick
