#include "brisolutils/base64.h"

#include <vector>

#include <openssl/evp.h>

namespace mdl {

std::string EncodeBase64(const std::string& bytes) {
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

bool DecodeBase64(const std::string& text, std::string& bytes) {
  // EVP_DecodeBlock skips surrounding whitespace and does not report the
  // padding; check the form here so that only what EncodeBase64 makes
  // passes.
  if (text.size() % 4 != 0) {
    return false;
  }
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '+' || c == '/';
    if (c == '=') {
      if (i + 2 < text.size()) {
        return false;
      }
      ++padding;
    } else if (!alphabet || padding > 0) {
      return false;
    }
  }
  std::vector<unsigned char> out(3 * (text.size() / 4) + 1);
  const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) {
    return false;
  }
  bytes.assign(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length) - padding);
  return true;
}

}  // namespace mdl
