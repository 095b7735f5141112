/*
 * Accepts shared-memory connections for Thrift through two named semaphores and a short-lived
 * hand-off block. After listen() has created the semaphores, a connecting IpcTransport posts
 * listen, and acceptImpl answers with a new transport whose id travels through the hand-off block.
 * Accepted transports enter themselves in the IpcServerCore, whose mutex guards the child set, the
 * semaphores and the interrupted flag.
 */
#include "rpc/transport/ipc_server_transport.h"

#include <atomic>
#include <chrono>

#include <thrift/transport/TTransportException.h>

#include "rpc/transport/ipc_transport.h"

namespace varko {
namespace priv {

using apache::thrift::transport::TTransportException;

namespace {

// One count for the whole process: connection ids never repeat within a run.
std::atomic<std::uint32_t> g_connections{0};

}  // namespace

std::string IpcBaseName(const std::string& channelName, std::int32_t serviceId) {
  // Service 7 on channel "a" gives "a_7". The unsigned cast turns -1 into 4294967295, so no minus
  // sign gets into an object name.
  return channelName + "_" + std::to_string(static_cast<std::uint32_t>(serviceId));
}
std::string IpcListenName(const std::string& base) { return base + "_listen" + SessionSuffix(); }
std::string IpcAcceptName(const std::string& base) { return base + "_accept" + SessionSuffix(); }
std::string IpcHandOffName(const std::string& base) { return base + "_ipc_mem" + SessionSuffix(); }
std::string IpcConnectionName(const std::string& base, std::uint32_t connectionId) {
  return base + "_" + std::to_string(connectionId) + "_ipc_mem" + SessionSuffix();
}

void IpcServerCore::removeChild(IpcTransport* child) {
  std::lock_guard<std::mutex> lock(mutex);
  children.erase(child);
}

void IpcServerCore::removeFailedChild(IpcTransport* child) {
  std::lock_guard<std::mutex> lock(mutex);
  children.erase(child);
  // Takes back at most one post and does not wait for one, since the mutex is held here.
  if (accept) accept->Count().TryWait();
}

IpcServerTransport::IpcServerTransport(const std::string& channelName, std::int32_t serviceId)
    : channelName_(channelName),
      serviceId_(serviceId),
      base_(IpcBaseName(channelName, serviceId)),
      core_(std::make_shared<IpcServerCore>()) {}

IpcServerTransport::~IpcServerTransport() {
  // close() locks the mutex itself, so it has to run before the lock below is taken.
  close();
  std::lock_guard<std::mutex> lock(core_->mutex);
  for (IpcTransport* child : core_->children) child->detachFromServer();
  core_->children.clear();
  core_->listen.reset();
  core_->accept.reset();
}

bool IpcServerTransport::isOpen() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->listen.has_value();
}

void IpcServerTransport::listen() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  NamedSemaphore::Remove(IpcListenName(base_));
  NamedSemaphore::Remove(IpcAcceptName(base_));
  core_->listen.emplace(NamedSemaphore::Create(IpcListenName(base_)));
  core_->accept.emplace(NamedSemaphore::Create(IpcAcceptName(base_)));
}

void IpcServerTransport::interrupt() {
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->interrupted = true;
  }
  core_->wake.notify_all();
}

void IpcServerTransport::interruptChildren() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  // A child being destroyed must get this mutex in leaveServer first, so the raw pointers stay
  // valid throughout the loop.
  for (IpcTransport* child : core_->children) {
    child->interrupt();
    child->detachFromServer();
  }
  core_->children.clear();
}

// Removes only the names. The semaphore objects stay in the core until the destructor, because an
// accept in progress still uses them.
void IpcServerTransport::close() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  NamedSemaphore::Remove(IpcListenName(base_));
  NamedSemaphore::Remove(IpcAcceptName(base_));
}

std::shared_ptr<apache::thrift::transport::TTransport> IpcServerTransport::acceptImpl() {
  std::unique_lock<std::mutex> lock(core_->mutex);
  if (!core_->listen || !core_->accept) {
    throw TTransportException(TTransportException::NOT_OPEN, "IPC server transport is not listening");
  }
  for (;;) {
    // This short wait releases the mutex once per round, which lets interrupt() and departing
    // children in. The longer wait on listen below keeps it locked, so an interrupt may take about
    // 100 ms to be noticed.
    core_->wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return core_->interrupted; });
    if (core_->interrupted) throw TTransportException(TTransportException::INTERRUPTED, "IPC accept interrupted");
    if (core_->listen->Count().WaitFor(std::chrono::milliseconds(100))) break;
  }
  const std::uint32_t id = ++g_connections;
  auto transport = std::make_shared<IpcTransport>(channelName_, serviceId_, id, core_);
  try {
    // Registers itself with addChild, under the lock already held here.
    transport->open();
    const std::string handOffName = IpcHandOffName(base_);
    SharedBlock handOff = SharedBlock::Create(handOffName, 8);
    auto* words = reinterpret_cast<std::uint32_t*>(handOff.Data());
    // The id is stored before accept is posted, because the woken side reads it at once. That side
    // then posts words[1] to acknowledge.
    std::atomic_ref<std::uint32_t>(words[0]).store(id);
    core_->accept->Count().Post();
    const bool acknowledged = SharedCount(&words[1]).WaitFor(std::chrono::milliseconds(kAcknowledgeTimeoutMs));
    SharedBlock::Remove(handOffName);
    if (!acknowledged) throw TTransportException(TTransportException::TIMED_OUT, "No acknowledgement on " + base_);
  } catch (const std::exception&) {
    // Erased directly, as removeChild would lock the mutex this thread already holds.
    core_->children.erase(transport.get());
    // Released while the lock is held: it must not come back for it.
    transport->detachFromServer();
    throw;
  }
  return transport;
}

}  // namespace priv
}  // namespace varko
