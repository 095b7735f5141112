#pragma once

#include <memory>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/publication/ipublication_usage.h"
#include "engine/publication/publication.h"
#include "engine/subscription/retry_back_off.h"

namespace mdl {

class IOneShotTimer;
class ITimerSource;

// The publication its owner holds: it wraps the current PUBLISH exchange
// and, when one ends without a stop, publishes the latest state again, 10 s
// after the end and then less and less often (up to every 5 min) while the
// server keeps refusing; a server that lost the entity (412) is published
// to again at once, as a new entity. GUI thread.
class PublicationUsageBase : public IPublicationUsage, private boost::noncopyable {
 public:
  static constexpr unsigned kFirstRestartMs = 10000;
  static constexpr unsigned kMaxRestartMs = 300000;

  PublicationUsageBase(const boost::shared_ptr<Publication>& publication, ITimerSource& timers);
  ~PublicationUsageBase() override;

  void Stop() override;
  void ForceStop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }
  std::optional<resip::Token> GetEntityTag() const override;
  void Update(const resip::Contents& body) override;
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override {
    return terminated_.Connect(slot);
  }

 private:
  // The current exchange and the usage's connections to it: dropping it
  // shuts the old one's late signals out.
  struct Holder {
    Holder(PublicationUsageBase& usage, const boost::shared_ptr<Publication>& p);
    Publication::TerminatedSignal::Connection terminated;
    IStoppable::StoppedSignal::Connection stopped;
    Publication::SucceededSignal::Connection succeeded;
    boost::shared_ptr<Publication> publication;
  };

  void OnTerminated(long code);
  void FireOnStopped();
  void OnRestart();

  TerminatedSignal terminated_;
  StoppedSignal stopped_;
  ITimerSource& timers_;
  std::unique_ptr<Holder> holder_;
  std::unique_ptr<IOneShotTimer> restart_;
  RetryBackOff backOff_{kFirstRestartMs, kMaxRestartMs};
};

}  // namespace mdl
