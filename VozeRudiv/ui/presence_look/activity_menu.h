#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/signals2/signal.hpp>

#include "brisolutils/signal.h"
#include "engine/diversion/idiversion_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/base/activity_menu_services.h"
#include "ui/controls/menu_content.h"

namespace mdl {
class IOneShotTimer;
}

namespace gui {

// A person's presence as it stands, to send again with only its note or
// role changed.
PresenceRequest PresenceAsItStands(const mdl::IPresentity& presentity);

// The presence menu of one contact: the configuration's activities, "Custom
// activity...", "Future presence..." and "No end time", and what choosing
// one does. Short-lived: its owner makes one per drop-down and deletes it when
// it reports its work done (changed) or an action returns false. Every
// ending path reports done exactly once, and always from the loop, never from
// inside a signal of something the menu owns, so the owner may delete the
// menu in its slot. GUI thread.
class ActivityMenu {
 public:
  // How long the diversion number may take before the dialog opens without
  // the diversion option.
  static constexpr unsigned kDiversionQueryTimeoutMs = 10000;

  ActivityMenu(ActivityContact contact, bool withDiversion, ActivityMenuServices services);
  ~ActivityMenu();
  ActivityMenu(const ActivityMenu&) = delete;
  ActivityMenu& operator=(const ActivityMenu&) = delete;

  std::vector<MenuContent> GetMenuContents() const;
  // The index counts the shown entries without separators.
  bool ActivityMenuAction(int index, const std::wstring& menuText);
  bool SetCustomActivity();
  bool SetFuturePresence();
  bool SetNoEndTime();

  boost::signals2::connection ConnectOnChanged(const std::function<void()>& slot) { return changed_->connect(slot); }

  const std::wstring& GetUserId() const { return userId_; }
  const std::wstring& GetDomain() const { return domain_; }

 private:
  bool HasActivityRights() const;
  bool ShowsFuturePresence() const;
  mdl::IRemoteSettings::Activities CurrentActivities() const;
  void InitDiversion();
  void FormUserIdAndDomain();
  bool QueryDiversionNumber();
  void OnQueryDiversionRequestStatusChanged(mdl::diversion::RequestStatus status,
                                            const mdl::diversion::OperationResult& result);
  void ShowCustomActivityDialog(bool withDiversion);
  void OnCustomActivityAccepted(const CustomActivityAnswer& answer);
  // Reports done from a 0 ms timer; a second report before it fired is one.
  void NotifyChanged();

  boost::signals2::scoped_connection dialogOkConnection_;
  boost::signals2::scoped_connection dialogCancelConnection_;
  boost::signals2::scoped_connection setterDoneConnection_;
  mdl::diversion::IDiversionManager::StatusSignal::Connection diversionStatusConnection_;
  // Shared so that it outlives an emission whose slot deletes the menu.
  boost::shared_ptr<boost::signals2::signal<void()>> changed_ = boost::make_shared<boost::signals2::signal<void()>>();
  ActivityContact contact_;
  ActivityMenuServices services_;
  boost::shared_ptr<mdl::diversion::IDiversionManager> diversionManager_;
  boost::shared_ptr<mdl::diversion::IDiversionMappingManager> diversionMappingManager_;
  std::wstring diversionNumber_;
  std::wstring userId_;
  std::wstring domain_;
  bool withDiversion_;
  bool waitingForDiversion_ = false;
  // The activities the open dialog lists: its answer is read against them.
  mdl::IRemoteSettings::Activities dialogActivities_;
  std::shared_ptr<ICustomActivityDialog> dialog_;
  std::unique_ptr<mdl::IOneShotTimer> diversionTimeout_;
  std::unique_ptr<mdl::IOneShotTimer> changedTimer_;
};

}  // namespace gui
