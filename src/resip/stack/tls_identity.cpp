#include "resip/stack/tls_identity.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace resip {
namespace sofia {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct FileClose {
  void operator()(FILE* file) const { std::fclose(file); }
};

// A key and a self-signed certificate for `commonName`, valid for a year.
void WriteIdentity(const std::string& path, const std::string& commonName) {
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, CertFree> cert(X509_new());
  if (!key || !cert) throw std::runtime_error("cannot make a TLS key");
  X509_set_version(cert.get(), 2);
  // A random serial: peers that cache certificates must not mix two runs'.
  std::vector<unsigned char> serial(16);
  FILE* random = std::fopen("/dev/urandom", "rbe");
  const bool read = random && std::fread(serial.data(), 1, serial.size(), random) == serial.size();
  if (random) std::fclose(random);
  if (!read) throw std::runtime_error("cannot read /dev/urandom");
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial.data(), static_cast<int>(serial.size()), nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
  BN_free(number);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) throw std::runtime_error("cannot sign the TLS certificate");

  const mode_t before = umask(077);
  std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "we"));
  umask(before);
  if (!file || PEM_write_X509(file.get(), cert.get()) != 1 ||
      PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    throw std::runtime_error("cannot write " + path);
  }
}

void RemoveTree(const std::string& directory) {
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((directory + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(directory.c_str());
}

}  // namespace

TlsIdentity::TlsIdentity(const std::string& trusted, const std::string& commonName) {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  if (!base || !*base) base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vozerudiv-tls-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the TLS certificate");
  directory_ = pattern;
  try {
    if (!trusted.empty()) {
      if (DIR* dir = opendir(trusted.c_str())) {
        while (dirent* entry = readdir(dir)) {
          const std::string name = entry->d_name;
          if (name == "." || name == ".." || name == "agent.pem") continue;
          symlink((trusted + "/" + name).c_str(), (directory_ + "/" + name).c_str());
        }
        closedir(dir);
      }
    }
    WriteIdentity(directory_ + "/agent.pem", commonName);
  } catch (...) {
    RemoveTree(directory_);
    throw;
  }
}

TlsIdentity::~TlsIdentity() { RemoveTree(directory_); }

}  // namespace sofia
}  // namespace resip
