/*
 * Keeps an easy handle and the header list it points to in step: a list is freed only after the
 * handle has let go of it.
 */
#include "engine/http/curl_transfer.h"

#include <new>

namespace mdl {

CurlTransfer::CurlTransfer() : easy_(curl_easy_init()) {
  if (!easy_) throw std::bad_alloc();
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
}

CurlTransfer::~CurlTransfer() {
  curl_easy_cleanup(easy_);
  curl_slist_free_all(headerLines_);
}

void CurlTransfer::SetHeaderLines(const std::list<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) {
    // A failed append returns null and leaves the old list whole, so `list` must still hold it to
    // be freed.
    curl_slist* longer = curl_slist_append(list, line.c_str());
    if (!longer) {
      curl_slist_free_all(list);
      throw std::bad_alloc();
    }
    list = longer;
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, list);
  curl_slist_free_all(headerLines_);
  headerLines_ = list;
}

void CurlTransfer::Reset() {
  curl_easy_setopt(easy_, CURLOPT_COOKIELIST, "ALL");
  curl_easy_reset(easy_);
  // The reset above also cleared this option, which the constructor sets only once.
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headerLines_);
  headerLines_ = nullptr;
  context = nullptr;
}

}  // namespace mdl
