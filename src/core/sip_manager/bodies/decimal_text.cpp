#include "sip_manager/bodies/decimal_text.h"

#include <boost/lexical_cast/try_lexical_convert.hpp>

namespace mdl {

std::optional<std::int32_t> ParseDecimalInt32(const std::wstring& text) {
  std::int32_t value = 0;
  if (!boost::conversion::try_lexical_convert(text, value)) return std::nullopt;
  return value;
}

}  // namespace mdl
