#include "platform/linux/user_key_security.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <system_error>
#include <utility>

#include <boost/make_shared.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/user_folders.h"

namespace mdl {

namespace {

namespace fs = boost::filesystem;

// Protected data: version | nonce | ciphertext | tag. The version byte is
// authenticated too, so a later format can't be confused with this one.
constexpr unsigned char kFormatVersion = 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kHeaderSize = 1 + kNonceSize;
constexpr std::size_t kLargestText = INT_MAX - kHeaderSize - kTagSize;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// A file descriptor in the shape unique_ptr wants of a pointer, so that
// unique_ptr can own it; -1 is the null value.
struct Descriptor {
  Descriptor() = default;
  Descriptor(std::nullptr_t) {}
  explicit Descriptor(int fd) : fd(fd) {}
  explicit operator bool() const { return fd >= 0; }
  friend bool operator==(Descriptor a, Descriptor b) { return a.fd == b.fd; }
  int fd = -1;
};
struct DescriptorClose {
  using pointer = Descriptor;
  void operator()(Descriptor descriptor) const { ::close(descriptor.fd); }
};
using UniqueFd = std::unique_ptr<Descriptor, DescriptorClose>;

// Plain text lives on the heap only while it passes through; wiping it keeps
// passwords out of freed memory.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& bytes) : bytes_(bytes) {}
  ~WipeOnExit() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& bytes_;
};

// A temporary file that goes away with the object, whatever happened to it.
class TempFileName {
 public:
  explicit TempFileName(std::string path) : path_(std::move(path)) {}
  ~TempFileName() { ::unlink(path_.c_str()); }
  TempFileName(const TempFileName&) = delete;
  TempFileName& operator=(const TempFileName&) = delete;
  const char* Get() const { return path_.c_str(); }

 private:
  std::string path_;
};

std::wstring ErrorText(int error) {
  return brisol::Utf8ToWide(std::generic_category().message(error));
}

unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }
const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool TransferAll(int fd, unsigned char* bytes, std::size_t size, bool writing) {
  while (size > 0) {
    const ssize_t done = writing ? ::write(fd, bytes, size) : ::read(fd, bytes, size);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      errno = done == 0 ? EIO : errno;
      return false;
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

enum class KeyFile { kRead, kMissing, kRefused };

KeyFile ReadKeyFile(const fs::path& file, std::array<unsigned char, UserKeySecurity::kKeySize>& key,
                    std::wstring& problem) {
  UniqueFd fd(Descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)));
  if (!fd) {
    if (errno == ENOENT) {
      return KeyFile::kMissing;
    }
    problem = L"can't open it: " + ErrorText(errno);
    return KeyFile::kRefused;
  }
  struct stat status {};
  if (::fstat(fd.get().fd, &status) != 0) {
    problem = L"can't examine it: " + ErrorText(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = L"it is not a regular file";
  } else if (status.st_uid != ::geteuid()) {
    problem = L"it belongs to another user";
  } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    problem = L"its group or other users may access it, its mode must be 0600";
  } else if (status.st_size != static_cast<off_t>(key.size())) {
    problem = L"it holds " + std::to_wstring(status.st_size) + L" bytes instead of " + std::to_wstring(key.size());
  } else if (!TransferAll(fd.get().fd, key.data(), key.size(), false)) {
    problem = L"can't read it";
  } else {
    return KeyFile::kRead;
  }
  return KeyFile::kRefused;
}

bool MakeFolder(const fs::path& folder, std::wstring& problem) {
  struct stat status {};
  if (folder.empty() || ::stat(folder.c_str(), &status) == 0) {
    if (folder.empty() || S_ISDIR(status.st_mode)) {
      return true;
    }
    problem = L"\"" + brisol::Utf8ToWide(folder.string()) + L"\" is not a folder";
    return false;
  }
  if (!MakeFolder(folder.parent_path(), problem)) {
    return false;
  }
  // Folders we make are the user's alone, as the XDG rules ask.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = L"can't make its folder: " + ErrorText(errno);
    return false;
  }
  return true;
}

