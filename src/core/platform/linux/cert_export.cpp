#include "platform/linux/cert_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace localmachine {

const char* CertException::what() const noexcept {
  if (const std::string* message = boost::get_error_info<mdl::err_msg>(*this)) {
    return message->c_str();
  }
  return "localmachine::CertException";
}

namespace {

namespace fs = boost::filesystem;

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct OpenSslFree {
  void operator()(void* memory) const { OPENSSL_free(memory); }
};

fs::path ToPath(const std::wstring& path) { return fs::path(brisol::WideToUtf8(path)); }

std::wstring SubjectOf(X509* certificate) {
  const std::unique_ptr<char, OpenSslFree> text(X509_NAME_oneline(X509_get_subject_name(certificate), nullptr, 0));
  return text ? brisol::Utf8ToWide(text.get()) : std::wstring();
}

// "<eight lowercase hex digits>.<decimal>": the names this export writes,
// and the only ones it ever removes.
bool IsHashName(const std::string& name) {
  const std::size_t dot = 8;
  if (name.size() < dot + 2 || name[dot] != '.') {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool ok = i < dot ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') : i == dot || (c >= '0' && c <= '9');
    if (!ok) {
      return false;
    }
  }
  return true;
}

std::string FileName(unsigned long hash, unsigned long number) {
  char name[32];
  std::snprintf(name, sizeof name, "%08lx.%lu", hash, number);
  return name;
}

// The DER bytes of every certificate block of a PEM text, in order. Blocks
// of other kinds are skipped, "TRUSTED CERTIFICATE" too: it carries trust
// settings (rejections among them) that a plain copy would drop.
std::vector<std::string> CertificateBlocks(const std::string& text) {
  std::vector<std::string> blocks;
  const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  if (!bio) {
    return blocks;
  }
  for (;;) {
    const auto before = BIO_pending(bio.get());
    if (before <= 0) {
      break;
    }
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    const int read = PEM_read_bio(bio.get(), &name, &header, &data, &length);
    const std::unique_ptr<char, OpenSslFree> ownedName(name);
    const std::unique_ptr<char, OpenSslFree> ownedHeader(header);
    const std::unique_ptr<unsigned char, OpenSslFree> ownedData(data);
    if (read == 1) {
      if (std::strcmp(name, PEM_STRING_X509) == 0 || std::strcmp(name, PEM_STRING_X509_OLD) == 0) {
        blocks.emplace_back(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
      }
    } else {
      // A damaged block is passed over; the rest of the text may be fine.
      ERR_clear_error();
      if (BIO_pending(bio.get()) >= before) {
        break;
      }
    }
  }
  return blocks;
}

bool ReadFile(const fs::path& file, std::string& content) {
  std::ifstream in(file.string(), std::ios::binary);
  if (!in) {
    return false;
  }
  content.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool WriteNewFile(const fs::path& file, const std::string& content, std::string& error) {
  // Never through a link: what lies outside the folder isn't ours to write.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

std::string Sha256Of(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

void ExportCertificate(const fs::path& folder, const std::string& der, ExportCounter& counter) {
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  const X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  if (!certificate) {
    ERR_clear_error();
    return;
  }
  const std::string digest = Sha256Of(certificate.get());
  if (!digest.empty() && !counter.handled.insert(digest).second) {
    return;
  }
  if (X509_cmp_current_time(X509_get0_notBefore(certificate.get())) >= 0 ||
      X509_cmp_current_time(X509_get0_notAfter(certificate.get())) <= 0) {
    // Stores keep the CAs that ran out until an update removes them: the
    // machine's business, not an error of this program.
    BLOG_INFO(brisol::log_channel::engine) << L"ExportCertStore: Ignoring expired certificate: "
                                           << SubjectOf(certificate.get());
    return;
  }
  const unsigned long hash = X509_subject_name_hash(certificate.get());
  const fs::path file = folder / FileName(hash, counter.filesPerHash[hash]++);
  std::string pem;
  x509_to_pem(certificate.get(), std::back_inserter(pem));
  std::string error;
  if (!WriteNewFile(file, pem, error)) {
    BLOG_ERROR(brisol::log_channel::engine) << L"ExportCertStore, Can't write " << brisol::Utf8ToWide(file.string())
                                            << L": " << brisol::Utf8ToWide(error);
    return;
  }
  BLOG_DEBUG(brisol::log_channel::engine) << L"ExportCertStore: Exporting certificate: " << SubjectOf(certificate.get())
                                          << L"   filename: " << brisol::Utf8ToWide(file.string());
}

std::optional<fs::path> FirstExisting(const std::vector<fs::path>& candidates, fs::file_type type) {
  for (const fs::path& candidate : candidates) {
    boost::system::error_code error;
    if (!candidate.empty() && fs::status(candidate, error).type() == type) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  boost::system::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    boost::system::error_code statusError;
    if (fs::status(it->path(), statusError).type() == fs::regular_file) {
      files.push_back(it->path());
    }
  }
  if (error) {
    BLOG_ERROR(brisol::log_channel::engine) << L"ExportCertStore, Can't read " << brisol::Utf8ToWide(folder.string())
                                            << L": " << brisol::Utf8ToWide(error.message());
  }
  std::sort(files.begin(), files.end());
  return files;
}

const char* NonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Takes the folder's own files away from an earlier run. Other entries stay:
// the folder may hold what someone put there by hand.
void RemoveExportedFiles(const fs::path& folder) {
  boost::system::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    boost::system::error_code entryError;
    if (!IsHashName(it->path().filename().string()) ||
        fs::symlink_status(it->path(), entryError).type() == fs::directory_file) {
      continue;
    }
    if (!fs::remove(it->path(), entryError) && entryError) {
      BLOG_DEBUG(brisol::log_channel::engine) << L"PrepareCerts, Cant remove directory: "
                                              << brisol::Utf8ToWide(entryError.message());
    }
  }
  if (error) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"PrepareCerts, Cant remove directory: "
                                            << brisol::Utf8ToWide(error.message());
  }
}

void WriteOwnerMark(const fs::path& folder) {
  std::string error;
  if (!WriteNewFile(folder / kOwnerMark,
                    "Trusted certificates exported by VozeRudiv at every start; its <hash>.<n> files are replaced.\n",
                    error)) {
    BOOST_THROW_EXCEPTION(fs::filesystem_error("Can't mark the certificate folder: " + error, folder,
                                               boost::system::error_code(EIO, boost::system::generic_category())));
  }
}

void Refuse(const fs::path& folder, const wchar_t* why) {
  BLOG_ERROR(brisol::log_channel::engine) << L"PrepareCerts, not using certPath " << brisol::Utf8ToWide(folder.string())
                                          << L": " << why;
}

// Prepares the folder for the export. False when it isn't the engine's to
// fill.
bool MakeExportFolder(const fs::path& folder) {
  boost::system::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  switch (status.type()) {
    case fs::file_not_found:
      fs::create_directories(folder);
      WriteOwnerMark(folder);
      return true;
    case fs::directory_file: {
      boost::system::error_code markError;
      if (fs::symlink_status(folder / kOwnerMark, markError).type() == fs::regular_file) {
        RemoveExportedFiles(folder);
        return true;
      }
      boost::system::error_code emptyError;
      if (fs::is_empty(folder, emptyError) && !emptyError) {
        WriteOwnerMark(folder);
        return true;
      }
      Refuse(folder, L"the folder holds files the engine didn't make");
      return false;
    }
    case fs::symlink_file:
      Refuse(folder, L"it is a symbolic link");
      return false;
    default:
      Refuse(folder, error ? L"it can't be examined" : L"it isn't a folder");
      return false;
  }
}

// "/a/b/" names the same folder as "/a/b", but a check of "/a/b/" looks
// through a link where one of "/a/b" doesn't.
fs::path WithoutTrailingSlashes(const std::wstring& certPath) {
  std::string text = brisol::WideToUtf8(certPath);
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return fs::path(text);
}

}  // namespace

std::optional<std::vector<fs::path>> SystemStoreFiles(const std::wstring& storeName) {
  if (boost::algorithm::iequals(storeName, L"root")) {
    if (const char* file = NonEmptyVariable("SSL_CERT_FILE")) {
      return std::vector<fs::path>{file};
    }
    const auto bundle = FirstExisting({"/etc/ssl/certs/ca-certificates.crt", X509_get_default_cert_file()},
                                      fs::regular_file);
    return bundle ? std::vector<fs::path>{*bundle} : std::vector<fs::path>{};
  }
  if (boost::algorithm::iequals(storeName, L"ca")) {
    std::vector<fs::path> folders;
    if (const char* list = NonEmptyVariable("SSL_CERT_DIR")) {
      std::vector<std::string> parts;
      boost::algorithm::split(parts, std::string(list), [](char c) { return c == ':'; });
      folders.assign(parts.begin(), parts.end());
    } else if (const auto folder = FirstExisting({"/etc/ssl/certs", X509_get_default_cert_dir()}, fs::directory_file)) {
      folders.push_back(*folder);
    }
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
      if (!folder.empty()) {
        const std::vector<fs::path> inFolder = FilesIn(folder);
        files.insert(files.end(), inFolder.begin(), inFolder.end());
      }
    }
    return files;
  }
  return std::nullopt;
}

void ExportCertStore(const std::wstring& certPath, const std::wstring& storeName, ExportCounter& counter,
                     const StoreFiles& stores) {
  BLOG_DEBUG(brisol::log_channel::engine) << L"ExportCertStore, certPath " << certPath << L", storeName " << storeName;
  const std::optional<std::vector<fs::path>> files = stores(storeName);
  if (!files) {
    BOOST_THROW_EXCEPTION(CertException() << mdl::err_msg("Can't CertOpenSystemStore"));
  }
  const fs::path folder = ToPath(certPath);
  for (const fs::path& file : *files) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 &&
        !counter.read.emplace(static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)).second) {
      continue;
    }
    std::string content;
    if (!ReadFile(file, content)) {
      BLOG_ERROR(brisol::log_channel::engine) << L"ExportCertStore, Can't read " << brisol::Utf8ToWide(file.string());
      continue;
    }
    for (const std::string& der : CertificateBlocks(content)) {
      ExportCertificate(folder, der, counter);
    }
  }
}

