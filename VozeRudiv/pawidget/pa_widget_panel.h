#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <wx/panel.h>

#include "engine/webquery/javascript_query_result.h"

namespace mdl {
class IRemoteSettings;
class ISettingsManager;
class NotificationBase;
}  // namespace mdl

namespace gui {

class WebWidgetView;

// What the attendant page needs of the program; the program fills it
// (MakeProgramPaServices), tests what they check.
struct PaServices {
  std::function<const mdl::IRemoteSettings*()> remoteSettings;
  mdl::ISettingsManager* settings = nullptr;
  // The command line's attendant address ("paurl"), "" when not given.
  std::wstring urlOverride;
  bool developmentEnabled = false;
  std::function<std::wstring()> callsTicket;
  std::function<std::wstring()> timeZoneId;
  std::function<bool()> uses12HourClock;
  // The page's queries that the engine answers (calls, contacts, logs,
  // searches, remote calls); empty: unanswered.
  std::function<mdl::JavascriptQueryResult(const boost::property_tree::wptree&)> engineQuery;
  // Ask the engine's event sources to post their state now.
  std::function<void()> sendQueues, sendOngoingCalls, sendRemoteCalls;
  // The main window's key bindings.
  struct KeyBinding {
    std::wstring name;
    int flags = 0;  // 1 Alt, 2 Ctrl, 4 Shift
    int keyCode = 0;
  };
  std::function<std::vector<KeyBinding>()> keyBindings;
  // Brings the main window's calls forward; false without a main window.
  std::function<bool()> showCalls;
  // Opens or closes dial pad A or B for a call ("" for the connected one).
  std::function<void(const std::wstring& callId, bool padA)> toggleDialPad;
  std::function<void(const std::wstring& url)> openInBrowser;
};

// The attendant web application as a panel of the main window: it loads
// the page with the user's address and settings in its query, hands the
// page's queries to the engine (and serves the load-time events, the
// keyboard shortcuts and the dial pads itself), and runs every page event
// the program posts ("JAVASCRIPT_EVENT") in the page. GUI thread.
class PAWidgetPanel : public wxPanel {
 public:
  // The services must outlive the panel.
  PAWidgetPanel(wxWindow* parent, const PaServices& services);
  ~PAWidgetPanel() override;

  void Reload();
  // "" when no attendant address is known.
  std::wstring BuildWidgetUrl() const;
  mdl::JavascriptQueryResult HandleJavascriptQuery(const boost::property_tree::wptree& query);
  void HandleNotification(const boost::shared_ptr<mdl::NotificationBase>& notification);
  void SendAllEvents();
  void SendKeyboardShortcuts();
  void SendCTIConfigDetails();
  void SendVoicemailConfigured();
  WebWidgetView& GetView() { return *view_; }

  // The tree as the page receives it: pretty-printed JSON posted as a
  // "JAVASCRIPT_EVENT".
  static void PostEvent(const boost::property_tree::wptree& tree);

 private:
  mdl::JavascriptQueryResult Serve(const std::wstring& type, const boost::property_tree::wptree& query);

  const PaServices& services_;
  WebWidgetView* view_ = nullptr;
  boost::signals2::scoped_connection notificationConnection_;
};

}  // namespace gui
