/*
 * Reads and writes parameters through one ParameterList, which keeps numbers as text too. The
 * non-const accessors find or add an entry and return a handle into it; the const ones throw
 * ParseException when it is missing.
 */
#include "resip/parser_category.h"

#include <ostream>

#include "resip/parse_exception.h"

namespace resip {

UInt32ParameterRef& UInt32ParameterRef::operator=(std::uint32_t value) {
  parameter_.value = Data(std::to_string(value));
  parameter_.hasValue = true;
  parameter_.quoted = false;
  return *this;
}

UInt32ParameterRef::operator std::uint32_t() const {
  return static_cast<std::uint32_t>(parameter_.value.convertUnsignedLong());
}

Data& ParserCategory::valueOf(std::string_view name, bool quoted) {
  auto& p = params_.findOrAdd(name);
  // Only an entry without a value takes the quoting of its parameter type; one that has a value
  // keeps the form it already had.
  if (!p.hasValue) {
    p.hasValue = true;
    p.quoted = quoted;
  }
  return p.value;
}

const Data& ParserCategory::valueOf(std::string_view name) const {
  const auto* p = params_.find(name);
  if (!p) throw ParseException("Missing parameter " + std::string(name), __FILE__, __LINE__);
  return p->value;
}

void ParserCategory::param(const ExistsParameter& p) { params_.findOrAdd(p.name()); }

UInt32ParameterRef ParserCategory::param(const UInt32Parameter& p) {
  auto& parameter = params_.findOrAdd(p.name());
  // Starting at "0" lets the returned reference be read as a number before anything is assigned.
  if (!parameter.hasValue) {
    parameter.hasValue = true;
    parameter.value = "0";
  }
  return UInt32ParameterRef(parameter);
}

std::uint32_t ParserCategory::param(const UInt32Parameter& p) const {
  return static_cast<std::uint32_t>(valueOf(p.name()).convertUnsignedLong());
}

std::ostream& operator<<(std::ostream& out, const ParserCategory& value) { return value.encode(out); }

}  // namespace resip
