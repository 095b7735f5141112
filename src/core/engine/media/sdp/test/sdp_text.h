#pragma once
// SDP documents written out as text in the tests.

#include <gtest/gtest.h>

#include <string>

#include "resip/sdp_contents.h"

namespace sdptest {

inline resip::SdpContents Sdp(const std::string& text) {
  return resip::SdpContents(resip::HeaderFieldValue(resip::Data(text)), resip::SdpContents::getStaticType());
}

// `text` with the first `from` replaced by `to`; a `from` that is not there
// fails the test.
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace sdptest
