#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>

#include "platform/isecurity.h"

namespace mdl {

// Binds protected data to the user through a random key that only the user
// can read: a key file (mode 0600, its folder made 0700) made on first use and
// kept for later runs. Data is sealed with AES-256-GCM under that key, so
// damaged data, or data sealed under another key, is recognised and refused.
//
// A key file that others may access, or that doesn't hold a key, is never
// replaced, since that would lose every password sealed under it: Encrypt and
// Decrypt fail (the first failure logs why) until the user repairs the file;
// every call looks at it again. Encrypt and Decrypt may run on any thread.
class UserKeySecurity : public ISecurity {
 public:
  static constexpr std::size_t kKeySize = 32;

  explicit UserKeySecurity(boost::filesystem::path keyFile);
  ~UserKeySecurity() override;

  int Encrypt(const std::wstring& text, std::string& protectedData) override;
  int Decrypt(const std::string& protectedData, std::string& utf8Text) override;

 private:
  using Key = std::array<unsigned char, kKeySize>;

  // Null while the key file can't be used. Once read the key never changes,
  // so the pointer may be used without the lock.
  const Key* GetKey();

  const boost::filesystem::path keyFile_;
  std::mutex mutex_;
  std::optional<Key> key_;
  bool warned_ = false;
};

}  // namespace mdl
