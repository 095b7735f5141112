#include "engine/mwi/mwi_manager.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/iengine.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/imwi_uac.h"
#include "engine/subscription/mwi_subscription.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

namespace {

std::wstring UriText(const resip::Uri& uri) { return brisol::Utf8ToWide(resip::Data::from(uri).str()); }

}  // namespace

MwiManager::MwiManager(IUserAccount& account, ITimerSource& timers)
    : account_(account), retry_(timers, kFirstRetryMs, kMaxRetryMs) {}

MwiManager::~MwiManager() {
  retry_.Cancel();
  updatedConnection_.reset();
  terminatedConnection_.reset();
}

MwiManager::MessagesSignal::Connection MwiManager::ConnectOnMessagesChanged(const MessagesSignal::Slot& slot) {
  return changed_.Connect(slot);
}

MwiManager::MessagesSignal::Connection MwiManager::ConnectOnMessagesTerminated(const MessagesSignal::Slot& slot) {
  return terminated_.Connect(slot);
}

void MwiManager::Get(Class c, std::int32_t& newMessages, std::int32_t& oldMessages) const {
  if (!counts_) return;
  newMessages = (*counts_)[c].newMessages;
  oldMessages = (*counts_)[c].oldMessages;
}

void MwiManager::GetVoiceMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const {
  Get(Voice, newMessages, oldMessages);
}

void MwiManager::GetFaxMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const {
  Get(Fax, newMessages, oldMessages);
}

void MwiManager::GetMissedCallsMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const {
  Get(MissedCalls, newMessages, oldMessages);
}

void MwiManager::GetCallRecordingMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const {
  Get(CallRecording, newMessages, oldMessages);
}

void MwiManager::FireMessagesChanged() { changed_(); }

void MwiManager::Zero() { counts_.emplace(); }

void MwiManager::DoStart() {
  running_ = true;
  retry_.Reset();
  Subscribe();
  Zero();
}

void MwiManager::Subscribe() {
  retry_.Cancel();
  address_ = account_.GetAddressOfRecord();
  BLOG_INFO(brisol::log_channel::engine) << L"MwiManager::Start, using uri " << UriText(address_.uri());
  IUAServices* ua = account_.GetEngine() ? account_.GetEngine()->GetUserAgent() : nullptr;
  IMwiUac* uac = ua ? ua->GetMwiUac() : nullptr;
  if (!uac) {
    BLOG_WARNING(brisol::log_channel::engine) << L"MwiManager::Start, no message-summary client";
    return;
  }
  subscription_ = boost::shared_ptr<IMwiSubscription>(uac->CreateMwiSubscription(address_.uri(),
                                                                                  account_.GetUserProfile()));
  // Stopping the manager stops the subscription; the list's reference
  // keeps it alive until it has.
  AddStoppable(boost::shared_ptr<IStoppable>(subscription_));
  updatedConnection_ = subscription_->ConnectOnUpdated([this](const resip::Contents*) { OnMessagesUpdated(); });
  terminatedConnection_ =
      subscription_->ConnectOnTerminated([this](long code, const std::wstring&) { OnMessagesTerminated(code); });
}

void MwiManager::OnMessagesUpdated() {
  // Once for every NOTIFY: a storm of them is summarised.
  BLOG_DEBUG_PER_MESSAGE(brisol::log_channel::engine) << L"MwiManager::OnMessagesUpdated";
  retry_.Succeeded();
  if (!counts_) Zero();
  subscription_->GetVoiceMessages((*counts_)[Voice]);
  subscription_->GetFaxMessages((*counts_)[Fax]);
  subscription_->GetMissedCallsMessages((*counts_)[MissedCalls]);
  subscription_->GetCallRecordingMessages((*counts_)[CallRecording]);
  changed_();
}

void MwiManager::OnMessagesTerminated(long code) {
  BLOG_INFO(brisol::log_channel::engine) << L"MwiManager::OnMessagesTerminated, code " << code;
  Zero();
  if (running_) {
    if (const unsigned delay = retry_.After(code, [this] { Subscribe(); })) {
      BLOG_INFO(brisol::log_channel::engine) << L"MwiManager: subscribing again in " << delay << L" ms";
    }
  }
  terminated_();
}

void MwiManager::DoStop() {
  BLOG_INFO(brisol::log_channel::engine) << L"MwiManager::DoStop";
  running_ = false;
  retry_.Cancel();
  address_ = resip::NameAddr();
  // The service tree stops it after this returns; its own reference keeps
  // it alive until then.
  subscription_.reset();
  updatedConnection_.reset();
  terminatedConnection_.reset();
  Zero();
  terminated_();
}

void MwiManager::DoForceStop() {
  BLOG_INFO(brisol::log_channel::engine) << L"MwiManager::DoForceStop";
  DoStop();
}

}  // namespace mdl
