// Any bytes as a typing notice: reading never fails, and once written from
// its model the notice reads and writes back unchanged.
#include <cstdlib>

#include "fuzz_body.h"
#include "sip_manager/bodies/is_composing_contents.h"

namespace {

std::string ReadAndWrite(const std::string& bytes) {
  const auto body = bodyfuzz::Received<IsComposingContents>(bytes);
  (void)body.IsActive();
  (void)body.GetRefresh();
  return bodyfuzz::Written(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto written = ReadAndWrite(std::string(reinterpret_cast<const char*>(data), size));
  const auto again = ReadAndWrite(written);
  if (ReadAndWrite(again) != again) std::abort();
  return 0;
}
