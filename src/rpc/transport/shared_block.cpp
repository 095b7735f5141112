/*
 * Creates, opens and maps POSIX shared memory, and builds counting semaphores and a spin lock on
 * 32-bit words inside it. A block owns its mapping, while counts and locks are bare pointers into
 * one and must not outlive it. A named semaphore is a small block that its creator marks ready
 * before an opener accepts it. Failures to create, open or map throw std::runtime_error.
 */
#include "rpc/transport/shared_block.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace varko {
namespace priv {

namespace {

// POSIX names: one leading slash and no other.
std::string PosixName(const std::string& name) {
  std::string posix = "/";
  // Inner slashes become underscores, so "a/b" gives "/a_b", the same object as the name "a_b".
  for (char c : name) posix += (c == '/' ? '_' : c);
  return posix;
}

[[noreturn]] void Fail(const std::string& what, const std::string& name, int error) {
  throw std::runtime_error(what + " " + name + ": " + std::strerror(error));
}

unsigned char* Map(int fd, std::size_t size, const std::string& name) {
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // Closing may overwrite errno, so the mmap error is kept first. The mapping holds the object by
  // itself, so the descriptor goes on success and failure alike.
  const int error = errno;
  close(fd);
  if (data == MAP_FAILED) Fail("Could not map", name, error);
  return static_cast<unsigned char*>(data);
}

std::atomic_ref<std::uint32_t> Atomic(std::uint32_t* word) { return std::atomic_ref<std::uint32_t>(*word); }

}  // namespace

std::string SessionSuffix() { return "_" + std::to_string(geteuid()); }

SharedBlock::SharedBlock(SharedBlock&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
  if (this != &other) {
    Unmap();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

SharedBlock::~SharedBlock() { Unmap(); }

void SharedBlock::Unmap() {
  if (data_) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

SharedBlock SharedBlock::Create(const std::string& name, std::size_t size) {
  const std::string posix = PosixName(name);
  // The result is ignored: usually there is nothing to remove, and a name that stays makes O_EXCL
  // fail below. Processes that mapped the old object keep it, apart from the new one.
  shm_unlink(posix.c_str());
  const int fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) Fail("Could not create", name, errno);
  // The mode must not depend on the umask.
  if (fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int error = errno;
    close(fd);
    shm_unlink(posix.c_str());
    Fail("Could not size", name, error);
  }
  return SharedBlock(Map(fd, size, name), size);
}

SharedBlock SharedBlock::Open(const std::string& name, std::size_t size) {
  const std::string posix = PosixName(name);
  const int fd = shm_open(posix.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) Fail("Could not open", name, errno);
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    Fail("Could not inspect", name, error);
  }
  // Checked on the open descriptor, so the object inspected is the one mapped, even if the name is
  // replaced meanwhile.
  if (info.st_uid != geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    close(fd);
    throw std::runtime_error("Refusing " + name + ": it is not this user's alone");
  }
  if (static_cast<std::size_t>(info.st_size) < size) {
    close(fd);
    throw std::runtime_error("Refusing " + name + ": it is smaller than expected");
  }
  return SharedBlock(Map(fd, size, name), size);
}

void SharedBlock::Remove(const std::string& name) { shm_unlink(PosixName(name).c_str()); }

void SharedCount::Post() {
  Atomic(word_).fetch_add(1);
  // Comes after the add, so a woken waiter finds the new count. Every sleeper wakes, and those
  // that lose the race for it sleep again.
  syscall(SYS_futex, word_, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

bool SharedCount::TryWait() {
  auto count = Atomic(word_);
  std::uint32_t value = count.load();
  while (value > 0) {
    // A failed exchange reloads the value, so the loop ends without taking anything once others
    // have brought it to 0.
    if (count.compare_exchange_weak(value, value - 1)) return true;
  }
  return false;
}

bool SharedCount::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  while (!TryWait()) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    // The futex takes a relative timeout, so it is worked out anew after each wake: 1500 ms left
    // gives 1 s and 500000000 ns.
    timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    // Sleeps only while the count is still 0; a post in between wakes it at once.
    syscall(SYS_futex, word_, FUTEX_WAIT, 0, &timeout, nullptr, 0);
  }
  return true;
}

std::uint32_t SharedCount::Value() const { return Atomic(word_).load(); }

void SharedSpinLock::lock() {
  auto word = Atomic(word_);
  for (;;) {
    std::uint32_t expected = 0;
    if (word.compare_exchange_weak(expected, 1)) return;
    std::this_thread::yield();
  }
}

void SharedSpinLock::unlock() {
  std::uint32_t expected = 1;
  Atomic(word_).compare_exchange_strong(expected, 0);
}

NamedSemaphore NamedSemaphore::Create(const std::string& name) {
  SharedBlock block = SharedBlock::Create(name, kSize);
  auto* words = reinterpret_cast<std::uint32_t*>(block.Data());
  Atomic(&words[0]).store(2);  // initialised
  return NamedSemaphore(std::move(block));
}

NamedSemaphore NamedSemaphore::Open(const std::string& name) {
  SharedBlock block = SharedBlock::Open(name, kSize);
  // The creator stores 2 after mapping, so an opener that comes earlier still reads 0 and throws.
  if (Atomic(reinterpret_cast<std::uint32_t*>(block.Data())).load() != 2) {
    throw std::runtime_error("Refusing " + name + ": the semaphore is not initialised");
  }
  return NamedSemaphore(std::move(block));
}

SharedCount NamedSemaphore::Count() const { return SharedCount(reinterpret_cast<std::uint32_t*>(block_.Data() + 8)); }

}  // namespace priv
}  // namespace varko
