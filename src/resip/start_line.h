#pragma once

#include "resip/data.h"
#include "resip/method_types.h"
#include "resip/uri.h"

namespace resip {

class ParseBuffer;

// "INVITE sip:bob@example.com SIP/2.0".
class RequestLine {
 public:
  RequestLine() = default;
  RequestLine(MethodTypes method, const Uri& uri);

  MethodTypes method() const { return method_; }
  // Setting a method by type also sets its name.
  void setMethod(MethodTypes method);
  // The method's name as written, also for methods this layer does not know.
  const Data& unknownMethodName() const { return methodName_; }
  void setMethodName(const Data& name);
  const Uri& uri() const { return uri_; }
  Uri& uri() { return uri_; }
  const Data& getSipVersion() const { return version_; }

  void parse(ParseBuffer& pb);
  std::ostream& encode(std::ostream& out) const;

 private:
  MethodTypes method_ = UNKNOWN;
  Data methodName_;
  Uri uri_;
  Data version_ = "SIP/2.0";
};

// "SIP/2.0 180 Ringing".
class StatusLine {
 public:
  StatusLine() = default;
  StatusLine(int code, const Data& reason) : code_(code), reason_(reason) {}

  int responseCode() const { return code_; }
  int& responseCode() { return code_; }
  // Same as responseCode.
  int statusCode() const { return code_; }
  const Data& reason() const { return reason_; }
  Data& reason() { return reason_; }
  const Data& getSipVersion() const { return version_; }

  void parse(ParseBuffer& pb);
  std::ostream& encode(std::ostream& out) const;

 private:
  int code_ = 0;
  Data reason_;
  Data version_ = "SIP/2.0";
};

}  // namespace resip
