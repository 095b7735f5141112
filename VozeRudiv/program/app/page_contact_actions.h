#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "engine/webquery/contact_handler.h"
#include "ui/presence_look/activity_menu.h"

namespace gui {

class AbstractView;
class IImFrameManager;
class InfoMessageManager;
class ISmsFrameManager;

// What a page's contact query opens in the program's windows, through the
// entry points the contact list uses: "chat" the contact's conversation in
// the main window's collaboration tab (the chat window where the window has
// none), "sms" its SMS window, an SMS or a mail about a call the message
// composed from the user's templates, "setPresence" the contact's activity
// menu's custom activity, future presence or "no end time". An action whose
// window manager is missing (no account signed in) is refused. GUI thread.
class PageContactActions : public mdl::IContactActions {
 public:
  // The windows and managers the actions open, each asked when needed;
  // null: not there now.
  struct Windows {
    std::function<IImFrameManager*()> chats;
    std::function<ISmsFrameManager*()> sms;
    std::function<AbstractView*()> mainView;
    std::function<InfoMessageManager*()> callMessages;
  };

  // The services of a contact's activity menu, by the contact's display
  // name; empty: no presence is set for pages.
  typedef std::function<ActivityMenuServices(const std::wstring& displayName)> ActivityMenus;

  PageContactActions(std::function<IImFrameManager*()> chats, std::function<ISmsFrameManager*()> sms,
                     ActivityMenus menus = {});
  PageContactActions(Windows windows, ActivityMenus menus);
  ~PageContactActions() override;

  mdl::JavascriptQueryResult Perform(const std::wstring& action, const boost::shared_ptr<mdl::ListContact>& contact,
                                     const boost::shared_ptr<mdl::ILocalCallChannel>& call,
                                     const std::wstring& presenceType) override;

 private:
  mdl::JavascriptQueryResult SetPresence(mdl::ListContact& contact, const std::wstring& presenceType);
  mdl::JavascriptQueryResult Chat(mdl::ListContact& contact);
  mdl::JavascriptQueryResult AboutCall(const std::wstring& action, const boost::shared_ptr<mdl::ListContact>& contact,
                                       const boost::shared_ptr<mdl::ILocalCallChannel>& call);

  Windows windows_;
  ActivityMenus menus_;
  // The menu of the last presence asked for, until it reports its work done.
  std::unique_ptr<ActivityMenu> menu_;
  boost::signals2::connection menuConnection_;
};

}  // namespace gui
