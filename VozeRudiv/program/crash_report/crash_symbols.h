#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace crashreport {

// Names the return addresses of a report's stack from the debugging
// information of the files its mappings list: function (demangled) and,
// where known, source file and line. Run in a process of its own after the
// crash, never in the dying one (libdw reads files and allocates). Appends
// the section "Named stack:" to the report and returns it; empty when the
// report has no stack or nothing could be named. The report must be a
// regular file (not a link); throws std::runtime_error when it cannot be
// read or written.
std::string NameStack(const boost::filesystem::path& report);

// The report a crash message names ("... saved in '<path>'"), empty when it
// names none.
boost::filesystem::path ReportOfMessage(const std::string& message);

}  // namespace crashreport
