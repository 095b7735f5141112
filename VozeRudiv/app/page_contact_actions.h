#pragma once

#include <functional>
#include <string>

#include "engine/webquery/contact_handler.h"

namespace gui {

class IImFrameManager;
class ISmsFrameManager;

// What a page's contact query opens in the program's windows, through the
// entry points the contact list uses: "chat" the contact's chat window,
// "sms" its SMS window. An SMS or a mail about a call, and the presence
// choices, have no window here yet and are refused, as is an action whose
// window manager is missing (no account signed in). GUI thread.
class PageContactActions : public mdl::IContactActions {
 public:
  PageContactActions(std::function<IImFrameManager*()> chats, std::function<ISmsFrameManager*()> sms);

  mdl::JavascriptQueryResult Perform(const std::wstring& action, const boost::shared_ptr<mdl::ListContact>& contact,
                                     const boost::shared_ptr<mdl::ILocalCallChannel>& call,
                                     const std::wstring& presenceType) override;

 private:
  std::function<IImFrameManager*()> chats_;
  std::function<ISmsFrameManager*()> sms_;
};

}  // namespace gui
