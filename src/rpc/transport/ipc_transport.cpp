/*
 * Carries a Thrift byte stream between two processes through one shared block with a half for each
 * direction. Each half holds a single chunk: a writer takes space, fills the buffer and posts
 * data, and the reader posts space again once the chunk is used up. The state byte of a half tells
 * both sides about a close or an interrupt. A thread per transport exchanges heartbeats and closes
 * both halves when the peer falls silent, so it must be stopped before the block is unmapped.
 */
#include "rpc/transport/ipc_transport.h"

#include <pthread.h>

#include <chrono>
#include <cstring>

#include "rpc/transport/ipc_server_transport.h"

namespace varko {
namespace priv {

using apache::thrift::transport::TTransportException;

// Both processes map this layout, so a change of field order or size must reach both sides
// together. The padding puts length at byte 20 and the buffer at byte 28. The spin lock guards
// state, length, readPosition and buffer.
struct IpcTransport::Half {
  std::uint32_t space;
  std::uint32_t data;
  std::uint32_t heartbeat;
  std::uint32_t lock;
  std::uint8_t state;
  std::uint8_t padding[3];
  std::uint32_t length;
  std::uint32_t readPosition;
  unsigned char buffer[kChunk];
};

namespace {

constexpr std::uint8_t kOpen = 0;
constexpr std::uint8_t kClosed = 1;
constexpr std::uint8_t kInterrupted = 2;
constexpr std::uint8_t kTimedOut = 3;

std::uint8_t LoadState(const std::uint8_t& state) { return std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(state)).load(); }
void StoreState(std::uint8_t& state, std::uint8_t value) { std::atomic_ref<std::uint8_t>(state).store(value); }

void ThrowForState(std::uint8_t state) {
  switch (state) {
    case kClosed:
      throw TTransportException(TTransportException::END_OF_FILE, "The IPC connection was closed");
    case kInterrupted:
      throw TTransportException(TTransportException::INTERRUPTED, "The IPC connection was interrupted");
    case kTimedOut:
      throw TTransportException(TTransportException::TIMED_OUT, "The IPC connection timed out");
    default:
      return;
  }
}

// Linux allows 15 characters in a thread name; the names used here have 13.
void NameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

IpcTransport::IpcTransport(const std::string& channelName, std::int32_t serviceId, std::uint32_t connectionId,
                           std::weak_ptr<IpcServerCore> server)
    : base_(IpcBaseName(channelName, serviceId)),
      accepting_(true),
      connectionId_(connectionId),
      connectionIdOut_(nullptr),
      server_(std::move(server)) {}

IpcTransport::IpcTransport(const std::string& channelName, std::int32_t serviceId, std::int32_t* connectionId)
    : base_(IpcBaseName(channelName, serviceId)), accepting_(false), connectionId_(0), connectionIdOut_(connectionId) {}

IpcTransport::~IpcTransport() {
  leaveServer(false);
  // The heartbeat thread works on the mapped block, so it has to end before Unmap.
  stopHeartbeat();
  if (block_.IsMapped()) closeHalf(writeHalf());
  block_.Unmap();
}

IpcTransport::Half* IpcTransport::half(int index) const {
  static_assert(sizeof(Half) == kHalfSize);
  return reinterpret_cast<Half*>(block_.Data() + static_cast<std::size_t>(index) * kHalfSize);
}

bool IpcTransport::isOpen() const {
  if (!block_.IsMapped()) return false;
  return LoadState(half(0)->state) == kOpen && LoadState(half(1)->state) == kOpen;
}

bool IpcTransport::peek() {
  if (!block_.IsMapped()) return false;
  // Takes a unit and puts it back. A closed half has one posted as well, so peek is true there and
  // the next read reports the state.
  SharedCount data(&readHalf()->data);
  if (!data.TryWait()) return false;
  data.Post();
  return true;
}

void IpcTransport::open() {
  if (block_.IsMapped()) return;
  try {
    if (accepting_) {
      openAccepting();
    } else {
      openConnecting();
    }
  } catch (const TTransportException&) {
    // Keeps the type of Thrift's own exceptions, such as TIMED_OUT from openConnecting; other
    // exceptions become NOT_OPEN.
    throw;
  } catch (const std::exception& e) {
    throw TTransportException(TTransportException::NOT_OPEN, e.what());
  }
}

void IpcTransport::openAccepting() {
  const std::string name = IpcConnectionName(base_, connectionId_);
  block_ = SharedBlock::Create(name, kBlockSize);
  // Both sides hold the mapping from here on: the name is needed no longer, and
  // nothing is left behind in /dev/shm when either side dies.
  for (int i = 0; i < 2; ++i) half(i)->space = 1;
  // addChild takes no lock: acceptImpl already holds the core's mutex when it calls open().
  if (auto core = server_.lock()) core->addChild(this);
  startHeartbeat();
}

void IpcTransport::openConnecting() {
  NamedSemaphore accept = NamedSemaphore::Open(IpcAcceptName(base_));
  NamedSemaphore listen = NamedSemaphore::Open(IpcListenName(base_));
  // Wakes acceptImpl, which creates the connection block and stores its id before it posts accept.
  // Once the wait below succeeds, both can be read.
  listen.Count().Post();
  if (!accept.Count().WaitFor(std::chrono::milliseconds(kConnectTimeoutMs))) {
    throw TTransportException(TTransportException::TIMED_OUT, "No accept from " + base_);
  }
  std::uint32_t id = 0;
  {
    SharedBlock handOff = SharedBlock::Open(IpcHandOffName(base_), 8);
    auto* words = reinterpret_cast<std::uint32_t*>(handOff.Data());
    id = std::atomic_ref<std::uint32_t>(words[0]).load();
    SharedCount(&words[1]).Post();
  }
  const std::string name = IpcConnectionName(base_, id);
  block_ = SharedBlock::Open(name, kBlockSize);
  // Both sides have the block mapped by now, so its name can go.
  SharedBlock::Remove(name);
  if (connectionIdOut_) *connectionIdOut_ = static_cast<std::int32_t>(id);
  startHeartbeat();
}

void IpcTransport::close() {
  if (!block_.IsMapped()) {
    leaveServer(false);
    return;
  }
  // Closing both halves ends waits in either direction, here and in the peer; the destructor
  // closes only the write half.
  closeHalf(half(0));
  closeHalf(half(1));
  stopHeartbeat();
  block_.Unmap();
  leaveServer(false);
}

void IpcTransport::closeHalf(Half* h) {
  SharedSpinLock lock(&h->lock);
  std::lock_guard<SharedSpinLock> guard(lock);
  if (LoadState(h->state) != kOpen) return;
  SharedCount data(&h->data);
  // Taking a pending unit first keeps the count from growing: 1 goes to 0 and back to 1, and 0
  // goes to 1. The state is set before the post so that a woken reader finds it closed.
  data.TryWait();
  StoreState(h->state, kClosed);
  data.Post();
}

// Returns with one unit of the count taken, which the caller must use or post back. The wait is
// cut into 10 ms slices so that interrupted_ and a changed state are noticed even if nobody posts.
// The state can still change after the last check, so read and write look again under the lock.
void IpcTransport::waitOn(Half* h, std::uint32_t* count) {
  SharedCount semaphore(count);
  SharedSpinLock lock(&h->lock);
  while (!interrupted_) {
    std::uint8_t state;
    {
      std::lock_guard<SharedSpinLock> guard(lock);
      state = LoadState(h->state);
    }
    ThrowForState(state);
    if (semaphore.WaitFor(std::chrono::milliseconds(10))) return;
  }
  {
    std::lock_guard<SharedSpinLock> guard(lock);
    StoreState(h->state, kInterrupted);
  }
  semaphore.Post();  // the peer's wait on this half ends too
  throw TTransportException(TTransportException::INTERRUPTED, "Interrupted " + base_);
}

uint32_t IpcTransport::read(uint8_t* buf, uint32_t len) {
  if (!block_.IsMapped()) {
    throw TTransportException(TTransportException::NOT_OPEN, "Called read on non-open IPC buffer");
  }
  try {
    Half* h = readHalf();
    waitOn(h, &h->data);
    SharedSpinLock lock(&h->lock);
    std::lock_guard<SharedSpinLock> guard(lock);
    if (LoadState(h->state) != kOpen) {
      // Woken by the peer's close.
      SharedCount(&h->data).Post();
      ThrowForState(LoadState(h->state));
    }
    // With length 100 and readPosition 60, a request for 64 bytes returns 40 and posts space; a
    // request for 30 moves the position to 90 and posts data again for the rest.
    const std::uint32_t k = std::min(len, h->length - h->readPosition);
    std::memcpy(buf, h->buffer + h->readPosition, k);
    h->readPosition += k;
    if (h->readPosition < h->length) {
      SharedCount(&h->data).Post();
    } else {
      SharedCount(&h->space).Post();
    }
    return k;
  } catch (const TTransportException& e) {
    notifyFailure(e);
    throw;
  }
}

void IpcTransport::write(const uint8_t* buf, uint32_t len) {
  if (!block_.IsMapped()) {
    throw TTransportException(TTransportException::NOT_OPEN, "Called write on non-open IPC buffer");
  }
  try {
    Half* h = writeHalf();
    while (len > 0) {
      // Waits until the peer has read the previous chunk completely, so a write of 2 * kChunk + 1
      // bytes needs two full reads by the peer before its third chunk goes in.
      waitOn(h, &h->space);
      const std::uint32_t chunk = std::min(len, kChunk);
      // Scoped to one pass: waitOn takes the same spin lock and would hang if it were still held.
      SharedSpinLock lock(&h->lock);
      std::lock_guard<SharedSpinLock> guard(lock);
      if (LoadState(h->state) != kOpen) ThrowForState(LoadState(h->state));
      std::memcpy(h->buffer, buf, chunk);
      h->length = chunk;
      h->readPosition = 0;
      SharedCount(&h->data).Post();
      buf += chunk;
      len -= chunk;
    }
  } catch (const TTransportException& e) {
    notifyFailure(e);
    throw;
  }
}

// Writes at most one chunk without waiting for space and returns the bytes taken, possibly fewer
// than len. The caller has to send the rest. A result of 0 does not tell a full half from a closed
// one.
std::uint32_t IpcTransport::tryWrite(const uint8_t* buf, uint32_t len) noexcept {
  if (!block_.IsMapped() || len == 0 || interrupted_) return 0;
  Half* h = writeHalf();
  SharedCount space(&h->space);
  if (!space.TryWait()) return 0;
  SharedSpinLock lock(&h->lock);
  std::lock_guard<SharedSpinLock> guard(lock);
  if (LoadState(h->state) != kOpen) {
    // The room stays for the waiting write, which reports the state.
    space.Post();
    return 0;
  }
  const std::uint32_t chunk = std::min(len, kChunk);
  std::memcpy(h->buffer, buf, chunk);
  h->length = chunk;
  h->readPosition = 0;
  SharedCount(&h->data).Post();
  return chunk;
}

void IpcTransport::flush() {
  if (!block_.IsMapped()) {
    throw TTransportException(TTransportException::NOT_OPEN, "Called write on non-open IPC buffer");
  }
  try {
    Half* h = writeHalf();
    // Space comes back only when the last chunk has been read to its end, so flush waits for the
    // peer to take everything. The unit is returned for the next write.
    waitOn(h, &h->space);
    SharedCount(&h->space).Post();
  } catch (const TTransportException& e) {
    notifyFailure(e);
    throw;
  }
}

void IpcTransport::notifyFailure(const TTransportException& e) {
  switch (e.getType()) {
    case TTransportException::NOT_OPEN:
    case TTransportException::END_OF_FILE:
      leaveServer(false);
      break;
    case TTransportException::TIMED_OUT:
    case TTransportException::INTERRUPTED:
      leaveServer(true);
      break;
    default:
      break;
  }
}

void IpcTransport::leaveServer(bool failed) {
  std::shared_ptr<IpcServerCore> core;
  {
    // Released before the core is called. detachFromServer runs with the core's mutex held and
    // then takes this one, so holding both here in the opposite order could deadlock. Resetting
    // server_ makes a second call do nothing.
    std::lock_guard<std::mutex> lock(serverMutex_);
    core = server_.lock();
    server_.reset();
  }
  if (!core) return;
  if (failed) {
    core->removeFailedChild(this);
  } else {
    core->removeChild(this);
  }
}

void IpcTransport::detachFromServer() {
  std::lock_guard<std::mutex> lock(serverMutex_);
  server_.reset();
}

void IpcTransport::startHeartbeat() {
  {
    std::lock_guard<std::mutex> lock(heartbeatMutex_);
    stopping_ = false;
  }
  // The old thread must have been joined or detached by now, since assigning over a joinable
  // std::thread ends the process.
  heartbeat_ = std::thread([this] { heartbeat(); });
}

void IpcTransport::stopHeartbeat() {
  {
    std::lock_guard<std::mutex> lock(heartbeatMutex_);
    stopping_ = true;
  }
  heartbeatWake_.notify_all();
  // A thread cannot join itself, so a stop from the heartbeat thread detaches instead.
  if (heartbeat_.joinable() && heartbeat_.get_id() != std::this_thread::get_id()) heartbeat_.join();
  if (heartbeat_.joinable()) heartbeat_.detach();
}

void IpcTransport::heartbeat() {
  NameThread(accepting_ ? "IpcServerBeat" : "IpcClientBeat");
  Half* mine = writeHalf();
  Half* peers = readHalf();
  int cycles = 0;
  int silenceMs = 0;
  std::unique_lock<std::mutex> lock(heartbeatMutex_);
  for (;;) {
    if (heartbeatWake_.wait_for(lock, std::chrono::milliseconds(kHeartbeatCycleMs), [this] { return stopping_; })) {
      return;
    }
    if (++cycles % kHeartbeatEveryCycles == 0) SharedCount(&mine->heartbeat).Post();
    // A beat from the peer resets the silence, and each cycle without one adds kHeartbeatCycleMs.
    // At the limit both halves are closed, which ends blocked reads and writes; the block stays
    // mapped until close() or the destructor.
    if (SharedCount(&peers->heartbeat).TryWait()) {
      silenceMs = 0;
    } else if ((silenceMs += kHeartbeatCycleMs) >= kSilenceLimitMs) {
      closeHalf(half(0));
      closeHalf(half(1));
      return;
    }
  }
}

}  // namespace priv
}  // namespace varko
