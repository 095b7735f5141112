// Any bytes as the activation record the server answers with: reading
// either fails with ActivationDataException or gives a record whose stored
// form reads back as the same record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mdl::ActivationData record;
  try {
    record = mdl::ParseActivationData(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const mdl::ActivationDataException&) {
    return 0;
  }
  const std::string stored = brisol::WideToUtf8(mdl::SerializeActivationData(record));
  try {
    if (!(mdl::ParseActivationData(stored) == record)) std::abort();
  } catch (const mdl::ActivationDataException&) {
    std::abort();
  }
  return 0;
}
