#pragma once

#include <boost/noncopyable.hpp>

namespace gui {
class AbstractView;
class InfoMessageManager;
class ISmsFrameManager;
}  // namespace gui

namespace mdl {

class ICTICallManager;
class IContactListManager;
class ILocalCallManager;
class IRemoteSettings;
class IUserAccount;

// The application's service locator: how code that has no owner to ask
// (the handlers of the local web server, for one) reaches the running
// application's objects. The application object implements it. Every getter
// returns an object owned elsewhere, never transferred to the caller; the
// account's objects exist only while a user account does (null otherwise).
// GUI thread.
class IAppServices : private boost::noncopyable {
 public:
  virtual ~IAppServices() = default;

  virtual IUserAccount* GetUserAccount() = 0;
  // The account's objects.
  virtual IContactListManager* GetContactListManager() = 0;
  virtual ILocalCallManager* GetLocalCallManager() = 0;
  virtual ICTICallManager* GetCTICallManager() = 0;
  // The configuration document now in force.
  virtual IRemoteSettings* GetRemoteSettings() = 0;
  // The application's window managers.
  virtual gui::ISmsFrameManager* GetSmsFrameManager() = 0;
  virtual gui::InfoMessageManager* GetInfoMessageManager() = 0;
  // The main window; null while there is none.
  virtual gui::AbstractView* GetMainView() = 0;
};

}  // namespace mdl

namespace gui {

// The running application's service locator; null when the running
// application object is not the program's own. Defined by the application.
mdl::IAppServices* GetAppServices();

}  // namespace gui
