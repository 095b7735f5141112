#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "resip/data.h"
#include "resip/parameter_list.h"
#include "resip/parameter_types.h"

namespace resip {

class ParseBuffer;

// Writes an unsigned parameter through `param(p_expires) = 3600` and reads
// it as a number.
class UInt32ParameterRef {
 public:
  explicit UInt32ParameterRef(ParameterList::Parameter& p) : parameter_(p) {}
  UInt32ParameterRef& operator=(std::uint32_t value);
  operator std::uint32_t() const;

 private:
  ParameterList::Parameter& parameter_;
};

// The base of every parsed header value and of URIs: parsing, writing and
// the parameters. A const `param` of a missing parameter throws
// ParseException; a non-const one adds it.
class ParserCategory {
 public:
  virtual ~ParserCategory() = default;

  // Reads the whole buffer; throws ParseException on text the grammar does
  // not allow.
  virtual void parse(ParseBuffer& pb) = 0;
  virtual std::ostream& encodeParsed(std::ostream& out) const = 0;
  std::ostream& encode(std::ostream& out) const { return encodeParsed(out); }

  template <typename P>
  bool exists(const P& p) const {
    return params_.find(p.name()) != nullptr;
  }
  template <typename P>
  void remove(const P& p) {
    params_.remove(p.name());
  }

  Data& param(const DataParameter& p) { return valueOf(p.name(), false); }
  const Data& param(const DataParameter& p) const { return valueOf(p.name()); }
  Data& param(const QuotedDataParameter& p) { return valueOf(p.name(), true); }
  const Data& param(const QuotedDataParameter& p) const { return valueOf(p.name()); }
  Data& param(const ExtensionParameter& p) { return valueOf(p.name(), false); }
  const Data& param(const ExtensionParameter& p) const { return valueOf(p.name()); }
  // Adds a parameter that has no value.
  void param(const ExistsParameter& p);
  UInt32ParameterRef param(const UInt32Parameter& p);
  std::uint32_t param(const UInt32Parameter& p) const;

  void clearParameters() { params_.clear(); }
  const ParameterList& parameters() const { return params_; }

 protected:
  ParserCategory() = default;
  ParserCategory(const ParserCategory&) = default;
  ParserCategory& operator=(const ParserCategory&) = default;

  ParameterList params_;

 private:
  Data& valueOf(std::string_view name, bool quoted);
  const Data& valueOf(std::string_view name) const;
};

std::ostream& operator<<(std::ostream& out, const ParserCategory& value);

}  // namespace resip
