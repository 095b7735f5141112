#pragma once
// The parts of the certificate export that tests reach directly. Carries
// OpenSSL types: include it only from the export and its tests.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/exception/info.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/throw_exception.hpp>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "brisolutils/exceptions.h"
#include "platform/local_machine.h"

namespace localmachine {

// The files that hold a store's certificates, in the order they are read;
// nullopt for a store the system doesn't have.
using StoreFiles = std::function<std::optional<std::vector<boost::filesystem::path>>(const std::wstring& storeName)>;

// Where this system keeps its stores: "root" is the CA bundle
// ($SSL_CERT_FILE, else /etc/ssl/certs/ca-certificates.crt, else OpenSSL's
// default file), "ca" the files of the certificate folder ($SSL_CERT_DIR,
// else /etc/ssl/certs, else OpenSSL's default folder) in name order.
std::optional<std::vector<boost::filesystem::path>> SystemStoreFiles(const std::wstring& storeName);

void PrepareCerts(const std::wstring& certPath, const StoreFiles& stores);
void ExportCertStore(const std::wstring& certPath, const std::wstring& storeName, ExportCounter& counter,
                     const StoreFiles& stores);

// The file in every certificate folder the engine made. A folder without it
// belongs to someone else.
inline constexpr char kOwnerMark[] = ".vozerudiv-certificates";

struct BioFree {
  void operator()(BIO* bio) const { BIO_free_all(bio); }
};

// Writes the certificate's PEM text to the byte iterator.
template <typename OutputIterator>
void x509_to_pem(X509* certificate, OutputIterator out) {
  const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio) {
    BOOST_THROW_EXCEPTION(CertException() << mdl::err_msg("x509_to_pem, Can't BIO_new"));
  }
  if (PEM_write_bio_X509(bio.get(), certificate) != 1) {
    BOOST_THROW_EXCEPTION(CertException() << mdl::err_msg("x509_to_pem, Can't PEM_write_bio_X509")
                                          << mdl::err_code(0));
  }
  char chunk[512];
  int length;
  while ((length = BIO_read(bio.get(), chunk, sizeof chunk)) > 0) {
    out = std::copy(chunk, chunk + length, out);
  }
}

}  // namespace localmachine
