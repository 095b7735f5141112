// Any bytes as a presence document: reading either fails with one of the
// documented exceptions or gives a model whose written document reads back,
// and writing what was read back is stable.
#include <cstdlib>

#include "fuzz_body.h"
#include "resip/parse_exception.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace {

bool Read(const mdl::PidfContents& body) {
  try {
    body.GetPresence();
    return true;
  } catch (const XMLSAX::Exception&) {
  } catch (const resip::ParseException&) {
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto body = bodyfuzz::Received<mdl::PidfContents>(data, size);
  if (!Read(body)) return 0;
  (void)body.GetSearchMatches();
  const auto once = bodyfuzz::Written(body);
  const auto again = bodyfuzz::Received<mdl::PidfContents>(once);
  if (!Read(again)) std::abort();
  const auto twice = bodyfuzz::Written(again);
  const auto thrice = bodyfuzz::Received<mdl::PidfContents>(twice);
  if (!Read(thrice) || bodyfuzz::Written(thrice) != twice) std::abort();
  return 0;
}
