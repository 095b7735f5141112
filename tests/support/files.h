#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace testsupport {

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string ReadFile(const boost::filesystem::path& file);

// Writes the file byte for byte, making the folders it lies in; fails the
// calling test when it cannot.
void WriteFile(const boost::filesystem::path& file, const std::string& bytes);

// A path as the engine's wide text.
std::wstring WidePath(const boost::filesystem::path& path);

}  // namespace testsupport
