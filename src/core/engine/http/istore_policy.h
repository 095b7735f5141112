#pragma once

#include <string>
#include <vector>

namespace mdl {

// Where a request keeps the body it sends and the answer it receives.
class IStorePolicy {
 public:
  virtual ~IStorePolicy() = default;

  virtual std::string GetResponse() = 0;
  virtual void SetBody(const std::string& body) = 0;
  // Takes a chunk of the answer.
  virtual void OnWrite(const std::vector<char>& bytes) = 0;
  // The body to send.
  virtual std::string OnRead() = 0;
};

}  // namespace mdl
