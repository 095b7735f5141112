#pragma once
// Checks of conditions that ordinary input cannot break. A failed check
// writes "An assertion failed: <expression>" on the "engine" channel,
// flushes the log files and ends the process. Boost's own BOOST_ASSERTs
// end up here too (the build defines BOOST_ENABLE_ASSERT_HANDLER).

#include <boost/assert.hpp>

namespace mdl {

[[noreturn]] void OnAssertionFailed(const char* expression, const char* message, const char* function,
                                    const char* file, long line);

}  // namespace mdl

#define EngineAssert(expr) BOOST_ASSERT(expr)
#define EngineAssertMsg(expr, msg) BOOST_ASSERT_MSG(expr, msg)