void ExportCertStore(const std::wstring& certPath, const std::wstring& storeName, ExportCounter& counter) {
  ExportCertStore(certPath, storeName, counter, &SystemStoreFiles);
}

void PrepareCerts(const std::wstring& certPath, const StoreFiles& stores) {
  BLOG_DEBUG(brisol::log_channel::engine) << L"PrepareCerts, using certPath " << certPath;
  const fs::path folder = WithoutTrailingSlashes(certPath);
  if (!folder.is_absolute()) {
    Refuse(folder, L"it isn't an absolute path");
    return;
  }
  try {
    if (!MakeExportFolder(folder)) {
      return;
    }
    const std::wstring path = brisol::Utf8ToWide(folder.string());
    ExportCounter counter;
    ExportCertStore(path, L"root", counter, stores);
    ExportCertStore(path, L"ca", counter, stores);
  } catch (const fs::filesystem_error& e) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"PrepareCerts, Caught exception: "
                                            << brisol::Utf8ToWide(boost::diagnostic_information(e, true));
  }
}

void PrepareCerts(const std::wstring& certPath) { PrepareCerts(certPath, &SystemStoreFiles); }

void RemoveCerts(const std::wstring& certPath) {
  const fs::path folder = WithoutTrailingSlashes(certPath);
  boost::system::error_code error;
  if (!folder.is_absolute() || fs::symlink_status(folder, error).type() != fs::directory_file ||
      fs::symlink_status(folder / kOwnerMark, error).type() != fs::regular_file) {
    return;
  }
  fs::remove_all(folder, error);
  if (error) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"RemoveCerts, Cant remove directory: "
                                            << brisol::Utf8ToWide(error.message());
  }
}

}  // namespace localmachine
