#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "calls/call_list/call_list_window.h"
#include "contacts/contact_list/contact_list_services.h"
#include "history/history_services.h"
#include "ui/tabs/tab_control.h"

namespace mdl {
class IAppStateManager;
class ICTICallManager;
class ILocalCallChannel;
class ISettingsManager;
class ListContact;
}  // namespace mdl

namespace gui {

class AbstractView;
class CallsTabPage;
class MoxtraDetails;
class WidgetTabPage;
class TabPage;
class WidgetTabManager;

// What the plain view's tabs follow; each may be null but the settings.
struct StandardViewTabServices {
  mdl::ISettingsManager* settings = nullptr;
  CallListServices calls;
  mdl::ICTICallManager* ctiCalls = nullptr;
  mdl::IAppStateManager* appState = nullptr;
  // The communication history, voicemail and event log pages.
  HistoryServices history;
  ContactListServices contacts;
  // Makes the manager of the configured widget tabs (after the fixed
  // pages); empty: none.
  std::function<std::unique_ptr<WidgetTabManager>(TabControl* tabs)> widgetTabs;
};

// The notebook of the plain standard view: Contacts (0), Calls (1), the log
// (2) and, with "/configuration/logapi2", Voicemail (3). While calls exist
// the Calls tab is in front; when the last one ends the tab shown before
// comes back, unless the user moved elsewhere. GUI thread.
class StandardViewTabControl : public TabControl {
 public:
  enum Index { kContacts = 0, kCalls = 1, kLog = 2, kVoicemail = 3 };

  StandardViewTabControl(AbstractView* view, wxWindow* parent, StandardViewTabServices services);
  ~StandardViewTabControl() override;

  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const;
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const;
  CallsTabPage* GetCallsPage() const { return callsPage_; }
  // The communication-history form of the log ("/configuration/logapi2").
  bool HasCommHistoryLog() const { return commHistory_; }
  void Select(Index index);
  WidgetTabManager* GetWidgetTabManager() const { return widgetTabs_.get(); }
  // The collaboration page, while the configuration gives the notebook one:
  // a script run in it (an empty one is not), the same after bringing the
  // page forward, and a contact's conversation brought forward (false,
  // and nothing run, without the page).
  void RunRudoveScript(const std::wstring& script);
  void ShowMoxtraRudove(const std::wstring& script);
  bool ShowMoxtraCollaboration(mdl::ListContact& contact, MoxtraDetails* details);

 private:
  void OnCallCreated();
  void RestoreTabAfterCalls();
  WidgetTabPage* CollaborationPage() const;

  AbstractView* view_;
  StandardViewTabServices services_;
  TabPage* contactsPage_ = nullptr;
  CallsTabPage* callsPage_ = nullptr;
  bool commHistory_ = false;
  bool switchedToCalls_ = false;
  int rememberedTab_ = kContacts;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
  std::vector<boost::signals2::scoped_connection> ctiConnections_;
  std::unique_ptr<WidgetTabManager> widgetTabs_;
};

}  // namespace gui
