#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/account/user_account_event.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/live_aid/ilive_aid_item_member.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/presence_live_aid_item.h"

namespace mdl {
class IContactListManager;
class ICTIDeviceInfoManager;
class ILiveAidManager;
class IMwiManager;
class IQueueManager;
class IUserAccount;
class LiveAidItem;
namespace presence {
class IPersonalPresenceManager;
}
}  // namespace mdl

namespace gui {

// A main view's live aid handler; the view owns it.
class ILiveAidHandler {
 public:
  virtual ~ILiveAidHandler() = default;
};

// What the standard notices reach. Each may be empty or null: a part the
// program does not have yet (its notice is then not offered).
struct StandardLiveAidServices {
  std::weak_ptr<mdl::ILiveAidManager> manager;
  mdl::IUserAccount* account = nullptr;
  // The user's CTI devices: their fetch and the device chosen for call control.
  mdl::ICTIDeviceInfoManager* ctiDevices = nullptr;
  // The user's own presence; the account's when not given.
  mdl::presence::IPersonalPresenceManager* personalPresence = nullptr;
  // The contact list; the account's when not given.
  mdl::IContactListManager* contactList = nullptr;
  std::function<boost::shared_ptr<const mdl::IRemoteSettings>()> remoteSettings;
  // The three views the message notice leads to.
  std::function<void()> goToInbox;
  std::function<void()> goToVoicemail;
  std::function<void()> showMissedCalls;
  // The new counts of the message-waiting summary; empty: the
  // message-waiting manager's, else none known.
  std::function<unsigned()> newVoiceMessages;
  std::function<unsigned()> newFaxMessages;
  std::function<unsigned()> newMissedCalls;
  // The account's message-waiting and queue services; the handler follows
  // their signals. Null: none.
  mdl::IMwiManager* messageWaiting = nullptr;
  mdl::IQueueManager* queues = nullptr;
  // The main view's name ("ACD" in the queue agent's view).
  std::function<std::wstring()> viewName;
  // "/configuration/logapi2".
  std::function<bool()> logApi2;
  // The server address in its https form ("/server/address").
  std::function<std::wstring()> serverAddress;
  std::function<void(const std::wstring&)> openInBrowser;
  std::function<void()> signOut;
  std::function<void()> startUpgrade;
  std::function<void()> showUserProfile;
  // Shows a longer detail text to the user; what it returns takes it
  // away again when its notice goes.
  mdl::LiveAidDetailPresenter showDetail;
  // The own presence notice's dialogs and settings; its managers, sign-in
  // state and configuration are filled from the account when not given.
  OwnPresenceServices ownPresence;
};

// Turns the account's sign-in life, the message counts and the password
// and emergency-call warnings into the standard notices of the live aid
// panel. It owns its notices; destroying it takes them off the panel. GUI
// thread only.
class StandardLiveAidHandler : public ILiveAidHandler {
 public:
  explicit StandardLiveAidHandler(StandardLiveAidServices services);
  ~StandardLiveAidHandler() override;

  void OnUserAccountEvent(const mdl::UserAccountEventPtr& event);
  void OnMWIUpdated();
  void OnMWITerminated();
  // This device's presence publication ended with that status code (0 or
  // below: none known).
  void OnPublicationTerminated(long code);
  // The contact list's dialog-list (the line states) and presence-list
  // subscriptions ended with that code (0 or below: none known).
  void OnDialogListTerminated(long code);
  void OnPresenceListTerminated(long code);
  // Posts a notice for each queue that logged the user out for inactivity:
  // once per queue, until the queue is active again (statistics come with
  // every caller, and each would otherwise post the same notice again).
  void OnQueuesChanged();
  // The device saved for call control is offered (valid) or no longer; the
  // device list was fetched (ok) or not. Either notice stays until the next
  // report clears it, or the user closes it; signed out, none is shown.
  void OnCheckCTIDeviceSelectionValidity(bool valid);
  void OnDeviceInfoFetchStatus(bool ok);
  // `count` calls ended here whose far end has not been told (0: none).
  void OnUntoldCallEnds(std::size_t count);

