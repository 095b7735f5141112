#include "program/upgrade/package_signature.h"

#include <fstream>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace mdl {
namespace {

template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
typedef std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>> Key;
typedef std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>> Context;
typedef std::unique_ptr<BIO, Freer<BIO, BIO_free_all>> Bio;

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool IsPackageSigned(const boost::filesystem::path& file, const std::string& signature,
                     const std::string& publicKeyPem, std::string* why) {
  Bio bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
  Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return Fail(why, "no Ed25519 public key");
  if (signature.size() != 64) return Fail(why, "the signature is not 64 bytes");

  std::ifstream in(file.string(), std::ios::binary);
  if (!in) return Fail(why, "the package cannot be read");
  Context digest(EVP_MD_CTX_new());
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) return Fail(why, "no SHA-256");
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return Fail(why, "the package cannot be read");
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(digest.get(), sum, &length) != 1) return Fail(why, "no SHA-256");

  Context verify(EVP_MD_CTX_new());
  if (!verify || EVP_DigestVerifyInit(verify.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return Fail(why, "the key cannot check signatures");
  }
  if (EVP_DigestVerify(verify.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(), sum,
                       length) != 1) {
    return Fail(why, "signature check failed");
  }
  return true;
}

}  // namespace mdl
