#pragma once

namespace mdl {

// Delays between attempts that fail the same way: the first, then twice the
// last, never over the cap, until a success resets it.
class RetryBackOff {
 public:
  RetryBackOff(unsigned firstMs, unsigned capMs) : first_(firstMs), cap_(capMs), next_(firstMs) {}

  // The delay before the next attempt; the one after it doubles.
  unsigned Next() {
    const unsigned delay = next_;
    next_ = next_ > cap_ / 2 ? cap_ : next_ * 2;
    return delay;
  }
  void Reset() { next_ = first_; }

 private:
  const unsigned first_;
  const unsigned cap_;
  unsigned next_;
};

}  // namespace mdl
