#pragma once

#include "resip/data.h"

namespace resip {

class Helper {
 public:
  // The standard reason phrase of a status code (200 "OK", 180 "Ringing");
  // "Unknown" for codes no RFC names.
  static Data getResponseCodeReason(int code);
};

}  // namespace resip
