#pragma once

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

// Runs `call`, which hands peer input to a session and its owners, for a
// callback of the stack: what it throws is logged on "session" and goes
// no further. False when it threw.
template <typename Call>
bool GuardedCall(const wchar_t* where, Call&& call) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::session) << where << L". Got exception, " << brisol::Utf8ToWide(e.what());
  } catch (...) {
    BLOG_ERROR(brisol::log_channel::session) << where << L". Got an unknown exception";
  }
  return false;
}

}  // namespace mdl
