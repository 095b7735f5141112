#pragma once
// Facts about the local machine that engine components need: the system's
// trusted certificates as a folder the TLS layers can verify peers against,
// a stable hardware address, and the platform capability test.

#include <exception>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <boost/exception/exception.hpp>

namespace localmachine {

// The error of the certificate export. Carries Boost's throw location and an
// mdl::err_msg record (a PEM-writing failure also an mdl::err_code of 0);
// what() gives the message.
struct CertException : virtual boost::exception, virtual std::exception {
  const char* what() const noexcept override;
};

// Numbering of the exported files. One counter serves every store of one
// preparation, so numbering goes on from one store into the next.
struct ExportCounter {
  // Subject-name hash -> files already written for it.
  std::map<unsigned long, unsigned long> filesPerHash;
  // SHA-256 of every certificate already handled: the system keeps most
  // certificates in several places (the bundle, a file of its own, a hash
  // link), and one file per certificate is enough.
  std::set<std::string> handled;
  // The files already read (device and inode): the certificate folder holds
  // the bundle itself and two links to most certificates' own files, and
  // reading one file again would only find certificates already handled.
  std::set<std::pair<unsigned long, unsigned long>> read;
};

// Fills `certPath` with the trusted certificates of the system, one PEM file
// per certificate named like an OpenSSL hashed directory ("<hash>.<n>"), so
// the folder serves as a CA path. The stores are "root" (the system's CA
// bundle) and then "ca" (the certificate files of the system's certificate
// folder); SSL_CERT_FILE and SSL_CERT_DIR stand in for them as for OpenSSL.
//
// The folder must be absolute and not a symlink. Only a folder made here is
// ever emptied, and then only of the hash-named files: a folder that exists
// without the engine's mark and isn't empty is left alone and not filled.
// File-system errors are logged and swallowed; CertException passes.
void PrepareCerts(const std::wstring& certPath);

// Removes a folder PrepareCerts made, with everything in it. A folder without
// the engine's mark is left alone; file-system errors are logged and
// swallowed.
void RemoveCerts(const std::wstring& certPath);

// Exports one store into a folder PrepareCerts made, numbering on from the
// counter; a file of the same name is replaced, a link is never written
// through. Expired and not yet valid certificates are logged and skipped;
// text that doesn't parse as a certificate is skipped. Throws CertException
// for a store the system doesn't have, and when OpenSSL can't write PEM text.
void ExportCertStore(const std::wstring& certPath, const std::wstring& storeName, ExportCounter& counter);

// The hardware address of the first network adapter with an Ethernet-style
// address, as "xx-xx-xx-xx-xx-xx" in lower case. The loopback and the host
// side of a virtual machine's network (00-50-56-c0-...) don't count. Throws
// std::runtime_error "GetMacAddress, Can't find an adapter" without one.
std::wstring GetMacAddress();

// Callers choose between code paths for old and new Windows with it; Linux
// has everything the newer paths need, so the answer is always true.
bool IsWindows7OrNewer();

}  // namespace localmachine
