/*
 * Maps header names to Type values and back from one constant table. While compiling, each row is
 * entered under a hash of its long name and, if it has one, under its compact letter; a clash
 * stops the build. At run time a name lookup costs one array read and at most one name comparison,
 * and the other queries index the table by Type after a range check.
 */
#include "resip/headers.h"

#include <array>
#include <utility>


namespace resip::Headers {
namespace {

// A row belongs to the Type of the same number, so a new header goes at the same place in both
// lists; the compiler does not notice two swapped rows. A compact of 0 means no short form.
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

// Folds ASCII letters only, whatever the locale, and works at compile time too, so building the
// table and searching it hash alike.
constexpr unsigned lowerAscii(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

// Names are found by a perfect hash over their length and three of their
// letters (first, middle, last) without regard to case; the factors were
// chosen so that no two long names share a slot, which the build checks.
constexpr std::size_t kSlots = 128;

// The name must not be empty. "To" gives 2*3 + 116 + 111*15 + 111*25 = 4562, and 4562 % 128 is
// slot 82.
constexpr std::size_t slotOf(std::string_view name) {
  return (name.size() * 3 + lowerAscii(name.front()) + lowerAscii(name.back()) * 15 +
          lowerAscii(name[name.size() / 2]) * 25) %
         kSlots;
}

struct Lookup {
  // A signed char holds UNKNOWN (-1) as well as the Type numbers, which end at 45.
  std::array<signed char, kSlots> byName{};
  std::array<signed char, 26> byCompact{};
  bool perfect = true;
};

constexpr Lookup makeLookup() {
  Lookup lookup;
  lookup.byName.fill(UNKNOWN);
  lookup.byCompact.fill(UNKNOWN);
  for (std::size_t i = 0; i < kInfo.size(); ++i) {
    signed char& slot = lookup.byName[slotOf(kInfo[i].name)];
    if (slot != UNKNOWN) lookup.perfect = false;
    slot = static_cast<signed char>(i);
    if (kInfo[i].compact) {
      signed char& compact = lookup.byCompact[static_cast<std::size_t>(kInfo[i].compact - 'a')];
      if (compact != UNKNOWN) lookup.perfect = false;
      compact = static_cast<signed char>(i);
    }
  }
  return lookup;
}

constexpr Lookup kLookup = makeLookup();
static_assert(kLookup.perfect, "two header names share a slot: choose other factors in slotOf");

bool sameName(std::string_view known, std::string_view name) {
  if (known.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (lowerAscii(known[i]) != lowerAscii(name[i])) return false;
  return true;
}

}  // namespace

// UNKNOWN and MAX_HEADERS give an empty view; the other views point to string literals and stay
// valid for the whole run.
std::string_view getName(Type type) { return type >= 0 && type < MAX_HEADERS ? kInfo[type].name : std::string_view(); }

Type getType(std::string_view name) {
  if (name.empty()) return UNKNOWN;
  if (name.size() == 1) {
    const unsigned c = lowerAscii(name[0]);
    // 't' or 'T' reads entry 19, which is To; a letter that no row claims still holds UNKNOWN.
    return c >= 'a' && c <= 'z' ? static_cast<Type>(kLookup.byCompact[c - 'a']) : UNKNOWN;
  }
  const int i = kLookup.byName[slotOf(name)];
  // An extension header can hash to a used slot, so the full name must match before the Type is
  // returned.
  return i != UNKNOWN && sameName(kInfo[static_cast<std::size_t>(i)].name, name) ? static_cast<Type>(i) : UNKNOWN;
}

bool isCommaTokenizing(Type type) { return type >= 0 && type < MAX_HEADERS && kInfo[type].commaTokenizing; }

bool isMulti(Type type) { return type >= 0 && type < MAX_HEADERS && kInfo[type].multi; }

}  // namespace resip::Headers
