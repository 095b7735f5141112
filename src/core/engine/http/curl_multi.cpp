#include "engine/http/curl_multi.h"

#include "engine/http/curl_transfer.h"

#include <string>

#include <curlpp/Exception.hpp>

namespace mdl {
namespace {

void Check(CURLMcode code, const char* what) {
  if (code != CURLM_OK) throw curlpp::RuntimeError(std::string(what) + ": " + curl_multi_strerror(code));
}

}  // namespace

std::unique_ptr<CurlMulti> CurlMulti::Create() {
  CURLM* multi = curl_multi_init();
  if (!multi) return nullptr;
  // libcurl keeps four idle connections per transfer still in the handle, so
  // as the last transfers of a burst are taken out it closes nearly all the
  // others, and the next burst connects (and shakes hands) anew.
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kIdleConnections);
  return std::unique_ptr<CurlMulti>(new CurlMulti(multi));
}

CurlMulti::~CurlMulti() {
  for (const auto& entry : handles_) curl_multi_remove_handle(multi_, entry.first);
  curl_multi_cleanup(multi_);
}

void CurlMulti::Add(const Handle& handle) {
  CURL* easy = handle->Get();
  Check(curl_multi_add_handle(multi_, easy), "curl_multi_add_handle");
  handles_[easy] = handle;
}

bool CurlMulti::Remove(const Handle& handle) {
  const auto found = handles_.find(handle->Get());
  if (found == handles_.end()) return false;
  curl_multi_remove_handle(multi_, found->first);
  handles_.erase(found);
  return true;
}

void CurlMulti::Perform() {
  int running = 0;
  CURLMcode code;
  do {
    code = curl_multi_perform(multi_, &running);
  } while (code == CURLM_CALL_MULTI_PERFORM);
  Check(code, "curl_multi_perform");
}

bool CurlMulti::Poll(int extraFd, int timeoutMs, bool& extraReady) {
  curl_waitfd extra = {extraFd, CURL_WAIT_POLLIN, 0};
  const bool ok = curl_multi_poll(multi_, &extra, 1, timeoutMs, nullptr) == CURLM_OK;
  extraReady = ok && (extra.revents & CURL_WAIT_POLLIN) != 0;
  return ok;
}

std::vector<CurlMulti::Finished> CurlMulti::TakeFinished() {
  std::vector<Finished> finished;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    const auto found = handles_.find(message->easy_handle);
    if (found != handles_.end()) finished.push_back(Finished{found->second, message->data.result});
  }
  // Only now: taking a handle out frees the message that points to it.
  for (const Finished& done : finished) Remove(done.handle);
  return finished;
}

std::vector<CurlMulti::Handle> CurlMulti::Handles() const {
  std::vector<Handle> handles;
  for (const auto& entry : handles_) handles.push_back(entry.second);
  return handles;
}

}  // namespace mdl