// Publishes a fresh key at `file` unless someone else does first; true when a
// key file is there afterwards, ours or the other's.
bool CreateKeyFile(const fs::path& file, std::wstring& problem) {
  if (!MakeFolder(file.parent_path(), problem)) {
    return false;
  }
  std::string key(UserKeySecurity::kKeySize, '\0');
  const WipeOnExit wipeKey(key);
  if (RAND_bytes(Bytes(key), static_cast<int>(key.size())) != 1) {
    problem = L"can't draw a random key";
    return false;
  }
  // mkostemp opens with O_CREAT | O_EXCL and mode 0600: the key is never
  // visible to others, not even while it is being written.
  std::string name = file.string() + ".XXXXXX";
  UniqueFd fd(Descriptor(::mkostemp(name.data(), O_CLOEXEC)));
  if (!fd) {
    problem = L"can't create it: " + ErrorText(errno);
    return false;
  }
  const TempFileName temp(std::move(name));
  if (!TransferAll(fd.get().fd, Bytes(key), key.size(), true) || ::fsync(fd.get().fd) != 0) {
    problem = L"can't write it: " + ErrorText(errno);
    return false;
  }
  // link, unlike rename, never replaces a key file that another process has
  // just published and may already be using; it also works on NFS homes.
  if (::link(temp.Get(), file.c_str()) != 0) {
    if (errno == EEXIST) {
      return true;
    }
    problem = L"can't create it: " + ErrorText(errno);
    return false;
  }
  // Without this a crash could forget the new name, and with it every
  // password sealed in the meantime.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const UniqueFd folderFd(Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (folderFd) {
    ::fsync(folderFd.get().fd);
  }
  return true;
}

boost::shared_ptr<ISecurity>& SecurityHolder() {
  static boost::shared_ptr<ISecurity> holder;
  return holder;
}

}  // namespace

UserKeySecurity::UserKeySecurity(boost::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

UserKeySecurity::~UserKeySecurity() {
  if (key_) {
    OPENSSL_cleanse(key_->data(), key_->size());
  }
}

const UserKeySecurity::Key* UserKeySecurity::GetKey() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (key_) {
    return &*key_;
  }
  Key key{};
  std::wstring problem;
  KeyFile state = ReadKeyFile(keyFile_, key, problem);
  if (state == KeyFile::kMissing && CreateKeyFile(keyFile_, problem)) {
    // Reading back what is there now also picks up the key of a process
    // that published first.
    state = ReadKeyFile(keyFile_, key, problem);
    if (state == KeyFile::kMissing) {
      problem = L"it vanished right after it was made";
    }
  }
  if (state == KeyFile::kRead) {
    key_ = key;
  }
  OPENSSL_cleanse(key.data(), key.size());
  if (state == KeyFile::kRead) {
    return &*key_;
  }
  if (!warned_) {
    warned_ = true;
    BLOG_WARNING(brisol::log_channel::engine)
        << L"Can't use the key file \"" << brisol::Utf8ToWide(keyFile_.string()) << L"\" (" << problem
        << L"); it is left as it is, and passwords can't be protected or read back until it is repaired";
  }
  return nullptr;
}

int UserKeySecurity::Encrypt(const std::wstring& text, std::string& protectedData) {
  std::string plain = brisol::WideToUtf8(text);
  const WipeOnExit wipePlain(plain);
  const Key* key = GetKey();
  if (key == nullptr || plain.size() > kLargestText) {
    return -1;
  }
  std::string sealed(kHeaderSize + plain.size() + kTagSize, '\0');
  unsigned char* const header = Bytes(sealed);
  unsigned char* const nonce = header + 1;
  unsigned char* const cipherText = header + kHeaderSize;
  unsigned char* const tag = cipherText + plain.size();
  header[0] = kFormatVersion;

  const CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1 || !context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_EncryptUpdate(context.get(), nullptr, &length, header, 1) != 1 ||
      EVP_EncryptUpdate(context.get(), cipherText, &length, Bytes(plain), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), tag, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1) {
    return -1;
  }
  protectedData = std::move(sealed);
  return 0;
}

int UserKeySecurity::Decrypt(const std::string& protectedData, std::string& utf8Text) {
  if (protectedData.size() < kHeaderSize + kTagSize || protectedData.size() > INT_MAX ||
      static_cast<unsigned char>(protectedData[0]) != kFormatVersion) {
    return -1;
  }
  const Key* key = GetKey();
  if (key == nullptr) {
    return -1;
  }
  const std::size_t textSize = protectedData.size() - kHeaderSize - kTagSize;
  const unsigned char* const header = Bytes(protectedData);
  const unsigned char* const nonce = header + 1;
  const unsigned char* const cipherText = header + kHeaderSize;
  std::array<unsigned char, kTagSize> tag;
  std::copy_n(cipherText + textSize, kTagSize, tag.begin());

  // GCM hands out plain text before it checks the tag; it reaches the caller
  // only once the tag matched.
  std::string plain(textSize, '\0');
  const WipeOnExit wipePlain(plain);
  const CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_DecryptUpdate(context.get(), nullptr, &length, header, 1) != 1 ||
      EVP_DecryptUpdate(context.get(), Bytes(plain), &length, cipherText, static_cast<int>(textSize)) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(context.get(), Bytes(plain) + textSize, &length) != 1) {
    return -1;
  }
  utf8Text.assign(plain);
  return 0;
}

boost::shared_ptr<ISecurity> CreateSecurity() {
  auto security = boost::make_shared<UserKeySecurity>(platform::ConfigFolder() / "protection.key");
  SecurityHolder() = security;
  return security;
}

}  // namespace mdl
