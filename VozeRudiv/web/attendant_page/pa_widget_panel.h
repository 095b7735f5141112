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
class ILocalCallChannel;
class IRemoteSettings;
class ISettingsManager;
class ITimerSource;
class NotificationBase;
}  // namespace mdl

namespace gui {

class DialPadView;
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
  // Calls the slot at every change of the main window's key bindings until
  // the connection ends; empty: no changes are followed.
  std::function<boost::signals2::connection(const std::function<void()>& slot)> connectKeyBindingsChanged;
  // Brings the main window's calls forward; false without a main window.
  std::function<bool()> showCalls;
  // The local calls, in the call manager's order (the dial pads' calls).
  std::function<std::vector<boost::shared_ptr<mdl::ILocalCallChannel>>()> localCalls;
  // Where the dial pads keep their place and take their timers; null: the
  // application's.
  mdl::ISettingsManager* dialPadSettings = nullptr;
  mdl::ITimerSource* dialPadTimers = nullptr;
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
  // (Re)follows the main window's key bindings: their changes reach the
  // page as a new shortcuts event. The main window calls it after each
  // layout change (its bindings are made anew there).
  void ConnectKeyBindingChanges();
  // Closes dial pad A (or B) when it is open; otherwise opens it for the
  // call with that id ("": the first connected call), if there is one.
  void OpenDialPad(const std::wstring& callId, bool padA);
  boost::shared_ptr<mdl::ILocalCallChannel> FindCall(const std::wstring& callId) const;
  // The open dial pad A (or B), or null.
  DialPadView* GetDialPad(bool padA) const { return padA ? dialPadA_ : dialPadB_; }
  WebWidgetView& GetView() { return *view_; }

  // The tree as the page receives it: pretty-printed JSON posted as a
  // "JAVASCRIPT_EVENT".
  static void PostEvent(const boost::property_tree::wptree& tree);

 private:
  mdl::JavascriptQueryResult Serve(const std::wstring& type, const boost::property_tree::wptree& query);
  void OnDialPadClosed();

  const PaServices& services_;
  WebWidgetView* view_ = nullptr;
  boost::signals2::scoped_connection notificationConnection_;
  boost::signals2::scoped_connection keyBindingConnection_;
  // Owned by the toolkit (children of this panel); forgotten when closed.
  DialPadView* dialPadA_ = nullptr;
  DialPadView* dialPadB_ = nullptr;
  boost::signals2::scoped_connection dialPadAClosed_;
  boost::signals2::scoped_connection dialPadBClosed_;
};

}  // namespace gui
