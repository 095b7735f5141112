#include "brisolutils/engine_assert.h"

#include <cstdlib>

#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

void OnAssertionFailed(const char* expression, const char* /*message*/, const char* function, const char* file,
                       long line) {
  {
    brisol::logging::Record record(brisol::log_channel::engine, brisol::logging::error);
    if (record.IsOpen()) {
      record.Stream(static_cast<int>(line), file, function)
          << L"An assertion failed: " << brisol::Utf8ToWide(expression ? expression : "");
      record.Push();
    }
  }
  brisol::Logging::Instance()->FlushLogFiles();
  std::abort();
}

}  // namespace mdl

namespace boost {

void assertion_failed(const char* expr, const char* function, const char* file, long line) {
  mdl::OnAssertionFailed(expr, nullptr, function, file, line);
}

void assertion_failed_msg(const char* expr, const char* msg, const char* function, const char* file, long line) {
  mdl::OnAssertionFailed(expr, msg, function, file, line);
}

}  // namespace boost
