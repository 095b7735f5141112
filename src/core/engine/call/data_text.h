#pragma once

#include <string>

#include "brisolutils/text_conversions.h"
#include "resip/data.h"

namespace mdl {

// SIP text (UTF-8) as the program's wide text.
inline std::wstring WideOf(const resip::Data& data) {
  return brisol::Utf8ToWide(std::string(data.data(), data.size()));
}

}  // namespace mdl
