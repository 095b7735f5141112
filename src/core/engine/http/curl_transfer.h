#pragma once
// One libcurl easy handle and what libcurl needs kept beside it. Carries
// libcurl types: include it only from the HTTP layer's sources.

#include <list>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <curl/curl.h>

namespace mdl {

// Options go straight to libcurl, which copies every string it is given; only
// the header lines' list must outlive the transfer, and the handle keeps it.
// `context` is for the one who runs the transfer: libcurl's callbacks get the
// handle, and through it whatever that one needs. Held by a shared pointer.
class CurlTransfer : public boost::enable_shared_from_this<CurlTransfer>, private boost::noncopyable {
 public:
  // Throws std::bad_alloc when libcurl cannot make a handle. Made with
  // CURLOPT_NOSIGNAL: without it libcurl ignores SIGPIPE around its own work,
  // releasing the handle included, and then restores it process-wide.
  CurlTransfer();
  ~CurlTransfer();

  CURL* Get() const { return easy_; }
  // Replaces the request's header lines with these (none: libcurl's own only).
  void SetHeaderLines(const std::list<std::string>& lines);
  // Makes the handle as good as new for another request: libcurl's options
  // back to its defaults (credentials and body included), no header lines and
  // no cookies, which libcurl keeps across its own reset. Its buffers stay,
  // and that is the gain over a new handle. Only for a handle in no multi
  // handle.
  void Reset();

  void* context = nullptr;

 private:
  CURL* const easy_;
  curl_slist* headerLines_ = nullptr;
};

}  // namespace mdl