  const mdl::LiveAidItem& GetNetworkStateItem() const { return *networkStateItem_; }
  const mdl::LiveAidItem& GetNetworkDetailItem() const { return *networkDetailItem_; }
  const mdl::LiveAidItem& GetMessagesItem() const { return *messagesItem_; }
  const mdl::LiveAidItem& GetEmergencyItem() const { return *emergencyItem_; }
  const mdl::LiveAidItem& GetPasswordExpiryItem() const { return *passwordExpiryItem_; }
  const mdl::LiveAidItem& GetDeviceSelectionItem() const { return *deviceSelectionItem_; }
  const mdl::LiveAidItem& GetDeviceInfoItem() const { return *deviceInfoItem_; }
  const mdl::LiveAidItem& GetUntoldCallEndsItem() const { return *untoldCallEndsItem_; }
  // Null without a personal presence manager.
  PresenceLiveAidItem* GetPresenceItem() const { return presenceItem_.get(); }

  // The user's words for a sign-in failure with the account's own retry:
  // "The connection to 127.0.0.1:5060 was lost. Retrying in 20 s."; empty
  // for none.
  static std::wstring DescribeForUser(const mdl::SignInFailure& given);
  // From this wait on, the notice names the time of the next try ("Next
  // try at 14:32.") and its status line reads "Try now".
  static constexpr std::int32_t kNextTryAtSeconds = 60;

 private:
  struct Texts;
  // The notice's texts for a failed configuration fetch, from its record.
  static void DescribeFetchError(const mdl::ConfigurationFetchError& error, Texts& texts);
  void UpdateNetworkStateLiveAidItem(const mdl::UserAccountEventPtr& event);
  void UpdateLiveAidItemConfigFailed(const mdl::UserAccountEventInfo* info, Texts& texts) const;
  void UpdatePasswordExpireWarningInfo(bool signedIn);
  void UpdateEmergencyWarning(bool signedIn, const mdl::IRemoteSettings::EmergencyWarning& setting,
                              const std::wstring& location);
  void UpdateMessagesLiveAidItem();
  void UpdateDeviceNotice(mdl::LiveAidItem& item, bool fine, const char* text);
  void AddMoreLink(mdl::LiveAidItem& item, const std::wstring& detail,
                   mdl::ILiveAidItemMember::ClickedSignal::Connection& connection);
  void OnResetPasswordButtonClick();
  void OnStartInstallationClicked();
  std::wstring RequiredVersion() const;

  StandardLiveAidServices services_;
  std::unique_ptr<mdl::LiveAidItem> emergencyItem_;
  std::unique_ptr<mdl::LiveAidItem> messagesItem_;
  std::unique_ptr<mdl::LiveAidItem> networkStateItem_;
  std::unique_ptr<mdl::LiveAidItem> networkDetailItem_;
  std::unique_ptr<mdl::LiveAidItem> passwordExpiryItem_;
  std::unique_ptr<mdl::LiveAidItem> deviceSelectionItem_;
  std::unique_ptr<mdl::LiveAidItem> deviceInfoItem_;
  std::unique_ptr<mdl::LiveAidItem> untoldCallEndsItem_;
  std::unique_ptr<PresenceLiveAidItem> presenceItem_;
  mdl::ILiveAidItemMember::ClickedSignal::Connection moreInfoConnection_;
  mdl::ILiveAidItemMember::ClickedSignal::Connection inboxConnection_;
  mdl::ILiveAidItemMember::ClickedSignal::Connection voiceConnection_;
  mdl::ILiveAidItemMember::ClickedSignal::Connection missedConnection_;
  mdl::ILiveAidItemMember::ClickedSignal::Connection stateActionConnection_;
  mdl::ILiveAidItemMember::ClickedSignal::Connection changePasswordConnection_;
  mdl::ILiveAidItemMember::ClickedSignal::Connection publicationMoreInfoConnection_;
  Signal<void(const mdl::UserAccountEventPtr&)>::Connection accountConnection_;
  Signal<void(bool)>::Connection deviceValidityConnection_;
  Signal<void(bool)>::Connection deviceFetchConnection_;
  Signal<void(std::size_t)>::Connection untoldCallEndsConnection_;
  Signal<void(long)>::Connection publicationConnection_;
  Signal<void(long)>::Connection dialogListConnection_;
  Signal<void(long)>::Connection presenceListConnection_;
  mdl::IContactListManager* contactList_ = nullptr;
  Signal<void()>::Connection mwiChangedConnection_;
  Signal<void()>::Connection mwiTerminatedConnection_;
  Signal<void()>::Connection queuesConnection_;
  // The queues whose log-out notice is posted, by id.
  std::set<std::wstring> loggedOutQueues_;
};

}  // namespace gui
