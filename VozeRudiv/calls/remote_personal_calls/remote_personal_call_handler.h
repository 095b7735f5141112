#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "brisolutils/signal.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/call/iremote_call_channel.h"
#include "engine/cti/icti_call_channel.h"

namespace mdl {
class ICTICallChannel;
class ILocalCallChannel;
class ICTICallManager;
class ICTIDeviceInfoManager;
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
  // Whether the server's call control knows the call: its notice, with
  // the server's own move, stands for the call then.
  using KnownToTheServer = std::function<bool(const mdl::IRemoteCallChannel&)>;

  // `settings`: the configuration the account holds now, asked each time
  // (a sign-in replaces it while a call lasts); empty or null: no device
  // names.
  RemotePersonalCallItem(const mdl::IRemoteCallChannel::Ptr& call, std::function<mdl::IRemoteSettings*()> settings,
                         KnownToTheServer knownToTheServer = {});
  // A call the server controls, on another of the user's devices; null
  // devices: no device names, and no move.
  RemotePersonalCallItem(const boost::shared_ptr<mdl::ICTICallChannel>& call, mdl::ICTIDeviceInfoManager* devices);
  virtual ~RemotePersonalCallItem();

  void OnUpdated();
  // The notice of a remote call as the call and the server's calls stand.
  void UpdateNotice();
  void UpdateCtiNotice();
  std::wstring GetSpeakingOnText() const;
  std::wstring GetSpeakingOnText(const std::wstring& deviceId) const;
  // "Move here": the call comes to this program (the other device drops out).
  void PickupClick();
  // "Move here" of a server-controlled call: the server moves it to the
  // device chosen for call control.
  void MoveCallToVozerudiv();
  const mdl::LiveAidItem& GetNotice() const { return *notice_; }

 private:
  static std::wstring SpeakingOn(const std::wstring& deviceName);
  // Whether the notice is shown with these texts, in this order, and its
  // "Move here" connected.
  bool NoticeSays(const std::vector<std::wstring>& texts) const;

  mdl::IRemoteCallChannel::Ptr remoteCall_;
  boost::shared_ptr<mdl::ICTICallChannel> ctiCall_;
  std::function<mdl::IRemoteSettings*()> settings_;
  KnownToTheServer knownToTheServer_;
  mdl::ICTIDeviceInfoManager* devices_ = nullptr;
  mdl::IRemoteCallChannel::NotifySignal::Connection updatedConnection_;
  Signal<void(boost::shared_ptr<mdl::ILocalCallChannel>)>::Connection stateChangedConnection_;
  Signal<void()>::Connection moveHereConnection_;
  mdl::ICTICallChannel::RequestFailedSignal::Connection requestFailedConnection_;
  // The last "Move here" was refused.
  bool moveFailed_ = false;
  // The server's call control has the notice of this remote call.
  bool serversNotice_ = false;
  std::unique_ptr<mdl::LiveAidItem> notice_;
};

// Keeps one RemotePersonalCallItem per call the user's call manager
// reports, from the call's creation to its end. One call has one notice: a
// call the server's call control knows too has that call control's (its
// own item here, or its row's with call control on), not its dialog's.
// GUI thread.
class RemotePersonalCallHandler {
 public:
  RemotePersonalCallHandler(mdl::IMyCallsManager& myCalls, std::function<mdl::IRemoteSettings*()> settings);
  // With the calls the server controls too; their notices are made here
  // with `ctiNotices` only: when the program does not show them itself
  // (call control off).
  RemotePersonalCallHandler(mdl::IMyCallsManager& myCalls, std::function<mdl::IRemoteSettings*()> settings,
                            mdl::ICTICallManager* ctiCalls, mdl::ICTIDeviceInfoManager* devices,
                            bool ctiNotices = true);
  virtual ~RemotePersonalCallHandler();

  const RemotePersonalCallItem* FindItem(const mdl::IRemoteCallChannel::Ptr& call) const;
  const RemotePersonalCallItem* FindItem(const boost::shared_ptr<mdl::ICTICallChannel>& call) const;

 private:
  void OnRemoteCallCreated(const mdl::IRemoteCallChannel::Ptr& call);
  void OnRemoteCallTerminated(const mdl::IRemoteCallChannel::Ptr& call);
  void OnCTICallUpdated(const boost::shared_ptr<mdl::ICTICallChannel>& call);
  void OnCTICallTerminated(const boost::shared_ptr<mdl::ICTICallChannel>& call);
  bool IsKnownToTheServer(const mdl::IRemoteCallChannel& call) const;
  void UpdateRemoteNotices();

  std::function<mdl::IRemoteSettings*()> settings_;
  mdl::ICTICallManager* ctiCalls_ = nullptr;
  bool ctiNotices_ = false;
  mdl::IMyCallsManager::RemoteCallSignal::Connection remoteCallCreatedConnection_;
  mdl::IMyCallsManager::RemoteCallSignal::Connection remoteCallTerminatedConnection_;
  std::map<mdl::IRemoteCallChannel::Ptr, std::unique_ptr<RemotePersonalCallItem>> remoteCallItems_;
  mdl::ICTIDeviceInfoManager* devices_ = nullptr;
  std::vector<boost::signals2::scoped_connection> ctiConnections_;
  std::map<boost::shared_ptr<mdl::ICTICallChannel>, std::unique_ptr<RemotePersonalCallItem>> ctiCallItems_;
};

}  // namespace gui
