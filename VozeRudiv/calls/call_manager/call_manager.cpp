/*
 * Places a dial in the first of three ways that applies: on a chosen CTI device, from a chosen
 * answer place through the server, or on this device. The choice is worked out again for each dial
 * from the settings, the remote settings and the next call's options, through callbacks that may
 * give null. One calling notice is reused and hidden by a timer, while each failure gets a notice
 * of its own. A dial that fails in one way is reported and not tried in another. The one-call
 * options have to last until the call is requested and are cleared before the created signal
 * fires.
 */
#include "calls/call_manager/call_manager.h"

#include <boost/algorithm/string/replace.hpp>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/callcontrol/icall_control_manager.h"
#include "engine/contact/contact.h"
#include "engine/contact/remote_id.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/iengine.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/mycalls/ihttp_call_channel.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/iapp_services.h"
#include "settings/settings_operations.h"
#include "ui/base/service_locator.h"
#include "ui/live_aid/live_aid_item.h"

namespace mdl {

namespace {

std::wstring Translated(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

// Translates first and fills in the value afterwards, so a translation may put %1% where its
// grammar needs it and the value itself is not looked up. "Calling with %1%" with "Desk phone"
// gives "Calling with Desk phone".
std::wstring Filled(const char* format, const std::wstring& value) {
  std::wstring text = Translated(format);
  boost::replace_all(text, L"%1%", value);
  return text;
}

}  // namespace

// Only the settings pointer is fetched here, once; without an application at this moment it stays
// null, which later reads as call control off. The other services are lambdas that walk from the
// application to the account on each use and give null as soon as a link is missing. The timers
// are left null for the constructor to fill in.
CallManager::Services CallManager::ApplicationServices() {
  Services services;
  IAppServices* app = gui::GetAppServices();
  if (app) services.settings = app->GetSettingsManager();
  services.sound = []() -> ISoundSettings* {
    IAppServices* app = gui::GetAppServices();
    IEngine* engine = app ? app->GetEngine() : nullptr;
    return engine ? engine->GetSoundSettings() : nullptr;
  };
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
  services.myCalls = []() -> IMyCallsManager* {
    IAppServices* app = gui::GetAppServices();
    IUserAccount* account = app ? app->GetUserAccount() : nullptr;
    return account ? account->GetMyCallsManager() : nullptr;
  };
  services.callControl = []() -> callcontrol::ICallControlManager* {
    IAppServices* app = gui::GetAppServices();
    IUserAccount* account = app ? app->GetUserAccount() : nullptr;
    return account ? account->GetCallControlManager() : nullptr;
  };
  return services;
}

CallManager::CallManager(Services services)
    : services_(std::move(services)),
      callingNotice_(std::make_unique<LiveAidItem>(LiveAidItem::ActivityType, LiveAidItem::CloseByType)) {
  if (!services_.timers) services_.timers = &GlibTimerSource();
}

CallManager::~CallManager() {
  remoteCallSetupConnection_.reset();
  // Cancelled before the notice goes: it would hide a notice that is gone.
  hideNoticeTimer_.reset();
}

// Asks the same two questions in the same order as Create, so the answer agrees with where a dial
// made now would go. Keep the two in step.
bool CallManager::IsCallingWithOtherDevice() const {
  return !GetCallControlDevice().empty() || ChoiceNamesOtherAnswerPlace();
}

boost::shared_ptr<IRemoteSettings> CallManager::RemoteSettings() const {
  return services_.remoteSettings ? services_.remoteSettings() : boost::shared_ptr<IRemoteSettings>();
}

// With CTI version 5 enabled the answer place is ignored, even if one is still set. Otherwise
// "desktop" counts as another place, while "soft" and an empty type mean this device.
bool CallManager::ChoiceNamesOtherAnswerPlace() const {
  const boost::shared_ptr<IRemoteSettings> remote = RemoteSettings();
  if (!remote || remote->IsCtiv5Enabled()) return false;
  // No choice at all is this device.
  return !options_.answerPlaceType.empty() && !gui::settings::IsServedAnswerPlace(options_.answerPlaceType);
}

// Stops at the first place of the type: if that one yields no address the search fails, and a
// later place of the same type is not tried. A place without a label goes by its type. The label
// is written only on success.
bool CallManager::FindAnswerPlace(const std::wstring& type, std::wstring& label, resip::NameAddr& address) const {
  const boost::shared_ptr<IRemoteSettings> remote = RemoteSettings();
  if (!remote) return false;
  for (const auto& place : remote->GetAnswerPlaces()) {
    if (place.type != type) continue;
    if (!AnswerPlaceAddress(place.uri, address)) {
      BLOG_ERROR(brisol::log_channel::general) << L"The answer place " << type << L" has no address to call from";
      return false;
    }
    label = place.label.empty() ? type : place.label;
    return true;
  }
  return false;
}

// The one notice is emptied before it is filled, so a second call does not add its text to the
// first one's.
void CallManager::ShowCallingNotice(const std::wstring& name) {
  callingNotice_->ClearMembers();
  callingNotice_->AddMember(name == L"soft" ? Translated("Calling...") : Filled("Calling with %1%", name));
  callingNotice_->Show();
  // Replacing the timer drops the one of an earlier call, which would otherwise hide this notice
  // too soon. With calls at 0 and 3000 ms the notice goes at 8000 ms, not at 5000.
  hideNoticeTimer_ = services_.timers->StartOneShot(kCallingNoticeMs, [this] { callingNotice_->Hide(); });
}

// Code 0 means the set-up went through, and the calling notice runs out its time. For another
// code, such as 404, the timer is dropped and the notice hidden at once, so that the user does not
// read "Calling with" beside the failure.
void CallManager::OnRemoteCallSetupRequestDone(long code) {
  BLOG_INFO(brisol::log_channel::general) << L"Handle RemoteCallSetupRequestDone " << code;
  if (code == 0) return;
  hideNoticeTimer_.reset();
  callingNotice_->Hide();
  ReportNotPlaced(Filled("Received an http error message: %1%", std::to_wstring(code)));
}

// Two routes: the server's call control if it is enabled and supports the type, else click to call
// from the place's address. Only the second needs the place to be listed; the first can work with
// the type alone.
void CallManager::CreateFromAnswerPlace(const resip::NameAddr& target) {
  const std::wstring type = options_.answerPlaceType;
  IMyCallsManager* myCalls = services_.myCalls ? services_.myCalls() : nullptr;
  if (!myCalls) {
    ReportNotPlaced(L"No account to call with");
    return;
  }
  std::wstring label;
  resip::NameAddr place;
  // Looked up before the route is chosen, because the label also names the place in the notices of
  // the call control route.
  const bool listed = FindAnswerPlace(type, label, place);
  callcontrol::ICallControlManager* control = services_.callControl ? services_.callControl() : nullptr;
  if (control && services_.settings && gui::settings::IsCallControlEnabled(*services_.settings) &&
      control->IsCallControlSupported(type)) {
    // A conference's own address is no party the server calls.
    if (IsConferenceTarget(target)) return;
    BLOG_INFO(brisol::log_channel::general) << L"Create HTTP Call from " << type;
    // The target goes out without the options as URI parameters, unlike on the click-to-call route
    // below.
    const IHttpCallChannel::Ptr call = myCalls->CreateHttpChannel(target, type, type);
    if (!call) {
      ReportNotPlaced(L"The server cannot place calls from " + (listed ? label : type));
      return;
    }
    call->InitOutgoing();
    ShowCallingNotice(listed ? label : type);
    return;
  }
  if (!listed) {
    // The configuration changed since the place was chosen.
    ReportNotPlaced(Filled("\"%1%\" is no longer one of your answer places: choose another under Call with.", type));
    return;
  }
  BLOG_INFO(brisol::log_channel::general) << L"Create Remote Call from " << type;
  // A true result only says that the request was taken. The outcome arrives later as a code, so
  // the calling notice is shown now and withdrawn if that code is an error.
  if (!myCalls->RequestRemoteCall(place, AddCallWithParameters(target))) {
    ReportNotPlaced(L"The server places no calls from your other devices.");
    return;
  }
  // The callback captures this, so the connection is kept in a member and reset in the destructor.
  remoteCallSetupConnection_ =
      myCalls->ConnectOnRemoteCallSetupRequestDone([this](long code) { OnRemoteCallSetupRequestDone(code); });
  ShowCallingNotice(label);
}

// An empty result means that no other device is to be used, whatever the cause: call control off,
// no CTI services, or no usable choice. The two out parameters are optional and written only on
// success; a device without a name is given its id as the name.
std::wstring CallManager::GetCallControlDevice(std::wstring* deviceType, std::wstring* deviceName) const {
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
  if (deviceName) *deviceName = device.deviceName.empty() ? device.deviceId : device.deviceName;
  return device.deviceId;
}

boost::shared_ptr<ILocalCallChannel> CallManager::CreateOnOtherDevice(const resip::NameAddr& target,
                                                                      const std::wstring& device,
                                                                      const std::wstring& deviceType) {
  BLOG_INFO(brisol::log_channel::general) << L"Create CTI Call from device " << device;
  // Needs no null check: Create gets here only with a device id, and GetCallControlDevice returns
  // one only after this same service gave a call manager.
  ICTICallManager* calls = services_.ctiCalls();
  // An invalid_argument thrown while the party is built or the call is made becomes a failure
  // notice with the exception's text, and the caller gets null as for a refused channel.
  try {
    const RemoteId party(target, false);
    Contact contact(party);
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

// Decides nothing about the call. Create uses it only to log that the chosen device was passed
// over.
bool CallManager::ChoiceNamesOtherCtiDevice() const {
  const boost::shared_ptr<IRemoteSettings> remote = RemoteSettings();
  if (!remote || !remote->IsCtiv5Enabled()) return false;
  const std::wstring chosen =
      services_.settings ? gui::settings::GetDeviceInfoDeviceId(*services_.settings) : std::wstring();
  return !gui::settings::IsServedDevice(chosen, remote->GetDeviceId());
}

// Each pair holds the label first and the type second. The label is passed on as configured, so it
// can be empty here, whereas FindAnswerPlace puts the type in its place.
std::vector<std::pair<std::wstring, std::wstring>> CallManager::GetAnswerPlaces() const {
  std::vector<std::pair<std::wstring, std::wstring>> places;
  const boost::shared_ptr<IRemoteSettings> remote = RemoteSettings();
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
  // The reason travels in the more-info field, so the notice itself stays short and the user reads
  // the cause behind "more...".
  notice->SetMoreInfoUrl(why);
  notice->Show();
  // The notice has to outlive this function, so its ownership is given away here, and it must not
  // be used afterwards.
  LiveAidItem::LeaveOwnership(std::move(notice), LiveAidItem::ShortLifetime);
}

boost::shared_ptr<ILocalCallChannel> CallManager::Create(const resip::NameAddr& target) {
  BLOG_INFO(brisol::log_channel::general) << L"Create Call";
  boost::shared_ptr<ILocalCallChannel> call;
  std::wstring deviceType, deviceName;
  const std::wstring device = GetCallControlDevice(&deviceType, &deviceName);
  ILocalCallManager* calls = services_.localCalls ? services_.localCalls() : nullptr;
  // A chosen CTI device wins over an answer place. If its call fails, the result stays null and no
  // local call is made in its stead.
  if (!device.empty()) {
    call = CreateOnOtherDevice(target, device, deviceType);
    if (call) ShowCallingNotice(deviceName);
  } else if (ChoiceNamesOtherAnswerPlace()) {
    // The call runs on the other device, so there is no local channel to return: Create gives null
    // here even on success.
    CreateFromAnswerPlace(target);
  } else if (calls) {
    if (ChoiceNamesOtherCtiDevice()) {
      BLOG_INFO(brisol::log_channel::general) << L"The chosen device cannot take the call: the call is made here";
    }
    BLOG_INFO(brisol::log_channel::general) << L"Create Local Call";
    // The second argument asks for the other calls to be held.
    call = calls->CreateOutgoing(AddCallWithParameters(target), true);
    // Another call being set up, or the engine not started: the page or
    // program that asked gets no call, and the user is told.
    if (!call) ReportNotPlaced(WhyNoCallNow(services_.sound ? services_.sound() : nullptr));
  } else {
    ReportNotPlaced(L"No account to call with");
  }
  // Cleared whether or not a call came about, so a failed dial does not pass its role or flags on
  // to the next one. The answer place type stays, as do the transfer flags.
  options_.bypassDiversionRules = false;
  options_.intrudeOngoingCall = false;
  options_.callAsRole.clear();
  // Fires for each finished attempt, also one that placed nothing, so a listener must not take it
  // as proof of a call. Coming after the clearing, it lets listeners read the options as the next
  // call will find them.
  callCreated_();
  return call;
}

}  // namespace mdl
