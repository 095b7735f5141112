#pragma once
// Names and types of the attributes a record carries. Shared by the
// statement that makes records and the formatter that writes them.

#include <cstdint>

#include <boost/log/sources/severity_channel_logger.hpp>

#include "brisolutils/log_channel.h"

namespace brisol {
namespace logging {
namespace attr {

// Registered on the core for every record.
inline constexpr char kLineId[] = "LineID";        // unsigned, from 1; not written
inline constexpr char kTimeStamp[] = "TimeStamp";  // boost::posix_time::ptime, local time
inline constexpr char kThreadId[] = "ThreadID";    // std::uint32_t, the kernel's thread id
inline constexpr char kScope[] = "Scope";          // named scopes; not written

// Set by the logger.
inline constexpr char kSeverity[] = "Severity";  // int
inline constexpr char kChannel[] = "Channel";    // const LogChannel*

// Attached by the logging statement.
inline constexpr char kLine[] = "Line";          // int
inline constexpr char kFile[] = "File";          // std::string
inline constexpr char kFunction[] = "Function";  // std::string
inline constexpr char kUseCase[] = "UseCase";    // std::wstring
inline constexpr char kMessage[] = "Message";    // std::wstring (or std::string)

}  // namespace attr

using Logger = boost::log::sources::wseverity_channel_logger_mt<int, const LogChannel*>;

// The process-wide logger, made on first use.
Logger& TheLogger();

}  // namespace logging
}  // namespace brisol
