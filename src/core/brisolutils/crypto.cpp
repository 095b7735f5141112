#include "brisolutils/crypto.h"

#include <array>
#include <climits>
#include <cstdint>
#include <numeric>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "brisolutils/text_conversions.h"

namespace brisol {

namespace {

// Our own RC4 rather than OpenSSL's: OpenSSL 3 has it only in the legacy
// provider, which the rest of the program has no reason to load.
class Rc4 {
 public:
  explicit Rc4(const std::string& key) {
    std::iota(state_.begin(), state_.end(), std::uint8_t{0});
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < state_.size(); ++i) {
      j = static_cast<std::uint8_t>(j + state_[i] + static_cast<std::uint8_t>(key[i % key.size()]));
      std::swap(state_[i], state_[j]);
    }
  }

  std::uint8_t NextByte() {
    i_ = static_cast<std::uint8_t>(i_ + 1);
    j_ = static_cast<std::uint8_t>(j_ + state_[i_]);
    std::swap(state_[i_], state_[j_]);
    return state_[static_cast<std::uint8_t>(state_[i_] + state_[j_])];
  }

 private:
  std::array<std::uint8_t, 256> state_;
  std::uint8_t i_ = 0;
  std::uint8_t j_ = 0;
};

// Never falls back to anything predictable: key material that an attacker
// could guess is worse than a call that can't be set up.
std::string RandomBytes(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX)) {
    throw std::runtime_error("Can't draw random bytes");
  }
  std::string bytes(count, '\0');
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("Can't draw random bytes");
  }
  return bytes;
}

}  // namespace

std::string Rc4Crypt(const std::string& key, const std::string& data) {
  if (key.empty() || data.empty()) {
    return {};
  }
  Rc4 cipher(key);
  std::string result(data.size(), '\0');
  for (std::size_t n = 0; n < data.size(); ++n) {
    result[n] = static_cast<char>(static_cast<std::uint8_t>(data[n]) ^ cipher.NextByte());
  }
  return result;
}

std::string Rc4CryptText(const std::string& key, const std::wstring& text) {
  return Rc4Crypt(key, WideToUtf8(text));
}

std::string Md5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("Can't compute an MD5 digest");
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::wstring ToHexString(const std::string& bytes) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring hex;
  hex.reserve(2 * bytes.size());
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    hex += kDigits[value >> 4];
    hex += kDigits[value & 0x0F];
  }
  return hex;
}

std::pair<std::string, std::string> MakeKeyMaterial(std::size_t keyLength, std::size_t saltLength) {
  std::string key = RandomBytes(keyLength);
  std::string keyAndSalt = key + RandomBytes(saltLength);
  return {std::move(key), std::move(keyAndSalt)};
}

}  // namespace brisol
