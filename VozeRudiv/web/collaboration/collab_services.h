#pragma once

#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

namespace mdl {
class IRemoteSettings;
class ISettingsManager;
class ITimerSource;
namespace moxtra {
class IMoxtra;
}
}  // namespace mdl

namespace gui {

// What the collaboration components take from the program: the account's
// collaboration access and settings, the user's ticket, the desktop's
// browser and clipboard, the alert handler, the clock. Each function may be
// empty where a component does not need it; the program fills all of them
// (MakeProgramCollabServices), tests what they check.
struct CollabServices {
  // The account's one shared collaboration-service access; null without an account.
  std::function<boost::shared_ptr<mdl::moxtra::IMoxtra>()> moxtra;
  // The configuration document now in force; null without one.
  std::function<const mdl::IRemoteSettings*()> remoteSettings;
  mdl::ISettingsManager* settings = nullptr;
  // The branding's "/general/rudove-override-url".
  std::function<std::wstring()> overrideBaseUrl;
  // The user's server ticket for calls.
  std::function<std::wstring()> callsTicket;
  // The call-control device the CTI device list holds as selected.
  std::function<std::wstring()> selectedCtiDeviceId;
  // The command line's development switch for the collaboration pages.
  bool developmentEnabled = false;
  mdl::ITimerSource* timers = nullptr;
  std::function<void(const std::wstring& url)> openInBrowser;
  // A SIP name-address (UTF-8 already checked by the caller's parse).
  std::function<void(const std::wstring& uri)> placeCall;
  std::function<void()> requestAttention;
  std::function<void()> alertMessage;
  // The application has the focus (and is not iconized).
  std::function<bool()> appActive;
  std::function<void(const std::wstring& text)> copyText;
  // Posts the main window's meeting command (menu 6007).
  std::function<void()> openConferenceDialog;
  std::function<std::wstring()> timeZoneId;
  std::function<bool()> uses12HourClock;
};

}  // namespace gui
