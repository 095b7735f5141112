#pragma once

#include <string>

#include "brisolutils/text_conversions.h"
#include "platform/isecurity.h"

namespace settingstest {

// Protection bound to one user's key, like the real service: data sealed for
// one user does not open for another. The sealed form hides the text, so a
// clear value in a file is a fault of the store, not of this fake.
class FakeSecurity : public mdl::ISecurity {
 public:
  explicit FakeSecurity(std::string userKey) : userKey_(std::move(userKey)) {}

  void FailEncryption(bool fail) { failEncryption_ = fail; }

  std::string Seal(const std::wstring& text) const { return Header() + Scramble(brisol::WideToUtf8(text)); }

  int Encrypt(const std::wstring& text, std::string& protectedData) override {
    if (failEncryption_) {
      return -1;
    }
    protectedData = Seal(text);
    return 0;
  }

  int Decrypt(const std::string& protectedData, std::string& utf8Text) override {
    const std::string header = Header();
    if (protectedData.compare(0, header.size(), header) != 0) {
      return -1;
    }
    utf8Text = Scramble(protectedData.substr(header.size()));
    return 0;
  }

 private:
  std::string Header() const { return "sealed-for:" + userKey_ + ":"; }

  std::string Scramble(std::string bytes) const {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>(bytes[i] ^ (0x5A + userKey_[i % userKey_.size()]));
    }
    return bytes;
  }

  const std::string userKey_;
  bool failEncryption_ = false;
};

}  // namespace settingstest
