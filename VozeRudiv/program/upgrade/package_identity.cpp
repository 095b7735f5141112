#include "program/upgrade/package_identity.h"

#include <cctype>
#include <map>
#include <sstream>

#include <boost/filesystem/operations.hpp>
#include <glib.h>

namespace mdl {
namespace {

constexpr std::size_t kMostOutput = 4096;

bool IsRevision(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '+' && c != '~') return false;
  return true;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<PackageIdentity> ReadPackageIdentity(const boost::filesystem::path& package, std::string* why) {
  const auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return std::nullopt;
  };
  // An absolute path never reads as an option of dpkg-deb.
  const std::string file = boost::filesystem::absolute(package).string();
  gchar* argv[] = {const_cast<gchar*>("dpkg-deb"), const_cast<gchar*>("--field"), const_cast<gchar*>(file.c_str()),
                   const_cast<gchar*>("Package"), const_cast<gchar*>("Version"), nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean started = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                                        &status, &error);
  const std::string output = out ? out : "";
  const std::string errors = err ? err : "";
  g_free(out);
  g_free(err);
  if (!started) {
    const std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("dpkg-deb cannot be started: " + message);
  }
  if (!g_spawn_check_wait_status(status, nullptr))
    return fail("not a package dpkg-deb can read: " + Trimmed(errors.substr(0, 200)));
  if (output.size() > kMostOutput) return fail("the package's fields are too long");
  // With two fields asked for, dpkg-deb writes "Name: value" lines.
  std::map<std::string, std::string> fields;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || line.empty() || line[0] == ' ') continue;
    fields.emplace(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
  }
  PackageIdentity identity{fields["Package"], fields["Version"]};
  if (identity.name.empty() || identity.version.empty()) return fail("the package names no Package or no Version");
  return identity;
}

bool IsAnnouncedVersion(const std::string& packageVersion, const std::string& announced) {
  if (announced.empty()) return false;
  std::string upstream = packageVersion;
  const auto colon = upstream.find(':');
  if (colon != std::string::npos) {
    const std::string epoch = upstream.substr(0, colon);
    if (epoch.empty() || epoch.find_first_not_of("0123456789") != std::string::npos) return false;
    upstream.erase(0, colon + 1);
  }
  if (upstream == announced) return true;
  return upstream.size() > announced.size() + 1 && upstream.compare(0, announced.size(), announced) == 0 &&
         upstream[announced.size()] == '-' && IsRevision(upstream.substr(announced.size() + 1));
}

}  // namespace mdl
