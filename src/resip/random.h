#pragma once

namespace resip {

class Random {
 public:
  // A uniformly distributed non-negative int (an SDP origin version, a tag).
  static int getRandom();
};

}  // namespace resip
