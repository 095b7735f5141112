#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/base/activity_menu_services.h"
#include "ui/controls/menu_content.h"
#include "ui/live_aid/ilive_aid_item_member.h"

namespace mdl {
class ILiveAidManager;
class LiveAidItem;
namespace callrouting {
class ICallRoutingManager;
struct OperationResult;
enum class RequestStatus : int;
}  // namespace callrouting
namespace callcontrol {
class ICallControlManager;
struct OperationResult;
enum class RequestStatus : std::int32_t;
}
namespace diversion {
class IDiversionManager;
class IDiversionMappingManager;
}
namespace presence {
class IShortcutManager;
}
}  // namespace mdl

namespace gui {

// What the own presence notice reads and opens. Null pointers and empty
// functions leave their part out (a dialog the program lacks is offered
// disabled).
struct OwnPresenceServices {
  std::weak_ptr<mdl::ILiveAidManager> manager;
  std::function<bool()> signedIn;
  std::function<boost::shared_ptr<const mdl::IRemoteSettings>()> remoteSettings;
  mdl::presence::IPersonalPresenceManager* presence = nullptr;
  mdl::presence::IShortcutManager* shortcuts = nullptr;
  mdl::diversion::IDiversionManager* diversion = nullptr;
  // The activity diversions: the notice is rebuilt when the server's table
  // changes.
  mdl::diversion::IDiversionMappingManager* diversionMappings = nullptr;
  // Its device queries' failures are told while "/general/enable-call-control"
  // is on (`callControlEnabled`).
  mdl::callcontrol::ICallControlManager* callControl = nullptr;
  std::function<bool()> callControlEnabled;
  // "/configuration/presenceapi": the schedule of future presences is used.
  std::function<bool()> presenceApi;
  // The header is dark: the buttons take their light pictures.
  std::function<bool()> headerBrandingDark;
  std::function<void()> showShortcuts;
  // Opens the custom activity dialog (the notice then sets what it
  // reports); null when it cannot be opened.
  std::function<std::shared_ptr<ICustomActivityDialog>(const CustomActivityRequest&)> openCustomActivity;
  std::function<void()> showFuturePresence;
  std::function<void()> showActivityDiversions;
  // The caller ids (with the feature "outboundCallerId"): the account's
  // lines, the server ("/server/address") and ticket their requests take,
  // and the dialog for more lines than the menu holds.
  mdl::callrouting::ICallRoutingManager* callRouting = nullptr;
  std::function<std::wstring()> serverAddress;
  std::function<std::wstring()> callsTicket;
  std::function<void()> showCallerIds;
};

// The permanent notice of the user's own presence in the live aid list:
// the display name, the activity with its menu, the diversion and end-time
// buttons and the editable note. It is rebuilt on every change of what it
// shows and hidden while signed out. The menu is built again at every
// opening and a choice is read against the entries of that moment. GUI
// thread.
class PresenceLiveAidItem {
 public:
  // Entry ids of the commands; shortcuts and activities count from 1.
  static constexpr int kEditShortcutsId = 2147483646;
  static constexpr int kCustomActivityId = 2147483645;
  static constexpr int kNoEndTimeId = 2147483644;
  static constexpr int kFuturePresenceId = 2147483643;
  static constexpr int kActivityDiversionId = 2147483642;
  // More caller ids than this are chosen in their dialog.
  static constexpr std::size_t kMaxCallerIdsInMenu = 20;

  explicit PresenceLiveAidItem(OwnPresenceServices services);
  ~PresenceLiveAidItem();
  PresenceLiveAidItem(const PresenceLiveAidItem&) = delete;
  PresenceLiveAidItem& operator=(const PresenceLiveAidItem&) = delete;

  void UpdateLiveAidItem(bool signedIn);
  void HandleSignedIn(bool signedIn);
  void OnNoteEdited(const std::wstring& note);
  void OnPresenceSetDone(long code);
  // A failed query of the call-control devices (400 or more) is told while
  // call control is on.
  void OnCallControlQueryDevicesStatusChanged(mdl::callcontrol::RequestStatus status,
                                              const mdl::callcontrol::OperationResult& result);
  std::vector<MenuContent> GetPresenceMenuContent() const;
  // The index is the chosen entry's place in the menu the row showed.
  void OnPresenceMenuSelected(int index, const std::wstring& text);
  // Reads the sign-in state again and rebuilds.
  void Refresh();
  std::vector<MenuContent> GetCallerIdMenuContent();
  void OnCallerIdMenuSelected(int index, const std::wstring& text);

  const mdl::LiveAidItem& GetItem() const { return *item_; }
  // The tool tip of the activity and end-time members at `now` (local).
  std::wstring PresenceToolTip(const boost::posix_time::ptime& nowLocal) const;

  // "~1h 30m" (compact) or "~1 hour 30 minutes" of a shortcut's duration;
  // false for a duration type without a text.
  static bool GetDurationText(int durationType, long minutes, std::wstring& text, bool longForm);
  static std::wstring FormatMinutes(long minutes, bool longForm);
  // The picture of a shortcut's icon id, "<stem>big.png" or "<stem>small.png".
  static std::wstring GetImageFileName(const std::wstring& imageId, bool big);
  // The menu picture of an activity: its lamp; empty for none.
  static std::wstring GetActivityIconName(const mdl::IRemoteSettings::Activity& activity);

 private:
  void ApplyShortcut(const std::wstring& shortcutId);
  void ApplyActivity(const std::wstring& activityId);
  void SendPendingDiversion();
  void OpenCustomActivity();
  void OnCustomActivitySelected(const CustomActivityAnswer& answer);
  void ShowFailureNotice(const std::wstring& text, const std::wstring& detail);
  bool SignedIn() const;
  mdl::presence::IPersonalPresenceManager::Activity CurrentActivity() const;
  bool HasFeature(const wchar_t* name) const;
  void AddCallerIdMember();
  void OnCallRoutingStatus(const char* what, mdl::callrouting::RequestStatus status,
                           const mdl::callrouting::OperationResult& result);
  // The requests' domain and user of the configuration.
  std::wstring Domain() const;
  std::wstring UserId() const;

  OwnPresenceServices services_;
  std::unique_ptr<mdl::LiveAidItem> item_;
  Signal<void()>::Connection presenceChanged_;
  Signal<void(long)>::Connection presenceSetDone_;
  boost::shared_ptr<boost::signals2::scoped_connection> setDiversionStatus_;
  boost::shared_ptr<boost::signals2::scoped_connection> diversionChanged_;
  boost::shared_ptr<boost::signals2::scoped_connection> diversionMappingsUpdated_;
  boost::shared_ptr<boost::signals2::scoped_connection> callControlDevicesStatus_;
  // A shortcut's own diversion, set once the presence it goes with is taken;
  // an empty number clears the diversion.
  bool diversionPending_ = false;
  std::wstring pendingDiversionNumber_;
  // The open custom activity dialog, forgotten when it reports.
  std::shared_ptr<ICustomActivityDialog> customDialog_;
  boost::signals2::scoped_connection customSelected_;
  boost::signals2::scoped_connection customCancelled_;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> routingConnections_;
  // The slots bound to the members at the last rebuild (the members keep
  // copies too: they end with the members).
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> memberConnections_;
};

}  // namespace gui
