#pragma once

#include <string>

#include "resip/shared_ptr.h"

namespace resip {
class DialogUsageManager;
class MasterProfile;
}  // namespace resip

namespace mdl {

class AppConfigDataUac;
class IAdHocConferenceUac;
class ICTICallUac;
class IDialogListUac;
class IDialogUac;
class IPresenceListUac;
class IPresenceUac;
class IPublishUac;
class IKeepAliveManager;
class IMwiUac;
class IQueueUac;
class IMessageUa;
class RegistrationHandler;
class SessionFactory;

// The SIP user agent as the rest of the engine sees it: the dialog usage
// manager, its master profile and the program's handlers on it.
class IUAServices {
 public:
  virtual ~IUAServices() = default;
  virtual SessionFactory* GetSessionFactory() = 0;
  virtual RegistrationHandler* GetRegistrationHandler() = 0;
  virtual IKeepAliveManager* GetKeepAliveManager() = 0;
  // Retires every TCP/TLS connection (the work runs on the stack thread).
  virtual void CloseConnections() = 0;
  // Ends every usage; the dialog usage manager is deleted once it may be.
  virtual void Shutdown() = 0;
  // Null once a shutdown has completed.
  virtual resip::DialogUsageManager* GetDum() = 0;
  // Has the resolver read the system's name servers again (stack thread).
  virtual void InitDnsResolver() = 0;
  virtual resip::SharedPtr<resip::MasterProfile> GetMasterProfile() = 0;
  // The factory of the account's "app-config-data" subscriptions.
  virtual AppConfigDataUac* GetAppConfigDataUac() = 0;
  // The factory of the account's "conference" subscriptions.
  virtual IAdHocConferenceUac* GetAdHocConferenceUac() = 0;
  // The factory of the account's "call" subscriptions (its CTI calls).
  virtual ICTICallUac* GetCTICallUac() { return nullptr; }
  // The factories of presence and dialog subscriptions, single and as
  // lists, and of the user's publications.
  virtual IPresenceUac* GetPresenceUac() { return nullptr; }
  virtual IPresenceListUac* GetPresenceListUac() { return nullptr; }
  virtual IDialogUac* GetDialogUac() { return nullptr; }
  virtual IDialogListUac* GetDialogListUac() { return nullptr; }
  virtual IPublishUac* GetPublishUac() { return nullptr; }
  // The factories of the account's "message-summary" and
  // "brisol-queue-statistics" subscriptions; null without them.
  virtual IMwiUac* GetMwiUac() { return nullptr; }
  virtual IQueueUac* GetQueueUac() { return nullptr; }
  // The SIP MESSAGE endpoint the conversations send through; null without one.
  virtual IMessageUa* GetMessageUa() { return nullptr; }
  // Why the stack refused a server's certificate lately, in words, once;
  // empty when it refused none.
  virtual std::wstring TakeCertificateProblem() { return std::wstring(); }
};

}  // namespace mdl
