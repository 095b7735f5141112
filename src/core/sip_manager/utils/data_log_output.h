#pragma once
// Writes a byte string of the SIP layer into a log record, each byte as the
// character of its value and credentials masked (brisolutils/log_mask.h):
//   BLOG_DEBUG(channel) << L"Contact " << data;

#include <ostream>

#include "resip/data.h"

namespace resip {

std::wostream& operator<<(std::wostream& out, const Data& data);

}  // namespace resip
