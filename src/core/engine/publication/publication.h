#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/istoppable.h"
#include "resip/dum/app_dialog_set.h"
#include "resip/dum/handles.h"
#include "resip/name_addr.h"
#include "resip/shared_ptr.h"
#include "resip/token.h"

namespace resip {
class Contents;
class SipMessage;
class UserProfile;
}  // namespace resip

namespace mdl {

class IOneShotTimer;
class ITimerSource;
class PublishUac;

// One PUBLISH exchange with the server, from the initial request to its
// end: the SIP layer refreshes it and keeps its entity tag. It never starts
// again by itself (the usage does). GUI thread.
class Publication : public IStoppable, private boost::noncopyable {
 public:
  typedef Signal<void(long)> TerminatedSignal;
  typedef Signal<void()> SucceededSignal;

  // A stop the server never answers is over after this long.
  static constexpr unsigned kStopGuardMs = 5000;

  Publication(PublishUac& owner, const resip::NameAddr& target, const resip::SharedPtr<resip::UserProfile>& profile,
              const resip::Contents& body, const std::wstring& eventType, int expires,
              const std::optional<resip::Token>& entityTag, ITimerSource& timers);
  // A publication dropped without a stop is forgotten by the SIP layer too,
  // which would otherwise refresh it for good.
  ~Publication() override;

  // Removes the publication at the server (Expires 0); the stopped signal
  // follows its answer. Before the first answer the removal waits for it.
  void Stop() override;
  void ForceStop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }
  // The status of the failure, or 0 for a removal by the server.
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) {
    return terminated_.Connect(slot);
  }
  // Every 2xx of the server.
  SucceededSignal::Connection ConnectOnSucceeded(const SucceededSignal::Slot& slot) { return succeeded_.Connect(slot); }

  // Sends the new state, or keeps it for the first answer when the
  // publication is not live yet; ignored while stopping.
  void Update(const resip::Contents& body);
  std::optional<resip::Token> GetEntityTag() const { return entityTag_; }

  // What a publication that takes this one's place needs.
  const resip::NameAddr& GetTarget() const { return target_; }
  const resip::SharedPtr<resip::UserProfile>& GetProfile() const { return profile_; }
  const resip::Contents& GetBody() const { return *body_; }
  const std::wstring& GetEventType() const { return eventType_; }
  int GetExpires() const { return expires_; }
  bool IsStopping() const { return stopping_; }
  PublishUac& Owner() const { return owner_; }

  // The SIP layer's callbacks, through the factory.
  void SetHandle(resip::ClientPublicationHandle h) { handle_ = h; }
  void OnSuccess(const resip::SipMessage& response);
  void OnFailure(const resip::SipMessage& response);
  void OnRemove(const resip::SipMessage& response);
  int OnRequestRetry(int retrySeconds, const resip::SipMessage& response);

 private:
  void FireOnStopped();
  std::wstring TargetText() const;

  TerminatedSignal terminated_;
  SucceededSignal succeeded_;
  StoppedSignal stopped_;
  ITimerSource& timers_;
  std::unique_ptr<IOneShotTimer> stopTimer_;
  bool stopping_ = false;
  bool stopped_flag_ = false;
  bool removalSent_ = false;
  resip::ClientPublicationHandle handle_;
  const std::wstring eventType_;
  const resip::NameAddr target_;
  const int expires_;
  // The latest state: what an update before the first answer, and a
  // publication in this one's place, send.
  std::unique_ptr<resip::Contents> body_;
  bool updatePending_ = false;
  std::optional<resip::Token> entityTag_;
  const resip::SharedPtr<resip::UserProfile> profile_;
  PublishUac& owner_;
};

// The SIP layer's dialog set of one publication: it leads the callbacks
// back to it, weakly.
class PublishAppDialogSet : public resip::AppDialogSet {
 public:
  PublishAppDialogSet(resip::DialogUsageManager& dum, const boost::weak_ptr<Publication>& publication)
      : AppDialogSet(dum), publication_(publication) {}
  boost::shared_ptr<Publication> GetPublication() const { return publication_.lock(); }

 private:
  boost::weak_ptr<Publication> publication_;
};

}  // namespace mdl
