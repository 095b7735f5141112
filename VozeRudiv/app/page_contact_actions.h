#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "engine/webquery/contact_handler.h"
#include "frame/activity_menu.h"

namespace gui {

class IImFrameManager;
class ISmsFrameManager;

// What a page's contact query opens in the program's windows, through the
// entry points the contact list uses: "chat" the contact's chat window,
// "sms" its SMS window, "setPresence" the contact's activity menu's custom
// activity, future presence or "no end time". An SMS or a mail about a call
// have no window here yet and are refused, as is an action whose window
// manager is missing (no account signed in). GUI thread.
class PageContactActions : public mdl::IContactActions {
 public:
  // The services of a contact's activity menu, by the contact's display
  // name; empty: no presence is set for pages.
  typedef std::function<ActivityMenuServices(const std::wstring& displayName)> ActivityMenus;

  PageContactActions(std::function<IImFrameManager*()> chats, std::function<ISmsFrameManager*()> sms,
                     ActivityMenus menus = {});
  ~PageContactActions() override;

  mdl::JavascriptQueryResult Perform(const std::wstring& action, const boost::shared_ptr<mdl::ListContact>& contact,
                                     const boost::shared_ptr<mdl::ILocalCallChannel>& call,
                                     const std::wstring& presenceType) override;

 private:
  mdl::JavascriptQueryResult SetPresence(mdl::ListContact& contact, const std::wstring& presenceType);

  std::function<IImFrameManager*()> chats_;
  std::function<ISmsFrameManager*()> sms_;
  ActivityMenus menus_;
  // The menu of the last presence asked for, until it reports its work done.
  std::unique_ptr<ActivityMenu> menu_;
  boost::signals2::connection menuConnection_;
};

}  // namespace gui
