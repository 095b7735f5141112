#include "engine/publication/publication_usage_base.h"

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "engine/publication/publish_uac.h"

#define PUB_LOG(level) BLOG_##level(brisol::log_channel::presence)

namespace mdl {

PublicationUsageBase::Holder::Holder(PublicationUsageBase& usage, const boost::shared_ptr<Publication>& p)
    : terminated(p->ConnectOnTerminated([&usage](long code) { usage.OnTerminated(code); })),
      stopped(p->ConnectOnStopped([&usage](IStoppable&) { usage.FireOnStopped(); })),
      succeeded(p->ConnectOnSucceeded([&usage] { usage.backOff_.Reset(); })),
      publication(p) {}

PublicationUsageBase::PublicationUsageBase(const boost::shared_ptr<Publication>& publication, ITimerSource& timers)
    : timers_(timers), holder_(std::make_unique<Holder>(*this, publication)) {}

PublicationUsageBase::~PublicationUsageBase() {
  restart_.reset();
  holder_.reset();
}

void PublicationUsageBase::Stop() {
  restart_.reset();
  PUB_LOG(DEBUG) << L"PublicationUsageBase::Stop, Stopping publication";
  holder_->publication->Stop();
}

void PublicationUsageBase::ForceStop() {
  restart_.reset();
  PUB_LOG(TRACE) << L"PublicationUsageBase::ForceStop, Removing publication";
  holder_->publication->ForceStop();
}

std::optional<resip::Token> PublicationUsageBase::GetEntityTag() const { return holder_->publication->GetEntityTag(); }

void PublicationUsageBase::Update(const resip::Contents& body) { holder_->publication->Update(body); }

void PublicationUsageBase::OnTerminated(long code) {
  PUB_LOG(DEBUG) << L"PublicationUsageBase::OnTerminated, responseCode=" << code;
  // The server lost the entity the tag named: a new one at once.
  const unsigned delay = code == 412 ? 0 : backOff_.Next();
  terminated_(code);
  PUB_LOG(DEBUG) << L"PublicationUsageBase::OnTerminated, Restarting publication in " << delay;
  restart_ = timers_.StartOneShot(delay, [this] { OnRestart(); });
}

void PublicationUsageBase::OnRestart() {
  PUB_LOG(DEBUG) << L"PublicationUsageBase::OnRestart, Restarting publication.";
  const std::unique_ptr<IOneShotTimer> done = std::move(restart_);
  const boost::shared_ptr<Publication> old = holder_->publication;
  holder_ = std::make_unique<Holder>(*this, PublishUac::Republish(*old));
}

void PublicationUsageBase::FireOnStopped() { stopped_(*this); }

}  // namespace mdl
