/*
 * Places a dial either through the local call manager or, when call control yields a device, as a
 * CTI call from that device, and hands back the channel or null. Create picks the route once
 * through GetCallControlDevice, and a route that yields no call ends in a notice from
 * ReportNotPlaced. The next call's options are read while the call is placed and the one-shot ones
 * are cleared at the end of Create, so they have to be set before it. Services that depend on the
 * account are functions asked again at each use, while the settings pointer is taken once.
 */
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
#include "engine/contact/contact.h"
#include "engine/contact/remote_id.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/iapp_services.h"
#include "liveaid/live_aid_item.h"

namespace mdl {

CallManager::Services CallManager::ApplicationServices() {
  Services services;
  IAppServices* app = gui::GetAppServices();
  // Taken once, unlike the functions below: with no application services at this moment the
  // pointer stays null for the manager's whole life, and GetCallControlDevice then answers empty.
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
  services.ctiCalls = []() -> ICTICallManager* {
    IAppServices* app = gui::GetAppServices();
    IUserAccount* account = app ? app->GetUserAccount() : nullptr;
    return account ? account->GetCTICallManager() : nullptr;
  };
  services.ctiDevices = []() -> ICTIDeviceInfoManager* {
    IAppServices* app = gui::GetAppServices();
    IUserAccount* account = app ? app->GetUserAccount() : nullptr;
    return account ? account->GetCTIDeviceInfoManager() : nullptr;
  };
  return services;
}

CallManager::CallManager(Services services) : services_(std::move(services)) {}

CallManager::~CallManager() = default;

bool CallManager::IsCallingWithOtherDevice() const { return !GetCallControlDevice().empty(); }

// Each check that fails gives an empty string, which callers read as "call from here". deviceType
// is written only when a device is found, so the caller's string is otherwise left as it was.
std::wstring CallManager::GetCallControlDevice(std::wstring* deviceType) const {
  // Settings come first: with call control off, the account's CTI services are not even asked for.
  if (!services_.settings || !gui::settings::IsCallControlEnabled(*services_.settings)) return {};
  ICTIDeviceInfoManager* devices = services_.ctiDevices ? services_.ctiDevices() : nullptr;
  ICTICallManager* calls = services_.ctiCalls ? services_.ctiCalls() : nullptr;
  if (!devices || !calls) return {};
  const std::wstring chosen = gui::settings::GetDeviceInfoDeviceId(*services_.settings);
  CTIDeviceInfo device;
  // A device the server no longer lists is no choice: the call is made here.
  if (chosen.empty() || !devices->IsOtherDevice(chosen) || !devices->GetCTIDeviceInfoByDeviceId(chosen, device)) {
    return {};
  }
  if (deviceType) *deviceType = device.deviceType;
  return device.deviceId;
}

// Call only with a device that GetCallControlDevice has just returned: its checks are what make
// ctiCalls callable and its answer non-null here.
boost::shared_ptr<ILocalCallChannel> CallManager::CreateOnOtherDevice(const resip::NameAddr& target,
                                                                      const std::wstring& device,
                                                                      const std::wstring& deviceType) {
  BLOG_INFO(brisol::log_channel::general) << L"Create CTI Call from device " << device;
  ICTICallManager* calls = services_.ctiCalls();
  // The block covers the conversion of the target as well as the call itself, so an
  // std::invalid_argument from either becomes a notice and a null result. Other exceptions pass
  // through to the caller of Create.
  try {
    const RemoteId party(target, false);
    Contact contact(party);
    // On this route the diversion and intrusion options go as arguments; the target is not
    // rewritten as AddCallWithParameters does for local calls.
    const auto channel = calls->CreateCTICallChannel(party.GetAddress(), contact, deviceType,
                                                     options_.bypassDiversionRules, options_.intrudeOngoingCall);
    if (!channel) {
      ReportNotPlaced(L"The call could not be set up on the other device");
      return nullptr;
    }
    channel->MakeCall(device);
    return channel;
  } catch (const std::invalid_argument& e) {
    ReportNotPlaced(brisol::Utf8ToWide(e.what()));
    return nullptr;
  }
}

// Which choice counts depends on the server: with CTI version 5 enabled it is the stored device
// id, compared with the configuration's own device id; otherwise, or without remote settings, it
// is the answer place type among the options.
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
  // The pair is label first, type second.
  for (const auto& place : remote->GetAnswerPlaces()) places.emplace_back(place.label, place.type);
  return places;
}

resip::NameAddr CallManager::AddCallWithParameters(const resip::NameAddr& target) const {
  return WithCallParameters(target, options_.callAsRole, options_.bypassDiversionRules, options_.intrudeOngoingCall);
}

// The user sees one fixed, translated sentence; `why` is not translated and goes to the log and
// the notice's more-info field.
void CallManager::ReportNotPlaced(const std::wstring& why) {
  BLOG_ERROR(brisol::log_channel::general) << L"Error: " << why;
  auto notice = std::make_unique<LiveAidItem>(LiveAidItem::MessageType, 0);
  notice->AddMember(wxGetTranslation("Failed to setup the call").ToStdWstring());
  notice->SetIcon(LiveAidItem::ExclamationIcon);
  notice->SetMoreInfoUrl(why);
  notice->Show();
  // Ownership leaves here, so `notice` is null afterwards and must not be used below this line.
  LiveAidItem::LeaveOwnership(std::move(notice), LiveAidItem::ShortLifetime);
}

boost::shared_ptr<ILocalCallChannel> CallManager::Create(const resip::NameAddr& target) {
  BLOG_INFO(brisol::log_channel::general) << L"Create Call";
  boost::shared_ptr<ILocalCallChannel> call;
  std::wstring deviceType;
  const std::wstring device = GetCallControlDevice(&deviceType);
  ILocalCallManager* calls = services_.localCalls ? services_.localCalls() : nullptr;
  if (!device.empty()) {
    // CreateOnOtherDevice reports its own failures. A report here as well would show the user two
    // notices for one dial.
    call = CreateOnOtherDevice(target, device, deviceType);
  } else if (calls) {
    // This only explains the outcome in the log; the call goes on from this device either way.
    if (ChoiceNamesOtherDevice()) {
      BLOG_INFO(brisol::log_channel::general) << L"The chosen device cannot take the call: the call is made here";
    }
    BLOG_INFO(brisol::log_channel::general) << L"Create Local Call";
    // The options are turned into URI parameters here, so this has to run before they are reset
    // below. The second argument asks for other calls to be held.
    call = calls->CreateOutgoing(AddCallWithParameters(target), true);
    // Another call being set up, or the engine not started: the page or
    // program that asked gets no call, and the user is told.
    if (!call) ReportNotPlaced(L"The call could not be placed now.");
  } else {
    ReportNotPlaced(L"No account to call with");
  }
  // Runs after all three branches, failed ones included, so a role or flag meant for one dial
  // cannot leak into the next. The answer place type and the transfer flags are left as they are.
  options_.bypassDiversionRules = false;
  options_.intrudeOngoingCall = false;
  options_.callAsRole.clear();
  // Fires once per dial even when `call` is null, and after the reset, so a slot that reads the
  // options sees the cleared ones.
  callCreated_();
  return call;
}

}  // namespace mdl
