#include "engine/service_manager.h"

#include <algorithm>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/async_exec.h"
#include "brisolutils/engine_assert.h"
#include "brisolutils/log.h"

namespace Network {

namespace {

// Shared by all managers so that an id names one registration in the whole
// process; GUI thread only, hence no lock.
int s_nextStoppableId = 0;

const int kRestartDelayMs = 100;
// Taken as the shortest delay: the report comes from the loop, not from the
// call that stopped the object.
const int kReportDelayMs = 0;

}  // namespace

// One child: starts it as a tracked stoppable of its manager, and restarts it
// after its stop report.
class ServiceManager::ServiceItem : private boost::noncopyable {
 public:
  ServiceItem(mdl::IService& service, ServiceManager& owner) : service_(service), owner_(&owner) {}

  mdl::IService& Service() const { return service_; }

  void Start() {
    BLOG_TRACE(brisol::log_channel::engine) << L"ServiceItem::Start";
    // Tracked before it starts, so a child that throws from Start is awaited too.
    owner_->AddStoppable(&service_);
    service_.Start();
  }

  void Restart() {
    BLOG_TRACE(brisol::log_channel::engine) << L"ServiceItem::Restart";
    restartConnection_ =
        service_.ConnectOnStopped(boost::bind(&ServiceItem::OnStoppedForRestart, this, boost::placeholders::_1));
    service_.Stop();
  }

  void StopRestart() {
    BLOG_TRACE(brisol::log_channel::engine) << L"ServiceItem::StopRestart";
    restartConnection_.reset();
    pendingStart_.reset();
  }

 private:
  void OnStoppedForRestart(mdl::IStoppable&) {
    BLOG_TRACE(brisol::log_channel::engine) << L"ServiceItem::OnStoppedForRestart";
    restartConnection_.reset();
    pendingStart_ = std::make_unique<mdl::AsyncExec>(boost::bind(&ServiceItem::Start, this), kRestartDelayMs, true);
  }

  std::unique_ptr<mdl::AsyncExec> pendingStart_;
  mdl::IService& service_;
  ServiceManager* owner_;
  mdl::IStoppable::StoppedSignal::Connection restartConnection_;
};

// One tracked stoppable: passes its stop report on to the manager from the loop.
class ServiceManager::StoppableItem : private boost::noncopyable {
 public:
  StoppableItem(int id, mdl::IStoppable* plain, const boost::shared_ptr<mdl::IStoppable>& shared,
                ServiceManager& owner)
      : plain_(plain), shared_(shared), owner_(&owner), id_(id) {
    stoppedConnection_ =
        Stoppable().ConnectOnStopped(boost::bind(&StoppableItem::OnStopped, this, boost::placeholders::_1));
  }

  void Stop() {
    BLOG_TRACE(brisol::log_channel::engine) << L"StoppableItem::Stop id=" << id_;
    Stoppable().Stop();
  }

  void ForceStop() {
    BLOG_TRACE(brisol::log_channel::engine) << L"StoppableItem::ForceStop id=" << id_;
    Stoppable().ForceStop();
  }

 private:
  mdl::IStoppable& Stoppable() const { return plain_ != nullptr ? *plain_ : *shared_; }

  void OnStopped(mdl::IStoppable&) {
    BLOG_TRACE(brisol::log_channel::engine) << L"StoppableItem::OnStopped id=" << id_;
    // A second report before the first is handled replaces it: handled once.
    pendingStopReport_ = std::make_unique<mdl::AsyncExec>(
        boost::bind(&ServiceManager::OnItemStopped, owner_, id_, boost::ref(Stoppable())), kReportDelayMs, true);
  }

  std::unique_ptr<mdl::AsyncExec> pendingStopReport_;
  mdl::IStoppable::StoppedSignal::Connection stoppedConnection_;
  mdl::IStoppable* plain_;
  boost::shared_ptr<mdl::IStoppable> shared_;
  ServiceManager* owner_;
  int id_;
};

ServiceManager::ServiceManager() = default;

ServiceManager::~ServiceManager() = default;

void ServiceManager::Start() {
  BLOG_TRACE(brisol::log_channel::engine) << Status(L"ServiceManager::Start", L" running / ");
  if (running_) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Service is already running. Nothing to do.";
    return;
  }
  try {
    BLOG_TRACE(brisol::log_channel::engine) << L"Start " << children_.size() << L" child services";
    for (const auto& child : children_) {
      child->Start();
    }
    BLOG_TRACE(brisol::log_channel::engine) << L"Start ServiceManager itself";
    DoStart();
  } catch (...) {
    // What started so far stays tracked and keeps running; Stop must still reach it.
    startFailed_ = true;
    throw;
  }
  // Only now: a Stop from inside a child's Start or DoStart does nothing.
  running_ = true;
  startFailed_ = false;
  BLOG_TRACE(brisol::log_channel::engine) << Status(L"End of Start", L" running / ");
}

