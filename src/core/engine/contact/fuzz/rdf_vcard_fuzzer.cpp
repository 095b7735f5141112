// The server's RDF vCards, fetched or read back from the cache: any bytes
// either give a record or throw one of the readers' two exceptions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/contact/http_vcard_fetcher.h"
#include "sip_manager/xml/xml_exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    mdl::HttpVcardFetcher::ConvertToContactInfo(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const XMLSAX::ParseException&) {
  } catch (const XMLSAX::InternalException&) {
  }
  return 0;
}
