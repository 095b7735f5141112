#pragma once

#include <string_view>

#include "resip/data.h"

namespace resip {

// The names of parameters of URIs and header values, by the kind of value
// they carry. Built-in ones are constants (safe to use from any static
// initialiser); the program makes its own as ExtensionParameter objects.

// A text value: ";transport=TCP".
class DataParameter {
 public:
  constexpr explicit DataParameter(const char* name) : name_(name) {}
  constexpr std::string_view name() const { return name_; }

 private:
  const char* name_;
};

// A text value written in double quotes: ";text=\"Busy Here\"".
class QuotedDataParameter {
 public:
  constexpr explicit QuotedDataParameter(const char* name) : name_(name) {}
  constexpr std::string_view name() const { return name_; }

 private:
  const char* name_;
};

// A parameter without value: ";lr".
class ExistsParameter {
 public:
  constexpr explicit ExistsParameter(const char* name) : name_(name) {}
  constexpr std::string_view name() const { return name_; }

 private:
  const char* name_;
};

// An unsigned number: ";expires=3600".
class UInt32Parameter {
 public:
  constexpr explicit UInt32Parameter(const char* name) : name_(name) {}
  constexpr std::string_view name() const { return name_; }

 private:
  const char* name_;
};

// A parameter outside the built-in set; its value is text or empty
// (";x-recording" has none).
class ExtensionParameter {
 public:
  explicit ExtensionParameter(const Data& name) : name_(name) {}
  std::string_view name() const { return name_.view(); }
  const Data& getName() const { return name_; }

 private:
  Data name_;
};

inline constexpr DataParameter p_user("user");
inline constexpr DataParameter p_transport("transport");
inline constexpr DataParameter p_method("method");
inline constexpr DataParameter p_maddr("maddr");
inline constexpr UInt32Parameter p_ttl("ttl");
inline constexpr ExistsParameter p_lr("lr");
inline constexpr DataParameter p_tag("tag");
inline constexpr DataParameter p_toTag("to-tag");
inline constexpr DataParameter p_fromTag("from-tag");
inline constexpr ExistsParameter p_earlyOnly("early-only");
inline constexpr DataParameter p_branch("branch");
inline constexpr DataParameter p_received("received");
inline constexpr DataParameter p_reason("reason");
inline constexpr UInt32Parameter p_cause("cause");
inline constexpr QuotedDataParameter p_text("text");
inline constexpr ExistsParameter p_isFocus("isfocus");
inline constexpr UInt32Parameter p_expires("expires");
inline constexpr UInt32Parameter p_duration("duration");
inline constexpr UInt32Parameter p_retryAfter("retry-after");
inline constexpr DataParameter p_q("q");
inline constexpr DataParameter p_id("id");
inline constexpr DataParameter p_boundary("boundary");
inline constexpr DataParameter p_charset("charset");
inline constexpr DataParameter p_type("type");
inline constexpr DataParameter p_start("start");
inline constexpr DataParameter p_handling("handling");
inline constexpr ExistsParameter p_ob("ob");
inline constexpr UInt32Parameter p_regid("reg-id");
inline constexpr QuotedDataParameter p_instance("+sip.instance");
inline constexpr DataParameter p_gr("gr");
inline constexpr DataParameter p_rinstance("rinstance");
inline constexpr DataParameter p_pubGruu("pub-gruu");
inline constexpr DataParameter p_tempGruu("temp-gruu");

}  // namespace resip
