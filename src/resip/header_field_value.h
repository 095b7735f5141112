#pragma once

#include <cstddef>

#include "resip/data.h"

namespace resip {

// The raw bytes of a received header value or body. It owns a copy, so a
// value made from it outlives the buffer (and the callback) it came from.
class HeaderFieldValue {
 public:
  HeaderFieldValue() = default;
  HeaderFieldValue(const char* bytes, std::size_t length) : bytes_(bytes, length) {}
  explicit HeaderFieldValue(const Data& bytes) : bytes_(bytes) {}

  const char* getBuffer() const { return bytes_.data(); }
  std::size_t getLength() const { return bytes_.size(); }
  const Data& data() const { return bytes_; }

 private:
  Data bytes_;
};

}  // namespace resip
