#include "engine/http/transfer_result_text.h"

#include <curl/curl.h>

#include "brisolutils/text_conversions.h"

namespace mdl {

std::wstring TransferResultText(long curlCode) {
  return brisol::Utf8ToWide(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
}

}  // namespace mdl
