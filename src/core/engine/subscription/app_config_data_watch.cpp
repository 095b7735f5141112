#include "engine/subscription/app_config_data_watch.h"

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

AppConfigDataWatch::~AppConfigDataWatch() { ForceStop(); }

void AppConfigDataWatch::Start() {
  if (usage_ || retry_) return;
  Subscribe();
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
    if (root.isObject() && root["changedField"].isString() && root["changedField"].asString() == "DEVICE_INFO") {
      return AppConfigChange::DeviceInfo;
    }
  } catch (const brisol::JsonInputException&) {
    BLOG_INFO(brisol::log_channel::useraccount) << L"app-config-data body is not JSON; taken as a configuration change";
  }
  return AppConfigChange::Configuration;
}

void AppConfigDataWatch::OnUpdated(const resip::Contents* body) {
  backOff_.Reset();
  changed_(ChangeOf(body ? body->getBodyData().str() : std::string()));
}

void AppConfigDataWatch::OnTerminated(long code, const std::wstring&) {
  // The usage is still firing this signal: keep it until its emission is
  // over, and let it go from a timer.
  updated_.reset();
  terminated_.reset();
  ended_ = std::move(usage_);
  deleteEnded_ = timers_.StartOneShot(0, [this] {
    ended_.reset();
    deleteEnded_.reset();
  });
  if (!IsServiceNodeRestart(code)) return;
  const unsigned delay = backOff_.Next();
  BLOG_INFO(brisol::log_channel::useraccount)
      << L"AppConfigDataWatch: subscription lost (" << code << L"), subscribing again in " << delay << L" ms";
  retry_ = timers_.StartOneShot(delay, [this] { Subscribe(); });
}

}  // namespace mdl
