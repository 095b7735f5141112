#pragma once

#include <string>

#include "resip/base_exception.h"

namespace resip {

class DnsUtil {
 public:
  class Exception : public BaseException {
   public:
    using BaseException::BaseException;
    const char* name() const noexcept override { return "DnsUtil::Exception"; }
  };

  // The local host's name; throws Exception when the system cannot tell it.
  // The program may install its own query in place of the plain one.
  static std::string getLocalHostName();
  using LocalHostNameQuery = std::string (*)();
  static void setLocalHostNameQuery(LocalHostNameQuery query);

  // The socket layer's one-time start-up (nothing to do on this system).
  static void initNetwork() {}
};

}  // namespace resip
