/*
 * Translates between SIP method names and MethodTypes through one table, in which a method's enum
 * value is its index.
 */
#include "resip/method_types.h"

#include <array>

namespace resip {
namespace {

const std::array<Data, MAX_METHODS>& names() {
  // Must keep the order of the enum; a swapped pair would exchange two methods in both directions.
  static const std::array<Data, MAX_METHODS> table = {
      "UNKNOWN", "ACK",     "BYE",   "CANCEL",   "INFO",      "INVITE", "MESSAGE", "NOTIFY",
      "OPTIONS", "PRACK",   "PUBLISH", "REFER",  "REGISTER", "SUBSCRIBE", "UPDATE"};
  return table;
}

}  // namespace

MethodTypes getMethodType(std::string_view name) {
  for (int i = UNKNOWN + 1; i < MAX_METHODS; ++i)
    if (names()[i].view() == name) return static_cast<MethodTypes>(i);
  return UNKNOWN;
}

// A value from MAX_METHODS up would index past the table, so it is named as UNKNOWN.
const Data& getMethodName(MethodTypes method) { return names()[method < MAX_METHODS ? method : UNKNOWN]; }

}  // namespace resip
