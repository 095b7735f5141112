#pragma once

#include <functional>
#include <memory>
#include <string>

class wxWindow;

namespace mdl {
class Contact;
class IAppStateManager;
class IMwiManager;
class ISoundSettings;
}  // namespace mdl

namespace gui {

class ISmsFrameManager;
class InfoMessageManager;
class TabControl;
class WidgetTabManager;

// A web page the main window shows in a tab.
struct WebPageRequest {
  enum Kind { Widget, Reseller, Attendant, Collaboration };
  wxWindow* parent = nullptr;
  std::wstring address;
  Kind kind = Widget;
  // For each title the page reports (the tab follows it).
  std::function<void(const std::wstring& title)> onTitle;
};

// The new and the previous count of a message-waiting summary.
struct MessageCounts {
  unsigned int newCount = 0;
  unsigned int oldCount = 0;
};

// What the standard views need beyond the frame's services. Each may be
// empty or null: a part the program does not have yet.
struct StandardViewServices {
  // The transfers under way: a target chosen brings the Calls tab forward.
  mdl::IAppStateManager* appState = nullptr;
  // Microphone mute, speaker volume and profile for the audio controls.
  mdl::ISoundSettings* sound = nullptr;
  // The message-waiting summaries of missed calls and of voicemail; empty:
  // none (the badges show nothing).
  std::function<MessageCounts()> missedCalls;
  std::function<MessageCounts()> voicemails;
  std::function<MessageCounts()> faxes;
  // The account's message-waiting service: its summaries update the badges
  // and the message notice. Null: none.
  mdl::IMwiManager* messageWaiting = nullptr;
  // Makes the page of a web address (widgets, the reseller page, the
  // attendant page, the collaboration page); empty: a page saying that web
  // pages are not shown by this version.
  std::function<wxWindow*(const WebPageRequest& request)> createWebPage;
  // The plain view's widget tabs on its notebook; empty: none.
  std::function<std::unique_ptr<WidgetTabManager>(TabControl* tabs)> widgetTabs;
  // The attendant page loaded again (its address changed, the account
  // signed in) and the collaboration page's liveness check, on the pages
  // createWebPage made. Empty: nothing.
  std::function<void(wxWindow* page)> reloadAttendantPage;
  std::function<void(wxWindow* page)> checkCollaborationAlive;
  // Calls showCount with the collaboration page's unread chats each time
  // the page reports them, for as long as the page lives. Empty: no badge.
  std::function<void(wxWindow* page, std::function<void(unsigned int count)> showCount)> followUnreadChats;
  // After each layout change (the key bindings are made anew): the
  // attendant page follows the new bindings. Empty: nothing.
  std::function<void(wxWindow* page)> followAttendantKeyBindings;
  // Opens the chat with a contact of the contact list; empty: no chat.
  std::function<void(mdl::Contact&)> openChat;
  // The program's SMS windows; empty: no SMS from the contact list.
  std::function<ISmsFrameManager*()> smsFrames;
  // The messages about a call; empty: the contact rows offer none.
  std::function<InfoMessageManager*()> infoMessages;
  // The attendant page address of the command line ("paurl").
  std::wstring attendantPageUrl;
};

}  // namespace gui
