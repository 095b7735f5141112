#pragma once

#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

class wxWindow;

namespace mdl {
class ICallManager;
class IRemoteSettings;
class ITimerSource;
}  // namespace mdl

namespace gui {

class WidgetWindow;

// What a widget panel and a widget tab page use of the program; each may be
// empty or null.
struct WidgetServices {
  // The reloads' clock; null: the program's.
  mdl::ITimerSource* timers = nullptr;
  // Places a page's "CallUri"; null: the page's calls go nowhere.
  mdl::ICallManager* callManager = nullptr;
  // Tells the user why a page's "CallUri" was not placed (an address that
  // is none; the call manager tells its own refusals). Empty: logged only.
  std::function<void(const std::wstring& why)> tellNotPlaced;
  // The configuration in force (the loading pages' language and country).
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  // The resources' "locales" folder and the resource folder itself (the
  // local loading page "loading.html").
  std::wstring localesFolder;
  std::wstring resourcesFolder;
  // The local web server's port, 0 when it runs none.
  std::function<unsigned()> webServerPort;
  // The current time zone's IANA id; empty: the computer's.
  // optional: the computer's zone by default; tests fix one
  std::function<std::wstring()> timeZone;
  // Makes the page's window; empty: CreateWidgetWindow.
  // optional: the web page window by default; tests give one without a web engine
  std::function<WidgetWindow*(wxWindow* parent)> createWindow;
};

}  // namespace gui
