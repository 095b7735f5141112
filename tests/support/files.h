#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace testsupport {

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string ReadFile(const boost::filesystem::path& file);

// A path as the engine's wide text.
std::wstring WidePath(const boost::filesystem::path& path);

}  // namespace testsupport
