/*
 * Compares, orders and prints transport addresses. Equality and order use the same four fields, so
 * a map key and an equal tuple always agree.
 */
#include "resip/tuple.h"

#include <ostream>
#include <tuple>

namespace resip {

// An IPv4 address holds no ':', and an empty address counts as V4.
bool Tuple::isV6() const { return address_.view().find(':') != std::string_view::npos; }

bool operator==(const Tuple& a, const Tuple& b) {
  // onlyUseExistingConnection takes no part, here or in the order.
  return a.address_ == b.address_ && a.port_ == b.port_ && a.type_ == b.type_ && a.mFlowKey == b.mFlowKey;
}

bool operator<(const Tuple& a, const Tuple& b) {
  return std::tie(a.address_, a.port_, a.type_, a.mFlowKey) < std::tie(b.address_, b.port_, b.type_, b.mFlowKey);
}

const char* toData(TransportType type) {
  switch (type) {
    case TLS: return "TLS";
    case TCP: return "TCP";
    case UDP: return "UDP";
    default: return "UNKNOWN_TRANSPORT";
  }
}

std::ostream& operator<<(std::ostream& out, const Tuple& tuple) {
  out << "[ " << (tuple.isV6() ? "V6 " : "V4 ");
  // Brackets keep the address apart from the port, as in "[::1]:5060".
  if (tuple.isV6())
    out << '[' << tuple.presentationFormat() << ']';
  else
    out << tuple.presentationFormat();
  return out << ':' << tuple.getPort() << ' ' << toData(tuple.getType()) << " flow " << tuple.mFlowKey << " ]";
}

}  // namespace resip
