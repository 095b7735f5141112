/*
 * Judges a server's certificate chain with OpenSSL and answers in words, an empty string meaning
 * trusted. The PEM texts become a leaf and a stack of helper certificates, a store looks up trust
 * anchors in the folder, and one verification run checks path, purpose and host together. A failed
 * step returns its reason at once, and the deleters release what was built by then.
 */
#include "engine/server_chain_check.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "brisolutils/text_conversions.h"
#include "engine/account/sign_in_failure.h"

namespace mdl {

namespace {

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct ContextFree {
  void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ChainFree {
  void operator()(STACK_OF(X509) * chain) const { sk_X509_pop_free(chain, X509_free); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free_all(bio); }
};

// The BIO reads the string's own bytes without a copy, so `pem` must outlive it. Only the first
// certificate in the text is read; null when there is none.
std::unique_ptr<X509, CertificateFree> ReadPem(const std::string& pem) {
  const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  return std::unique_ptr<X509, CertificateFree>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace

std::wstring WhyServerChainIsUntrusted(const std::wstring& certFolder, const std::vector<std::string>& chainPem,
                                       const std::string& host) {
  if (chainPem.empty()) return L"the server sent no certificate";
  // OpenSSL takes an empty name as a request for no name check, so it has to be refused here.
  if (host.empty()) return L"no server name to check the certificate against";
  const auto leaf = ReadPem(chainPem.front());
  if (!leaf) return L"the server's certificate cannot be read";
  const std::unique_ptr<STACK_OF(X509), ChainFree> untrusted(sk_X509_new_null());
  // Of three texts, those at 1 and 2 land here. They only help to build the path; trust comes from
  // the folder alone.
  for (std::size_t i = 1; i < chainPem.size(); ++i) {
    auto certificate = ReadPem(chainPem[i]);
    if (!certificate) return L"a certificate of the server's chain cannot be read";
    // The stack takes ownership, hence release(); ChainFree frees the certificates with it.
    sk_X509_push(untrusted.get(), certificate.release());
  }
  const std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  X509_LOOKUP* lookup = store ? X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir()) : nullptr;
  // The folder's name in the bytes the certificate export made it with.
  if (!lookup ||
      X509_LOOKUP_add_dir(lookup, brisol::WideToUtf8(certFolder).c_str(), X509_FILETYPE_PEM) != 1) {
    return L"the trusted certificates cannot be read";
  }
  // Declared last, so it is destroyed before the store, stack and leaf it borrows.
  const std::unique_ptr<X509_STORE_CTX, ContextFree> context(X509_STORE_CTX_new());
  if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1) {
    return L"the certificate cannot be checked";
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  // An address is matched against the certificate's IP-address names only,
  // a name against its DNS names (as curl and browsers do).
  if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
    // A wildcard must fill a whole label: "*" can match, "w*" cannot.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) return L"the server name is unusable";
  }
  if (X509_verify_cert(context.get()) == 1) return std::wstring();
  return CertificateProblemText(X509_STORE_CTX_get_error(context.get()));
}

}  // namespace mdl
