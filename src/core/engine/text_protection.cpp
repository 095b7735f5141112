#include "engine/text_protection.h"

#include <stdexcept>

#include "brisolutils/base64.h"
#include "brisolutils/crypto.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

std::wstring EncryptBase64String(const std::string& key, const std::wstring& text) {
  return brisol::Widen(EncodeBase64(brisol::Rc4CryptText(key, text)));
}

std::wstring DecryptBase64String(const std::string& key, const std::wstring& text) {
  std::string enciphered;
  if (!DecodeBase64(brisol::WideToUtf8(text), enciphered)) {
    throw std::invalid_argument("The protected text is not Base64");
  }
  return brisol::Utf8ToWide(brisol::Rc4Crypt(key, enciphered));
}

}  // namespace mdl
