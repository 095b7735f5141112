#include "program/app/vozerudiv_app.h"

#include <stdexcept>

#include <boost/log/core/core.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "calls/alerts/alert_handler.h"
#include "calls/call_manager/call_manager.h"
#include "calls/dial_key/dial_key.h"
#include "calls/external_apps/external_application_launcher.h"
#include "calls/info_messages/info_message_manager.h"
#include "calls/remote_personal_calls/remote_personal_call_handler.h"
#include "calls/services/answer_with_enter.h"
#include "calls/services/desktop_notifier.h"
#include "calls/services/dtmf_sender.h"
#include "calls/services/incoming_call_notices.h"
#include "calls/services/mute_state_resetter.h"
#include "calls/services/unstarted_call_notice.h"
#include "dialogs/sign_in/sign_in_flow.h"
#include "engine/root/engine.h"
#include "engine/useraccount/user_account.h"
#include "messaging/chat_window/im_frame_manager.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "program/app/modal_dialogs.h"
#include "program/app/page_contact_actions.h"
#include "program/app/program_exit.h"
#include "program/feature_manager/feature_manager.h"
#include "program/help/help_manager.h"
#include "program/remote_control/app_remote.h"
#include "program/remote_control/app_remote_bus_object.h"
#include "program/single_instance/instance_channel.h"
#include "program/tray/task_bar_icon_manager.h"
#include "program/upgrade/packagekit_installer.h"
#include "program/upgrade/software_upgrade.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "ui/base/resource_loader.h"
#include "ui/base/service_locator.h"
#include "ui/live_aid/live_aid_item.h"
#include "web/attendant_page/pa_widget_panel.h"
#include "web/collaboration/rudove_widget_panel.h"
#include "web/services_browser/services_browser.h"
#include "window/acd_view/acd_view.h"
#include "window/standard_view/standard_view2.h"

namespace gui {

VozeRudivApp::VozeRudivApp(AppOptions options, std::vector<std::wstring> arguments)
    : options_(std::move(options)), arguments_(std::move(arguments)) {
  RegisterAppServices(this, this);
}

VozeRudivApp::~VozeRudivApp() {
  // Records written after the application (static destructors) must not
  // reach a handler bound to it.
  boost::log::core::get()->set_exception_handler(boost::log::core::exception_handler_type());
  RegisterAppServices(nullptr, nullptr);
}

void VozeRudivApp::ShowStatus(const std::wstring& text) {
  BLOG_INFO(brisol::log_channel::general) << text;
  if (frame_ != nullptr) frame_->ShowStatus(text);
}

InfoMessageManager* VozeRudivApp::GetInfoMessageManager() { return infoMessages_.get(); }

IImFrameManager* VozeRudivApp::GetImFrameManager() { return imFrames_.get(); }

ISmsFrameManager* VozeRudivApp::GetSmsFrameManager() { return smsFrames_.get(); }

mdl::IEngine* VozeRudivApp::GetEngine() { return engine_.get(); }

mdl::ILocalCallManager* VozeRudivApp::GetLocalCallManager() {
  return account_ ? account_->GetLocalCallManager() : nullptr;
}

mdl::ICTICallManager* VozeRudivApp::GetCTICallManager() { return account_ ? account_->GetCTICallManager() : nullptr; }

boost::shared_ptr<mdl::IAlertHandler> VozeRudivApp::GetAlertHandler() { return alertHandler_; }

mdl::ICallManager* VozeRudivApp::GetCallManager() { return callManager_.get(); }

mdl::IUserAccount* VozeRudivApp::GetUserAccount() { return account_.get(); }

mdl::IRemoteSettings* VozeRudivApp::GetRemoteSettings() {
  return account_ ? account_->GetRemoteSettings().get() : nullptr;
}

mdl::IFeatureManager* VozeRudivApp::GetFeatureManager() { return features_.get(); }

mdl::IExternalApplicationHelper* VozeRudivApp::GetExternalApplicationLauncher() {
  return externalApplications_.get();
}

IMainView* VozeRudivApp::GetMainView() {
  if (frame_ != nullptr) return frame_;
  return acdView_;
}

void VozeRudivApp::ReportCurrentException(const wchar_t* where) {
  try {
    throw;
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << where << L": " << brisol::Utf8ToWide(e.what());
  } catch (...) {
    BLOG_ERROR(brisol::log_channel::general) << where << L": an exception of unknown type";
  }
}

bool VozeRudivApp::OnExceptionInMainLoop() {
  ReportCurrentException(L"Exception left an event handler; going on");
  return true;
}

void VozeRudivApp::OnUnhandledException() { ReportCurrentException(L"Unhandled exception"); }

mdl::ISettingsManager* VozeRudivApp::GetSettingsManager() { return settings_.get(); }

int VozeRudivApp::GetCefRemoteDebugPort() const {
  return options_.cefRemoteDebugPort ? static_cast<int>(*options_.cefRemoteDebugPort) : 0;
}

IResourceLoader2& VozeRudivApp::GetResourceLoader() {
  if (!resources_) {
    throw std::logic_error("resources are not loaded yet");
  }
  return *resources_;
}

}  // namespace gui
