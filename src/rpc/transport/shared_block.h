#pragma once
// Named shared memory of the user alone, and the counting semaphores the
// shared-memory transport keeps inside it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varko {
namespace priv {

// The part every side adds to an object's name, so that two users' objects
// of one channel never meet: "_" and the user id.
std::string SessionSuffix();

// A named POSIX shared-memory object mapped into this process. Objects are
// created for the user alone (0600, exclusively); one is opened only when it
// belongs to this user and nobody else may read or write it, so an object
// that another user made under an expected name is refused, never used.
class SharedBlock {
 public:
  SharedBlock() = default;
  SharedBlock(SharedBlock&& other) noexcept;
  SharedBlock& operator=(SharedBlock&& other) noexcept;
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;
  ~SharedBlock();

  // Removes a leftover of the name (ours: another user's cannot be removed,
  // and then the creation fails), creates the object zero-filled and maps it.
  // Throws std::runtime_error.
  static SharedBlock Create(const std::string& name, std::size_t size);
  // Maps an existing object of at least `size` bytes. Throws std::runtime_error
  // when it is missing, too small or not the user's alone.
  static SharedBlock Open(const std::string& name, std::size_t size);
  // Removes the name; the mappings stay until they are unmapped.
  static void Remove(const std::string& name);

  bool IsMapped() const { return data_ != nullptr; }
  unsigned char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  void Unmap();

 private:
  SharedBlock(unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A counting semaphore on a 32-bit word in shared memory, usable across
// processes: post adds one, a wait takes one. Waiters sleep in the kernel on
// the word (a futex) instead of spinning, so an idle channel costs nothing.
class SharedCount {
 public:
  explicit SharedCount(std::uint32_t* word) : word_(word) {}

  void Post();
  bool TryWait();
  // False when the deadline passed first.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline);
  bool WaitFor(std::chrono::milliseconds timeout) { return WaitUntil(std::chrono::steady_clock::now() + timeout); }
  std::uint32_t Value() const;

 private:
  std::uint32_t* word_;
};

// A lock word in shared memory: 0 free, 1 held.
class SharedSpinLock {
 public:
  explicit SharedSpinLock(std::uint32_t* word) : word_(word) {}
  void lock();
  void unlock();

 private:
  std::uint32_t* word_;
};

// A named semaphore object of its own: an initialisation word, padding and
// the count, 12 bytes.
class NamedSemaphore {
 public:
  static constexpr std::size_t kSize = 12;

  static NamedSemaphore Create(const std::string& name);
  static NamedSemaphore Open(const std::string& name);
  static void Remove(const std::string& name) { SharedBlock::Remove(name); }

  SharedCount Count() const;

 private:
  explicit NamedSemaphore(SharedBlock block) : block_(std::move(block)) {}
  SharedBlock block_;
};

}  // namespace priv
}  // namespace varko
