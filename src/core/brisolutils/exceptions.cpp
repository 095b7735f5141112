#include "brisolutils/exceptions.h"

#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

// Boost's text for an exception of unknown type names its type; what the
// log has always said for those is the plain "no information" text.
std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const boost::exception& e) {
    return boost::diagnostic_information(e, true);
  } catch (const std::exception& e) {
    return boost::diagnostic_information(e, true);
  } catch (...) {
    return "No diagnostic information available.";
  }
}

}  // namespace

void LogCurrentException(int line, const char* file, const char* function) {
  brisol::logging::Record record(brisol::log_channel::engine, brisol::logging::error);
  if (record.IsOpen()) {
    record.Stream(line, file, function) << L"A CATCH_ALL exception occurred: "
                                        << brisol::Utf8ToWide(CurrentExceptionText());
    record.Push();
  }
}

}  // namespace mdl
