#include "engine/http/store_mem_policy.h"

#include "brisolutils/log.h"

namespace mdl {

void StoreMemPolicy::OnWrite(const std::vector<char>& bytes) {
  BLOG_DEBUG(brisol::log_channel::httpmanager) << L"StoreMemPolice::OnWrite, size=" << bytes.size();
  response_.append(bytes.begin(), bytes.end());
  BLOG_DEBUG(brisol::log_channel::httpmanager) << L"StoreMemPolice::OnWrite finished";
}

// The body may carry credentials: only its length is logged.
std::string StoreMemPolicy::OnRead() {
  BLOG_DEBUG(brisol::log_channel::httpmanager) << L"StoreMemPolice::OnRead, size=" << body_.size();
  return body_;
}

}  // namespace mdl
