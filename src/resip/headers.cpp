#include "resip/headers.h"

#include <array>
#include <utility>

#include "resip/data.h"

namespace resip::Headers {
namespace {

struct Info {
  std::string_view name;
  char compact;
  bool multi;
  bool commaTokenizing;
};

// Indexed by Type.
constexpr std::array<Info, MAX_HEADERS> kInfo = {{
    {"Via", 'v', true, true},
    {"Route", 0, true, true},
    {"Record-Route", 0, true, true},
    {"Max-Forwards", 0, false, false},
    {"To", 't', false, false},
    {"From", 'f', false, false},
    {"Call-ID", 'i', false, false},
    {"CSeq", 0, false, false},
    {"Contact", 'm', true, true},
    {"Expires", 0, false, false},
    {"Min-Expires", 0, false, false},
    {"Event", 'o', false, false},
    {"Subscription-State", 0, false, false},
    {"Refer-To", 'r', false, false},
    {"Referred-By", 'b', false, false},
    {"Replaces", 0, false, false},
    {"Join", 0, false, false},
    {"Reply-To", 0, false, false},
    {"Diversion", 0, true, true},
    {"History-Info", 0, true, true},
    {"P-Asserted-Identity", 0, true, true},
    {"Privacy", 0, true, true},
    {"Reason", 0, true, true},
    {"Warning", 0, true, true},
    {"Subject", 's', false, false},
    {"Alert-Info", 0, true, true},
    {"Answer-Mode", 0, false, false},
    {"Priv-Answer-Mode", 0, false, false},
    {"Supported", 'k', true, true},
    {"Unsupported", 0, true, true},
    {"Require", 0, true, true},
    {"Allow", 0, true, true},
    {"Allow-Events", 'u', true, true},
    {"Accept", 0, true, true},
    {"Accept-Encoding", 0, true, true},
    {"Accept-Language", 0, true, true},
    {"SIP-ETag", 0, false, false},
    {"SIP-If-Match", 0, false, false},
    {"Retry-After", 0, false, false},
    {"User-Agent", 0, false, false},
    {"Server", 0, false, false},
    {"Content-Disposition", 0, false, false},
    {"Content-Transfer-Encoding", 0, false, false},
    {"Content-ID", 0, false, false},
    {"Content-Type", 'c', false, false},
    {"Content-Length", 'l', false, false},
}};

}  // namespace

std::string_view getName(Type type) { return type >= 0 && type < MAX_HEADERS ? kInfo[type].name : std::string_view(); }

Type getType(std::string_view name) {
  if (name.size() == 1) {
    const char c = static_cast<char>(name[0] | 0x20);
    for (std::size_t i = 0; i < kInfo.size(); ++i)
      if (kInfo[i].compact == c) return static_cast<Type>(i);
    return UNKNOWN;
  }
  for (std::size_t i = 0; i < kInfo.size(); ++i)
    if (isEqualNoCase(kInfo[i].name, name)) return static_cast<Type>(i);
  return UNKNOWN;
}

bool isCommaTokenizing(Type type) { return type >= 0 && type < MAX_HEADERS && kInfo[type].commaTokenizing; }

bool isMulti(Type type) { return type >= 0 && type < MAX_HEADERS && kInfo[type].multi; }

}  // namespace resip::Headers
