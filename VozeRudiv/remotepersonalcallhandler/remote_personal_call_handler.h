#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "brisolutils/signal.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/call/iremote_call_channel.h"

namespace mdl {
class IRemoteSettings;
class LiveAidItem;
}  // namespace mdl

namespace gui {

// The notice of one call of the user on another of the user's own devices:
// "You are currently speaking on your <device>", with "Move here" while the
// call is up and can be taken over. The notice follows the call and goes
// with the item. GUI thread.
class RemotePersonalCallItem {
 public:
  // Null settings: no device names.
  RemotePersonalCallItem(const mdl::IRemoteCallChannel::Ptr& call, mdl::IRemoteSettings* settings);
  virtual ~RemotePersonalCallItem();

  void OnUpdated();
  std::wstring GetSpeakingOnText() const;
  // "Move here": the call comes to this program (the other device drops out).
  void PickupClick();
  const mdl::LiveAidItem& GetNotice() const { return *notice_; }

 private:
  mdl::IRemoteCallChannel::Ptr remoteCall_;
  mdl::IRemoteSettings* settings_;
  mdl::IRemoteCallChannel::NotifySignal::Connection updatedConnection_;
  Signal<void()>::Connection moveHereConnection_;
  std::unique_ptr<mdl::LiveAidItem> notice_;
};

// Keeps one RemotePersonalCallItem per call the user's call manager
// reports, from the call's creation to its end. GUI thread.
class RemotePersonalCallHandler {
 public:
  RemotePersonalCallHandler(mdl::IMyCallsManager& myCalls, std::function<mdl::IRemoteSettings*()> settings);
  virtual ~RemotePersonalCallHandler();

  const RemotePersonalCallItem* FindItem(const mdl::IRemoteCallChannel::Ptr& call) const;

 private:
  void OnRemoteCallCreated(const mdl::IRemoteCallChannel::Ptr& call);
  void OnRemoteCallTerminated(const mdl::IRemoteCallChannel::Ptr& call);

  std::function<mdl::IRemoteSettings*()> settings_;
  mdl::IMyCallsManager::RemoteCallSignal::Connection remoteCallCreatedConnection_;
  mdl::IMyCallsManager::RemoteCallSignal::Connection remoteCallTerminatedConnection_;
  std::map<mdl::IRemoteCallChannel::Ptr, std::unique_ptr<RemotePersonalCallItem>> remoteCallItems_;
};

}  // namespace gui
