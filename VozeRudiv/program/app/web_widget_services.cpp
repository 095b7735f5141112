// What the attendant and collaboration pages take from the running program.
#include <cstring>

#include <boost/property_tree/ptree.hpp>
#include <langinfo.h>

#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "calls/alerts/alert_handler.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/call/call_by_address.h"
#include "engine/call/call_to_uri.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/root/engine.h"
#include "engine/useraccount/user_account.h"
#include "platform/platform_utils.h"
#include "program/app/vozerudiv_app.h"
#include "program/remote_control/clipboard_text.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "ui/base/command_ids.h"
#include "ui/keys/accelerator_helper.h"
#include "web/attendant_page/pa_widget_panel.h"
#include "web/collaboration/collab_services.h"
#include "window/frame/abstract_view.h"
#include "window/standard_view/standard_view2.h"

namespace gui {

namespace {

// The locale's time format names an AM/PM marker.
bool LocaleUses12HourClock() {
  const char* format = nl_langinfo(T_FMT);
  return format != nullptr && (std::strstr(format, "%p") != nullptr || std::strstr(format, "%r") != nullptr ||
                               std::strstr(format, "%I") != nullptr);
}

}  // namespace

void VozeRudivApp::MakeWebWidgetServices() {
  if (collabServices_) return;
  collabServices_ = std::make_unique<CollabServices>();
  CollabServices& collab = *collabServices_;
  collab.moxtra = [this] { return account_ ? account_->GetMoxtra() : nullptr; };
  collab.remoteSettings = [this]() -> const mdl::IRemoteSettings* {
    return account_ ? account_->GetRemoteSettings().get() : nullptr;
  };
  collab.settings = settings_.get();
  collab.overrideBaseUrl = [this] {
    return branding_ ? branding_->GetString(L"/general/rudove-override-url", L"") : std::wstring();
  };
  collab.callsTicket = [this] {
    mdl::IUserTicketManager* tickets = account_ ? account_->GetUserTicketManager() : nullptr;
    return tickets ? tickets->GetTicket(mdl::TicketCalls) : std::wstring();
  };
  // The panel's device when the stored choice is empty: the one the CTI
  // device list holds as selected (empty before the list is fetched).
  collab.selectedCtiDeviceId = [this] {
    mdl::ICTIDeviceInfoManager* devices = account_ ? account_->GetCTIDeviceInfoManager() : nullptr;
    return devices ? devices->GetSelectedDeviceInfo().deviceId : std::wstring();
  };
  collab.developmentEnabled = options_.rudoveDev;
  collab.timers = &mdl::GlibTimerSource();
  collab.openInBrowser = [](const std::wstring& url) { wxLaunchDefaultBrowser(url); };
  collab.placeCall = [this](const std::wstring& uri) {
    // A name-address that does not parse throws: the page's query fails.
    mdl::ILocalCallManager* calls = GetLocalCallManager();
    if (!calls || !mdl::CreateOutgoingCallTo(*calls, uri)) {
      ShowStatus(wxGetTranslation(mdl::WhyNoCallNow(engine_ ? engine_->GetSoundSettings() : nullptr)).ToStdWstring());
    }
  };
  collab.requestAttention = [this] {
    if (alertHandler_) alertHandler_->RequestUserAttention();
  };
  collab.alertMessage = [this] {
    if (alertHandler_) alertHandler_->AlertMessage();
  };
  collab.appActive = [this] { return IsActive() && !(frame_ && frame_->IsIconized()); };
  collab.copyText = [](const std::wstring& text) {
    if (!gui::CopyTextToClipboard(text)) BLOG_WARNING(brisol::log_channel::general) << L"A page's text did not reach the clipboard";
  };
  collab.openConferenceDialog = [this] {
    if (!frame_) return;
    wxCommandEvent meeting(wxEVT_MENU, cmd::kScheduleMeeting);
    wxPostEvent(frame_, meeting);
  };
  collab.timeZoneId = [] { return GetCurrentTimeZoneId(); };
  collab.uses12HourClock = &LocaleUses12HourClock;

  paServices_ = std::make_unique<PaServices>();
  PaServices& pa = *paServices_;
  pa.remoteSettings = collab.remoteSettings;
  pa.settings = settings_.get();
  pa.urlOverride = options_.paUrl;
  pa.developmentEnabled = options_.paDev;
  pa.callsTicket = collab.callsTicket;
  pa.timeZoneId = collab.timeZoneId;
  pa.uses12HourClock = collab.uses12HourClock;
  pa.engineQuery = [this](const boost::property_tree::wptree& query) {
    return engine_ ? engine_->DispatchPageQuery(query) : mdl::JavascriptQueryResult();
  };
  pa.sendQueues = [this] {
    if (engine_) engine_->SendQueuesToPages();
  };
  pa.sendOngoingCalls = [this] {
    if (engine_) engine_->SendCallsToPages();
  };
  pa.sendRemoteCalls = [this] {
    if (engine_) engine_->SendRemoteCallsToPages();
  };
  pa.showCalls = [this] {
    if (!frame_) return false;
    frame_->ShowCalls();
    return true;
  };
  pa.openInBrowser = collab.openInBrowser;
  pa.keyBindings = [this] {
    std::vector<PaServices::KeyBinding> bindings;
    const AcceleratorHelper* keys = frame_ ? frame_->GetAcceleratorHelper() : nullptr;
    if (!keys) return bindings;
    for (const KeyBinding& binding : keys->GetBindings()) {
      // Alt, Ctrl and Shift: the page knows no other modifier.
      bindings.push_back({binding.commandName, binding.modifierFlags & (kKeyAlt | kKeyCtrl | kKeyShift), binding.keyCode});
    }
    return bindings;
  };
  pa.connectKeyBindingsChanged = [this](const std::function<void()>& slot) {
    AcceleratorHelper* keys = frame_ ? frame_->GetAcceleratorHelper() : nullptr;
    return keys ? keys->ConnectBindingsChanged(slot) : boost::signals2::connection();
  };
  pa.localCalls = [this] {
    mdl::ILocalCallManager* calls = GetLocalCallManager();
    return calls ? calls->GetChannels() : std::vector<boost::shared_ptr<mdl::ILocalCallChannel>>();
  };
}

}  // namespace gui
