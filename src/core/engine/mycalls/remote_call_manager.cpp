#include "engine/mycalls/remote_call_manager.h"

#include <sstream>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/subscription/idialog_uac.h"
#include "resip/name_addr.h"

namespace mdl {

namespace {

#define REMOTECALLS_LOG BLOG_DEBUG(brisol::log_channel::remotecall)

std::wstring TextOf(const DialogInfo& dialog) {
  std::wostringstream text;
  text << dialog;
  return text.str();
}

// A SIP URI as a query value: every character but the unreserved ones is
// escaped, so that no address can add or change a parameter of the request.
std::wstring QueryValueOf(const resip::NameAddr& address) {
  std::ostringstream text;
  address.uri().encode(text);
  return brisol::UrlEscape(brisol::Utf8ToWide(text.str()), true);
}

}  // namespace

struct RemoteCallManager::Item {
  Item(RemoteCallManager& manager, const boost::shared_ptr<RemoteCallChannel>& call) : channel(call) {
    const std::wstring callId = call->GetCallId();
    const boost::weak_ptr<RemoteCallChannel> weak = call;
    ended = call->ConnectOnEnded([&manager, callId, weak] {
      if (const boost::shared_ptr<RemoteCallChannel> live = weak.lock()) manager.OnRemoteCallTerminated(callId, live);
    });
  }
  boost::shared_ptr<RemoteCallChannel> channel;
  IRemoteCallChannel::NotifySignal::Connection ended;
};

RemoteCallManager::RemoteCallManager(IUserAccount& account, IDialogUac* dialogs, ITimerSource& timers)
    : account_(account), dialogs_(dialogs), timers_(timers), retry_(timers) {}

RemoteCallManager::~RemoteCallManager() {
  retry_.Cancel();
  Disconnect();
  release_.reset();
  releaseCall_.reset();
  setupRequest_.reset();
  retiredRequest_.reset();
  // No listener hears of calls while the manager goes.
  for (auto& [id, item] : calls_) item->ended.reset();
}

boost::shared_ptr<RemoteCallChannel> RemoteCallManager::Find(const std::wstring& callId) const {
  const auto found = calls_.find(callId);
  return found == calls_.end() ? nullptr : found->second->channel;
}

void RemoteCallManager::RebuildList() {
  list_.clear();
  for (const auto& [id, item] : calls_) list_.push_back(item->channel);
}

void RemoteCallManager::Start(const resip::Uri& callList) {
  callList_ = callList;
  retry_.Reset();
  lostDialogs_.clear();
  Subscribe();
}

void RemoteCallManager::Subscribe() {
  if (subscription_) {
    Disconnect();
    TerminateAll();
    subscription_->Stop();
    subscription_.reset();
  }
  if (!dialogs_) {
    REMOTECALLS_LOG << L"RemoteCallManager::Start: no dialog package, no remote calls";
    return;
  }
  listAnswered_ = false;
  subscription_ = boost::shared_ptr<DialogSubscription>(
      dialogs_->CreateDialogSubscription(callList_, account_.GetUserProfile()));
  added_ = subscription_->ConnectOnDialogAdded([this](const DialogInfo& dialog) { OnDialogAdded(dialog); });
  changed_ = subscription_->ConnectOnDialogUpdated([this](const DialogInfo& dialog) { OnDialogUpdated(dialog); });
  removed_ = subscription_->ConnectOnDialogRemoved([this](const DialogInfo& dialog) { OnDialogRemoved(dialog); });
  answered_ = subscription_->ConnectOnUpdated([this](const resip::Contents*) {
    retry_.Answered();
    // The document's dialogs have taken what was known of them (its
    // signals come first); the others ended while the list was away.
    lostDialogs_.clear();
    if (!listAnswered_) {
      listAnswered_ = true;
      REMOTECALLS_LOG << L"RemoteCallManager: the call list answered";
    }
  });
  ended_ = subscription_->ConnectOnTerminated(
      [this](long reason, const std::wstring&) { OnDialogSubscriptionTerminated(reason); });
}

void RemoteCallManager::Disconnect() {
  added_.reset();
  changed_.reset();
  removed_.reset();
  answered_.reset();
  ended_.reset();
}

void RemoteCallManager::Stop() {
  retry_.Reset();
  lostDialogs_.clear();
  Disconnect();
  // Every listener hears of every call's end before the subscription goes.
  TerminateAll();
  if (subscription_) {
    subscription_->Stop();
    subscription_.reset();
  }
}

void RemoteCallManager::TerminateAll() {
  const auto calls = calls_;
  for (const auto& [id, item] : calls) item->channel->Terminate();
  // A channel whose end slot was already let go still leaves.
  calls_.clear();
  RebuildList();
}

void RemoteCallManager::OnDialogAdded(const DialogInfo& told) {
  REMOTECALLS_LOG << L"RemoteCallManager::OnDialogAdded";
  if (!told.callId || told.callId->empty()) {
    REMOTECALLS_LOG << L"RemoteCallManager::OnDialogAdded, no CallID";
    return;
  }
  DialogInfo dialog = told;
  const auto lost = lostDialogs_.find(dialog.id);
  if (lost != lostDialogs_.end() && lost->second.callId == dialog.callId) {
    // The same dialog of the call the lost list had: what it named then
    // still holds.
    KeepWhatTheDialogNamedBefore(dialog, lost->second);
    lostDialogs_.erase(lost);
    REMOTECALLS_LOG << L"RemoteCallManager::OnDialogAdded, listed again: " << dialog.id;
  }
  const auto found = calls_.find(*dialog.callId);
  if (found == calls_.end()) {
    REMOTECALLS_LOG << L"RemoteCallManager::OnDialogAdded, New remote call, dialog: " << TextOf(dialog);
    const auto channel = boost::make_shared<RemoteCallChannel>(account_, dialog);
    calls_.emplace(*dialog.callId, std::make_shared<Item>(*this, channel));
    RebuildList();
    created_(channel);
    return;
  }
  const boost::shared_ptr<RemoteCallChannel> channel = found->second->channel;
  const std::wstring before = channel->GetDeviceCallId();
  REMOTECALLS_LOG << L"RemoteCallManager::OnDialogAdded, Fork of already existing call, dialog: " << TextOf(dialog);
  channel->AddDialog(dialog);
  const std::wstring after = channel->GetDeviceCallId();
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  if (remote && remote->IsB2buaModeEnabled() && before.empty() && !after.empty()) updated_(channel);
}

void RemoteCallManager::OnDialogUpdated(const DialogInfo& dialog) {
  REMOTECALLS_LOG << L"RemoteCallManager::OnDialogUpdated";
  if (!dialog.callId || dialog.callId->empty()) {
    REMOTECALLS_LOG << L"RemoteCallManager::OnDialogUpdated, No CallID";
    return;
  }
  const auto found = calls_.find(*dialog.callId);
  if (found == calls_.end()) return;
  REMOTECALLS_LOG << L"RemoteCallManager::OnDialogUpdated, dialog: " << TextOf(dialog);
  const boost::shared_ptr<RemoteCallChannel> channel = found->second->channel;
  channel->UpdateDialog(dialog);
  updated_(channel);
}

void RemoteCallManager::OnDialogRemoved(const DialogInfo& dialog) {
  if (!dialog.callId || dialog.callId->empty()) return;
  REMOTECALLS_LOG << L"RemoteCallManager::OnDialogRemoved: dialog: " << TextOf(dialog);
  const auto found = calls_.find(*dialog.callId);
  if (found == calls_.end()) return;
  const boost::shared_ptr<RemoteCallChannel> channel = found->second->channel;
  channel->RemoveDialog(dialog);
}

void RemoteCallManager::OnDialogSubscriptionTerminated(long reason) {
  REMOTECALLS_LOG << L"RemoteCallManager::OnDialogSubscriptionTerminated, Reason " << reason;
  // What the dialogs named stays for the next list (a list lost again
  // before it answered keeps the older ones too).
  for (const auto& [id, item] : calls_) {
    for (const auto& [dialogId, dialog] : item->channel->GetDialogs()) lostDialogs_.insert_or_assign(dialogId, dialog);
  }
  // The list is lost: no call of it is known any more.
  TerminateAll();
  // Whatever ended it (silence, a lost dialog or connection, a refusal), the
  // list is subscribed again by itself, one SUBSCRIBE a step: without it
  // the calls of the user's other devices stayed away until the next
  // sign-in. The ended usage goes with the next one, never inside its own
  // signal.
  const unsigned delay = retry_.Ended([this] { Subscribe(); });
  BLOG_INFO(brisol::log_channel::remotecall)
      << L"The remote-call list ended (" << reason << L"); asked for again in " << delay / 1000 << L" s";
}

void RemoteCallManager::OnRemoteCallTerminated(const std::wstring& callId,
                                               const boost::shared_ptr<RemoteCallChannel>& channel) {
  REMOTECALLS_LOG << L"RemoteCallManager::OnRemoteCallTerminated " << callId;
  const auto found = calls_.find(callId);
  if (found == calls_.end() || found->second->channel != channel) return;
  // The item holds the connection whose slot runs now: it goes after it.
  const std::shared_ptr<Item> item = found->second;
  calls_.erase(found);
  RebuildList();
  terminated_(channel);
  releaseCall_ = timers_.StartOneShot(0, [item] {});
}

bool RemoteCallManager::SetupRemoteCall(const resip::NameAddr& phone, const resip::NameAddr& called) {
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  url_builder url(remote ? remote->GetClickToCallUrl() : std::wstring());
  if (url.base().empty()) return false;
  url.add_parameter(L"phonenum", QueryValueOf(phone));
  url.add_parameter(L"called", QueryValueOf(called));
  REMOTECALLS_LOG << L"RemoteCallManager::SetupRemoteCall: " << brisol::MaskCredentials(url.str());
  if (setupRequest_) {
    // An unanswered request is abandoned: only the new one reports.
    retiredRequest_ = std::move(setupRequest_);
    release_ = timers_.StartOneShot(0, [this] { retiredRequest_.reset(); });
  }
  try {
    setupRequest_ = boost::make_shared<MemHttpRequest>(account_, url.str(), [this](long) { SetupDone(0); },
                                                       [this](int transfer, long status) {
                                                         SetupDone(transfer != 0 ? transfer : status);
                                                       });
    setupRequest_->Get();
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::remotecall)
        << L"RemoteCallManager::SetupRemoteCall: no request: " << brisol::Utf8ToWide(e.what());
    setupRequest_.reset();
    return false;
  }
  return true;
}

void RemoteCallManager::SetupDone(long result) {
  // The request is let go after its own callback has returned.
  retiredRequest_ = std::move(setupRequest_);
  release_ = timers_.StartOneShot(0, [this] { retiredRequest_.reset(); });
  setupDone_(result);
}

}  // namespace mdl