void ServiceManager::Stop() {
  BLOG_TRACE(brisol::log_channel::engine) << Status(L"ServiceManager::Stop", L" started / ");
  if (!HasStarted()) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Service is not running. Nothing to do.";
    return;
  }
  // First, so that a second Stop while the reports are outstanding does nothing.
  running_ = false;
  startFailed_ = false;
  for (const auto& child : children_) {
    child->StopRestart();
  }
  BLOG_TRACE(brisol::log_channel::engine) << L"Stop ServiceManager";
  DoStop();
  if (stoppables_.empty()) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"No stoppable, we can fire stopped event";
    pendingStoppedReport_ =
        std::make_unique<mdl::AsyncExec>(boost::bind(&ServiceManager::FireOnStopped, this), kReportDelayMs, true);
  } else {
    BLOG_DEBUG(brisol::log_channel::engine) << L"There is " << stoppables_.size() << L" stoppables, stopping them";
    // Reports are deferred, so nothing leaves the map while it is walked.
    for (const auto& entry : stoppables_) {
      entry.second->Stop();
    }
  }
  BLOG_TRACE(brisol::log_channel::engine) << Status(L"End of Stop", L" started / ");
}

void ServiceManager::ForceStop() {
  BLOG_TRACE(brisol::log_channel::engine) << Status(L"ServiceManager::ForceStop", L" running / ");
  if (!HasStarted()) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Service is not running. Nothing to do.";
    return;
  }
  running_ = false;
  startFailed_ = false;
  BLOG_DEBUG(brisol::log_channel::engine) << L"ForceStop ServiceManager";
  // A child must not be started again after the manager is gone quiet.
  for (const auto& child : children_) {
    child->StopRestart();
  }
  DoForceStop();
  BLOG_DEBUG(brisol::log_channel::engine) << L"ForceStop " << stoppables_.size() << L" stoppables";
  // Forgetting an item cancels its pending report and disconnects it. One that
  // cannot be forced, and those after it, stay tracked.
  for (auto it = stoppables_.begin(); it != stoppables_.end();) {
    it->second->ForceStop();
    it = stoppables_.erase(it);
  }
  BLOG_TRACE(brisol::log_channel::engine) << Status(L"End of ForceStop", L" running / ");
}

bool ServiceManager::IsRunning() const { return running_; }

mdl::IStoppable::StoppedSignal::Connection ServiceManager::ConnectOnStopped(const StoppedSlot& slot) {
  return stopped_.Connect(slot);
}

void ServiceManager::AddService(mdl::IService& service) {
  children_.push_back(std::make_unique<ServiceItem>(service, *this));
}

void ServiceManager::AddStoppable(boost::shared_ptr<mdl::IStoppable> stoppable) {
  AddStoppableItem(nullptr, stoppable);
}

void ServiceManager::AddStoppable(mdl::IStoppable* stoppable) {
  AddStoppableItem(stoppable, boost::shared_ptr<mdl::IStoppable>());
}

void ServiceManager::AddStoppableItem(mdl::IStoppable* plain, const boost::shared_ptr<mdl::IStoppable>& shared) {
  EngineAssert(plain != nullptr || shared);
  const int id = s_nextStoppableId++;
  stoppables_[id] = boost::make_shared<StoppableItem>(id, plain, shared, *this);
}

void ServiceManager::RestartService(mdl::IService& service) {
  if (!running_) {
    return;
  }
  if (stoppables_.empty()) {
    throw ServiceManagerException();
  }
  const auto child = std::find_if(children_.begin(), children_.end(),
                                  [&service](const auto& item) { return &item->Service() == &service; });
  if (child == children_.end()) {
    throw ServiceManagerException();
  }
  (*child)->Restart();
}

void ServiceManager::RestartServices() {
  if (!running_) {
    return;
  }
  for (const auto& child : children_) {
    RestartService(child->Service());
  }
}

void ServiceManager::DoStart() {}

void ServiceManager::DoStop() {}

void ServiceManager::DoForceStop() { DoStop(); }

void ServiceManager::OnStoppableStopped(mdl::IStoppable&) {}

void ServiceManager::OnItemStopped(int id, mdl::IStoppable& stoppable) {
  BLOG_TRACE(brisol::log_channel::engine) << Status(L"ServiceManager::OnItemStopped", L" running / ");
  const auto item = stoppables_.find(id);
  if (item == stoppables_.end()) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"ServiceManager::OnItemStopped id: [" << id << L"] not  available";
    return;
  }
  BLOG_DEBUG(brisol::log_channel::engine) << L"Erasing item for id:  " << id << L", size of stoppables: "
                                          << stoppables_.size();
  OnStoppableStopped(stoppable);
  // By id: the hook may have changed the map. Destroys the deferred call that
  // runs this very function and may release the stoppable; neither is touched
  // any more.
  stoppables_.erase(id);
  if (stoppables_.empty()) {
    FireOnStopped();
  } else {
    BLOG_DEBUG(brisol::log_channel::engine) << L"stoppables is not empty. Size : " << stoppables_.size();
  }
}

void ServiceManager::FireOnStopped() {
  BLOG_TRACE(brisol::log_channel::engine) << Status(L"ServiceManager::FireOnStopped", L" running / ");
  // A stoppable that stopped by itself, or a Start after the Stop, is no stop of the manager.
  if (HasStarted()) {
    return;
  }
  // A listener may destroy the manager: nothing of it is touched after this.
  stopped_(*this);
}

std::wstring ServiceManager::Status(const wchar_t* operation, const wchar_t* childState) const {
  const auto running =
      std::count_if(children_.begin(), children_.end(), [](const auto& item) { return item->Service().IsRunning(); });
  return std::wstring(operation) + L"    Services: " + std::to_wstring(running) + childState +
         std::to_wstring(children_.size()) + L"     Stoppables: " + std::to_wstring(stoppables_.size());
}

}  // namespace Network
