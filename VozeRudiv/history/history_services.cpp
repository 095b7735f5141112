/*
 * Gathers what the history windows need into one bundle of plain pointers and callbacks. The
 * frame's services are copied first, then a signed-in account adds its managers; without an
 * account those stay null. The bundle owns none of the objects it points to, so they have to
 * outlive it and its copies.
 */
#include "history/history_services.h"

#include "engine/account/iuser_account.h"
#include "engine/contact/contact_number_search.h"
#include "ui/base/frame_services.h"
#include "ui/base/imain_view.h"

namespace gui {

HistoryServices HistoryServicesFor(const FrameServices& frame, IMainView* view) {
  HistoryServices services;
  services.account = frame.account;
  services.settings = frame.settings;
  services.remoteSettingsManager = frame.remoteSettingsManager;
  services.callManager = frame.callManager;
  services.localCalls = frame.localCalls;
  services.ctiDevices = frame.ctiDevices;
  services.timers = frame.timers;
  services.mainView = view;
  // Left empty without a view, so a caller can test the function itself before calling it.
  if (view) services.openAddContactPage = [view] { view->OpenAddContactPage(); };
  if (mdl::IUserAccount* account = frame.account) {
    services.makeContactSearch = [account] { return std::make_unique<mdl::ContactNumberSearch>(*account); };
    services.history = account->GetCommHistoryManager();
    services.eventLog = account->GetEventLogManager();
    services.messageWaiting = account->GetMwiManager();
    services.cache = account->GetVcardCache();
    services.appState = account->GetAppStateManager();
    services.contacts = account->GetContactManager();
    services.phoneLabels = account->GetPhoneLabelManager();
    // The frame's manager wins; the account's is only the fallback.
    if (!services.remoteSettingsManager) services.remoteSettingsManager = account->GetRemoteSettingsManager();
  }
  return services;
}

std::unique_ptr<mdl::IContactSearch> OwnContactSearch(const HistoryServices& services) {
  // The factory is tested because calling an empty std::function throws.
  if (services.contactSearch != nullptr || !services.makeContactSearch) return nullptr;
  return services.makeContactSearch();
}

}  // namespace gui
