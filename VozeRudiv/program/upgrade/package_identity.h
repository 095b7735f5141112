#pragma once

#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>

namespace mdl {

// What a Debian package says it is: its control fields "Package" and
// "Version".
struct PackageIdentity {
  std::string name;
  std::string version;
};

// The identity of the package file, read by `dpkg-deb --field` (started
// directly, no shell; its output bounded); nothing, with the reason, when
// the file is no package dpkg-deb reads or lacks either field.
std::optional<PackageIdentity> ReadPackageIdentity(const boost::filesystem::path& package, std::string* why);

// Whether a package version is the announced version: the same text, or
// the same with an epoch ("2:") before it or a packaging revision ("-1")
// after it. No ordering: an older or a newer package is not the announced
// one.
bool IsAnnouncedVersion(const std::string& packageVersion, const std::string& announced);

}  // namespace mdl
