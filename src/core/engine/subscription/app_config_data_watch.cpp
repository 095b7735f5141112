/*
 * Moves each usage through up to three holders: usage_ while it is live, leaving_ while its stop
 * is under way, and ended_ until a timer deletes it. Start does nothing while usage_, retry_ or
 * refused_ is set, so these pointers are also the state of the watch. A termination clears usage_
 * and may set one of the two timers.
 */
#include "engine/subscription/app_config_data_watch.h"

#include <algorithm>

#include <json/value.h>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "engine/json_object_text.h"
#include "engine/subscription/app_config_data_subscription.h"
#include "engine/subscription/app_config_data_uac.h"
#include "resip/contents.h"

namespace mdl {

AppConfigDataWatch::AppConfigDataWatch(AppConfigDataUac& uac, const resip::Uri& aor,
                                       const resip::SharedPtr<resip::UserProfile>& profile, ITimerSource& timers)
    : uac_(uac), aor_(aor), profile_(profile), timers_(timers) {}

AppConfigDataWatch::~AppConfigDataWatch() {
  ForceStop();
  // ForceStop covers only usage_. The connection of each leaving usage is dropped first, because
  // its slot would erase from leaving_ during this loop.
  for (Leaving& leaving : leaving_) {
    leaving.stopped.reset();
    leaving.usage->ForceStop();
  }
}

void AppConfigDataWatch::Start() {
  if (usage_ || retry_ || refused_) return;
  Subscribe();
}

void AppConfigDataWatch::Stop() {
  // A refusal is left standing, so a Start after this Stop still waits for refused_ to run out.
  retry_.reset();
  backOff_.Reset();
  if (!usage_) return;
  BLOG_INFO(brisol::log_channel::useraccount) << L"AppConfigDataWatch: ending the subscription";
  // Disconnected before the stop, so the ending it causes does not reach OnTerminated, which
  // expects the usage in usage_.
  updated_.reset();
  terminated_.reset();
  // The raw pointer outlives the move below and identifies the entry later. The entry and its slot
  // are in place before Stop is called, in case the report comes during that call.
  AppConfigDataSubscription* usage = usage_.get();
  leaving_.push_back({std::move(usage_), nullptr});
  leaving_.back().stopped = usage->ConnectOnStopped([this, usage](IStoppable&) {
    const auto it = std::find_if(leaving_.begin(), leaving_.end(), [usage](const Leaving& l) { return l.usage.get() == usage; });
    if (it == leaving_.end()) return;
    std::unique_ptr<AppConfigDataSubscription> done = std::move(it->usage);
    // The connection goes with the entry; the signal that runs this slot
    // belongs to the usage, which lives on until the timer.
    leaving_.erase(it);
    LetGo(std::move(done));
  });
  usage->Stop();
}

void AppConfigDataWatch::LetGo(std::unique_ptr<AppConfigDataSubscription> usage) {
  ended_.push_back(std::move(usage));
  // A later call replaces the timer, and the new one clears the whole vector, so usages already
  // waiting are deleted too.
  deleteEnded_ = timers_.StartOneShot(0, [this] {
    ended_.clear();
    deleteEnded_.reset();
  });
}

void AppConfigDataWatch::ForceStop() {
  retry_.reset();
  updated_.reset();
  terminated_.reset();
  if (usage_) usage_->ForceStop();
  usage_.reset();
}

void AppConfigDataWatch::Subscribe() {
  retry_.reset();
  usage_ = uac_.CreateAppConfigDataSubscription(aor_, profile_);
  updated_ = usage_->ConnectOnUpdated([this](const resip::Contents* body) { OnUpdated(body); });
  terminated_ = usage_->ConnectOnTerminated([this](long code, const std::wstring& reason) { OnTerminated(code, reason); });
}

AppConfigChange AppConfigDataWatch::ChangeOf(const std::string& body) {
  try {
    Json::Value root;
    ReadJson(body, root);
    // The type checks come before the reads: an array, or a changedField holding 5, falls through
    // to Configuration instead of failing in the JSON library.
    if (root.isObject() && root["changedField"].isString() && root["changedField"].asString() == "DEVICE_INFO") {
      return AppConfigChange::DeviceInfo;
    }
  } catch (const brisol::JsonInputException&) {
    BLOG_INFO(brisol::log_channel::useraccount) << L"app-config-data body is not JSON; taken as a configuration change";
  }
  return AppConfigChange::Configuration;
}

void AppConfigDataWatch::OnUpdated(const resip::Contents* body) {
  // A NOTIFY shows that the subscription works, so the next loss waits kFirstRetryMs again.
  backOff_.Reset();
  changed_(ChangeOf(body ? body->getBodyData().str() : std::string()));
}

void AppConfigDataWatch::OnTerminated(long code, const std::wstring&) {
  // The usage is still firing this signal: keep it until its emission is
  // over, and let it go from a timer.
  updated_.reset();
  terminated_.reset();
  LetGo(std::move(usage_));
  if (code == 403 || code == 405 || code == 489 || code == 501 || code == 603) {
    BLOG_INFO(brisol::log_channel::useraccount)
        << L"AppConfigDataWatch: the server does not allow the subscription (" << code << L"), not asked again for "
        << kRefusedHoldOffMs / 60000 << L" min";
    // The timer's existence is the refusal flag. Its expiry only clears the flag; subscribing
    // again takes another Start.
    refused_ = timers_.StartOneShot(kRefusedHoldOffMs, [this] { refused_.reset(); });
    return;
  }
  if (!IsServiceNodeRestart(code)) return;
  // Losses in a row wait 2000, 4000, 8000 ms and so on; after 256000 the next doubling is capped
  // at 300000.
  const unsigned delay = backOff_.Next();
  BLOG_INFO(brisol::log_channel::useraccount)
      << L"AppConfigDataWatch: subscription lost (" << code << L"), subscribing again in " << delay << L" ms";
  retry_ = timers_.StartOneShot(delay, [this] { Subscribe(); });
}

}  // namespace mdl
