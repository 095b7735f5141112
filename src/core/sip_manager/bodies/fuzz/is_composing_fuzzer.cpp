// Any bytes as a typing notice: reading never fails, and once written from
// its model the notice reads and writes back unchanged.
#include "fuzz_body.h"
#include "sip_manager/bodies/is_composing_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bodyfuzz::CheckWrittenFormIsStable<IsComposingContents>(data, size, [](const IsComposingContents& body) {
    (void)body.IsActive();
    (void)body.GetRefresh();
  });
  return 0;
}
