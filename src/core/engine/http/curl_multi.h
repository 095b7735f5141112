#pragma once
// libcurl's multi handle for the HTTP manager's thread. Carries libcurl
// types: include it only from the HTTP layer's sources.

#include <map>
#include <memory>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <curl/curl.h>

namespace mdl {

class CurlTransfer;

// Owns a CURLM and a reference to every easy handle added to it, so a handle
// lives at least as long as libcurl works on it. curlpp's own multi class
// offers neither the time-out nor the poll with an extra descriptor.
//
// One thread only. Errors of libcurl throw curlpp::RuntimeError.
class CurlMulti : private boost::noncopyable {
 public:
  typedef boost::shared_ptr<CurlTransfer> Handle;
  struct Finished {
    Handle handle;
    CURLcode code;
  };

  // The idle connections kept for reuse, however few transfers run.
  static constexpr long kIdleConnections = 32;

  // Null when libcurl cannot make a multi handle.
  static std::unique_ptr<CurlMulti> Create();
  // Takes every handle out first, which ends their transfers.
  ~CurlMulti();

  void Add(const Handle& handle);
  // False when the handle is not in this multi handle.
  bool Remove(const Handle& handle);
  // Runs the transfers as far as they can go without waiting.
  void Perform();
  // Waits until a transfer's socket or `extraFd` is readable or libcurl's
  // next time-out, at most `timeoutMs`; `extraReady` tells whether `extraFd`
  // is readable. False when the wait failed.
  bool Poll(int extraFd, int timeoutMs, bool& extraReady);
  // The transfers that have ended, taken out of the multi handle.
  std::vector<Finished> TakeFinished();
  // Every handle in it.
  std::vector<Handle> Handles() const;

 private:
  explicit CurlMulti(CURLM* multi) : multi_(multi) {}

  CURLM* const multi_;
  std::map<CURL*, Handle> handles_;
};

}  // namespace mdl
