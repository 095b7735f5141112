#pragma once

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace platform {

// The PRETTY_NAME of the first of the os-release files that can be read, or
// "Linux" (what os-release prescribes in its absence).
std::wstring PrettyNameFrom(const std::vector<boost::filesystem::path>& osReleaseFiles);

}  // namespace platform
