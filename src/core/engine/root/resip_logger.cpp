#include "engine/root/resip_logger.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

brisol::logging::Level LevelOf(resip::Log::Level level) {
  switch (level) {
    case resip::Log::Crit:
      return brisol::logging::fatal;
    case resip::Log::Err:
      return brisol::logging::error;
    case resip::Log::Warning:
      return brisol::logging::warning;
    case resip::Log::Info:
      return brisol::logging::info;
    case resip::Log::Debug:
      return brisol::logging::debug;
    default:
      return brisol::logging::trace;
  }
}

}  // namespace

bool ResipLogger::operator()(resip::Log::Level level, const resip::Log::Subsystem&, const std::string&,
                             const char* file, int line, const std::string& message, const std::string&) {
  if (!enabled_) return false;
  try {
    const std::wstring text = brisol::Utf8ToWide(message);
    // The stack writes lines for every message it takes and sends (the
    // messages themselves among them): a storm of them is summarised.
    brisol::logging::Record record(brisol::log_channel::resiprocate, LevelOf(level),
                                   brisol::logging::Record::PerMessage);
    if (record.IsOpen()) {
      record.Stream(line, file ? file : "", "") << text;
      record.Push();
    }
  } catch (...) {
    // A record that cannot be written is lost; the SIP layer goes on.
  }
  return false;
}

}  // namespace mdl
