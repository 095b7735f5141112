#pragma once
// Small cryptographic helpers: a stream cipher for values only meant to be out
// of plain sight (the cached remote configuration), the digest a server's
// ticket request is signed with, and the random key material of an SRTP
// set-up.

#include <cstddef>
#include <string>
#include <utility>

namespace brisol {

// RC4 of the data under the key; the same call turns the result back. An
// empty key means there is no key: the result is then empty, as it is for
// empty data. RC4 is weak: use it only where the callers' file format asks
// for it, never to protect secrets.
std::string Rc4Crypt(const std::string& key, const std::string& data);

// Rc4Crypt of the UTF-8 bytes of the text.
std::string Rc4CryptText(const std::string& key, const std::wstring& text);

// The 16-byte MD5 digest of the bytes. MD5 is broken for signatures: only
// where a server's protocol asks for it.
std::string Md5(const std::string& bytes);

// Each byte as two lower-case hexadecimal digits.
std::wstring ToHexString(const std::string& bytes);

// A random key and a random salt from OpenSSL's generator, returned as the key
// alone and the key immediately followed by the salt. Throws
// std::runtime_error when the generator can't deliver.
std::pair<std::string, std::string> MakeKeyMaterial(std::size_t keyLength, std::size_t saltLength);

}  // namespace brisol
