#include "callmanager/call_manager.h"

#include <wx/intl.h>

#include "app/service_locator.h"
#include "app/settings_operations.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/iapp_services.h"
#include "liveaid/live_aid_item.h"

namespace mdl {

CallManager::Services CallManager::ApplicationServices() {
  Services services;
  IAppServices* app = gui::GetAppServices();
  if (app) services.settings = app->GetSettingsManager();
  services.localCalls = []() -> ILocalCallManager* {
    IAppServices* app = gui::GetAppServices();
    return app ? app->GetLocalCallManager() : nullptr;
  };
  services.remoteSettings = []() -> boost::shared_ptr<IRemoteSettings> {
    IAppServices* app = gui::GetAppServices();
    IUserAccount* account = app ? app->GetUserAccount() : nullptr;
    return account ? account->GetRemoteSettings() : nullptr;
  };
  return services;
}

CallManager::CallManager(Services services) : services_(std::move(services)) {}

CallManager::~CallManager() = default;

bool CallManager::IsCallingWithOtherDevice() const {
  // The server's call control, which would place a call on another device
  // of the user's, is not part of the program: a call that a choice of
  // another device (one an earlier version stored) would send there is made
  // here instead, so the user can always call.
  return false;
}

bool CallManager::ChoiceNamesOtherDevice() const {
  const boost::shared_ptr<IRemoteSettings> remote =
      services_.remoteSettings ? services_.remoteSettings() : boost::shared_ptr<IRemoteSettings>();
  if (remote && remote->IsCtiv5Enabled()) {
    const std::wstring chosen =
        services_.settings ? gui::settings::GetDeviceInfoDeviceId(*services_.settings) : std::wstring();
    return !gui::settings::IsServedDevice(chosen, remote->GetDeviceId());
  }
  return !gui::settings::IsServedAnswerPlace(options_.answerPlaceType);
}

std::vector<std::pair<std::wstring, std::wstring>> CallManager::GetAnswerPlaces() const {
  std::vector<std::pair<std::wstring, std::wstring>> places;
  const boost::shared_ptr<IRemoteSettings> remote =
      services_.remoteSettings ? services_.remoteSettings() : boost::shared_ptr<IRemoteSettings>();
  if (!remote) return places;
  for (const auto& place : remote->GetAnswerPlaces()) places.emplace_back(place.label, place.type);
  return places;
}

resip::NameAddr CallManager::AddCallWithParameters(const resip::NameAddr& target) const {
  return WithCallParameters(target, options_.callAsRole, options_.bypassDiversionRules, options_.intrudeOngoingCall);
}

void CallManager::ReportNotPlaced(const std::wstring& why) {
  BLOG_ERROR(brisol::log_channel::general) << L"Error: " << why;
  auto notice = std::make_unique<LiveAidItem>(LiveAidItem::MessageType, 0);
  notice->AddMember(wxGetTranslation("Failed to setup the call").ToStdWstring());
  notice->SetIcon(LiveAidItem::ExclamationIcon);
  notice->SetMoreInfoUrl(why);
  notice->Show();
  LiveAidItem::LeaveOwnership(std::move(notice), LiveAidItem::ShortLifetime);
}

boost::shared_ptr<ILocalCallChannel> CallManager::Create(const resip::NameAddr& target) {
  BLOG_INFO(brisol::log_channel::general) << L"Create Call";
  if (ChoiceNamesOtherDevice()) {
    BLOG_INFO(brisol::log_channel::general) << L"Calls on another device are not available: the call is made here";
  }
  boost::shared_ptr<ILocalCallChannel> call;
  BLOG_INFO(brisol::log_channel::general) << L"Create Local Call";
  ILocalCallManager* calls = services_.localCalls ? services_.localCalls() : nullptr;
  if (calls) {
    call = calls->CreateOutgoing(AddCallWithParameters(target), true);
  } else {
    ReportNotPlaced(L"No account to call with");
  }
  options_.bypassDiversionRules = false;
  options_.intrudeOngoingCall = false;
  options_.callAsRole.clear();
  callCreated_();
  return call;
}

}  // namespace mdl
