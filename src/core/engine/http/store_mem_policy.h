#pragma once

#include <string>
#include <vector>

#include "engine/http/istore_policy.h"

namespace mdl {

// Keeps the body and the answer in memory.
class StoreMemPolicy : public IStorePolicy {
 public:
  std::string GetResponse() override { return response_; }
  void SetBody(const std::string& body) override { body_ = body; }
  void OnWrite(const std::vector<char>& bytes) override;
  std::string OnRead() override;

 private:
  std::string body_;
  std::string response_;
};

}  // namespace mdl
