// Any bytes as a multipart body: the first line is the boundary, the rest
// the body. A body that splits writes one that splits into as many parts of
// the same types.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "resip/multipart_mixed_contents.h"
#include "resip/parse_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  resip::Mime type("multipart", "related");
  type.param(resip::p_boundary) = resip::Data(input.substr(0, newline));
  try {
    auto body = resip::Contents::createContents(type, resip::Data(input.substr(newline + 1)));
    auto& multipart = dynamic_cast<resip::MultipartMixedContents&>(*body);
    const auto& parts = multipart.parts();
    for (const auto& part : parts) (void)part->getBodyData();
    const resip::Data written = multipart.getBodyData();
    if (type.param(resip::p_boundary).view().find_first_of("\r\n") != std::string_view::npos) return 0;
    auto again = resip::Contents::createContents(type, written);
    const auto& reread = dynamic_cast<const resip::MultipartMixedContents&>(*again).parts();
    if (reread.size() != parts.size()) std::abort();
    for (std::size_t i = 0; i < parts.size(); ++i)
      if (!(reread[i]->getType() == parts[i]->getType())) std::abort();
  } catch (const resip::ParseException&) {
  }
  return 0;
}
