#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/subscription/dialog_list_subscription.h"
#include "engine/subscription/dialogs.h"
#include "engine/subscription/presence_list_subscription.h"
#include "engine/subscription/presentity.h"
#include "engine/subscription/subscription_keeper.h"

namespace mdl {
class IUserAccount;
}

namespace demo {

// Watches the presence list the account's configuration names
// (contact-list-uri): the presence of each colleague and their busy lamp
// (whether they are in a call), subscribed again whenever the server loses
// the lists. Each change is said as one line:
//   presence: bob@example.com open, busy, "in a meeting"
//   lamp: bob@example.com on (confirmed)
// and only when what it says differs from the colleague's last line. GUI
// thread.
class PresenceWatch {
 public:
  typedef std::function<void(const std::string&)> Say;

  PresenceWatch(mdl::IUserAccount& account, Say say);
  ~PresenceWatch();

  // Subscribes to the lists; false (and a line that says why) when the
  // account names none or cannot subscribe.
  bool Start();
  // Ends both subscriptions at the server.
  void Stop();

 private:
  void OnPresentities(const mdl::PresentityMap& added, const mdl::PresentityMap& removed);
  void OnDialogsAdded(const mdl::DialogsMap& added);
  void OnDialogsEnded(const mdl::DialogsMap& ended);
  void SayPresence(const mdl::Presentity& presentity);
  void SayLamp(const resip::Uri& uri, const mdl::Dialogs* dialogs);
  void SayOnce(const std::string& kind, const resip::Uri& uri, const std::string& text);

  mdl::IUserAccount& account_;
  const Say say_;
  std::unique_ptr<mdl::SubscriptionKeeper<mdl::PresenceListSubscription>> presence_;
  std::unique_ptr<mdl::SubscriptionKeeper<mdl::DialogListSubscription>> lamps_;
  mdl::IDialogListSubscription::DialogsSignal::Connection dialogsAdded_;
  mdl::IDialogListSubscription::DialogsSignal::Connection dialogsEnded_;
  mdl::IPresenceListSubscription::PresentitiesChangedSignal::Connection presentitiesChanged_;
  mdl::SubscriptionKeeper<mdl::PresenceListSubscription>::SubscribedSignal::Connection presenceSubscribed_;
  mdl::SubscriptionKeeper<mdl::DialogListSubscription>::SubscribedSignal::Connection lampsSubscribed_;
  std::map<resip::Uri, mdl::Dialogs::BodySignal::Connection> dialogConnections_;
  std::map<resip::Uri, mdl::Presentity::ChangedSignal::Connection> presentityConnections_;
  // The last line said of each colleague, by kind ("presence", "lamp").
  std::map<std::pair<std::string, resip::Uri>, std::string> said_;
};

}  // namespace demo
