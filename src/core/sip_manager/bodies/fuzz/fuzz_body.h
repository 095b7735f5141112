#pragma once
// What every body fuzz target shares.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "brisolutils/logging.h"
#include "resip/header_field_value.h"

namespace bodyfuzz {

// The readers log every body; without the logging facility the records
// would all go to the console.
inline void QuietLogging() { static const auto logging = brisol::Logging::Instance(); }

template <class Body>
Body Received(const std::uint8_t* data, std::size_t size) {
  QuietLogging();
  return Body(resip::HeaderFieldValue(reinterpret_cast<const char*>(data), size), Body::getStaticType());
}

template <class Body>
Body Received(const std::string& bytes) {
  return Received<Body>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The body written from its model, whatever it was received as.
template <class Body>
std::string Written(const Body& body) {
  std::ostringstream out;
  body.encodeParsed(out);
  return out.str();
}

// For a body the program writes: once written from its model, whatever the
// input, the body reads and writes back unchanged. `read` asks the body for
// what the program reads of it.
template <class Body, class Read>
void CheckWrittenFormIsStable(const std::uint8_t* data, std::size_t size, Read read) {
  const auto readAndWrite = [&read](const std::string& bytes) {
    const auto body = Received<Body>(bytes);
    read(body);
    return Written(body);
  };
  const auto written = readAndWrite(std::string(reinterpret_cast<const char*>(data), size));
  const auto again = readAndWrite(written);
  if (readAndWrite(again) != again) std::abort();
}

}  // namespace bodyfuzz
