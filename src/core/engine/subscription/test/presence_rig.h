#pragma once
// Users of a kamailio fixture watching and publishing presence through the
// program's factories: one stack and dialog usage manager, a profile per
// user (kamailio's password, requests through kamailio).

#include <map>
#include <memory>
#include <string>

#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/publication/publish_uac.h"
#include "engine/subscription/dialog_uac.h"
#include "engine/subscription/list_uacs.h"
#include "engine/subscription/presence_uac.h"
#include "kamailio_peer.h"
#include "resip/dum/test/dum_rig.h"
#include "resip/name_addr.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "support/manual_timer_source.h"

namespace subscriptiontest {

struct PresenceRig {
  // Whether the stack's look at the connections peers opened runs on
  // `timers` too, a ManualTimerSource (it runs on GLib's otherwise).
  enum Connections { OnGlib, OnTimers };

  PresenceRig(const sipfixture::KamailioPeer& kamailio, mdl::ITimerSource& timers = mdl::GlibTimerSource(),
              Connections connections = OnGlib)
      : presence(rig.dum, timers, mdl::NotificationCentre::Instance()),
        presenceList(rig.dum, timers, mdl::NotificationCentre::Instance()),
        dialog(rig.dum, timers, mdl::NotificationCentre::Instance()),
        dialogList(rig.dum, timers, mdl::NotificationCentre::Instance()),
        publish(rig.dum, timers),
        proxy(resip::Data("sip:127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp")) {
    rig.master->addSupportedMethod(resip::NOTIFY);
    for (const char* type : {"pidf+xml", "dialog-info+xml", "rlmi+xml"}) {
      rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", type));
    }
    rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("multipart", "related"));
    rig.master->setDefaultSubscriptionTime(600);
    if (connections == OnTimers) {
      // Their clock is the one a test moves by hand.
      auto& manual = dynamic_cast<testsupport::ManualTimerSource&>(timers);
      rig.stack.setTimerSource(
          [&manual](unsigned delayMs, std::function<void()> action) -> std::shared_ptr<void> {
            return std::shared_ptr<mdl::IOneShotTimer>(manual.StartOneShot(delayMs, action));
          },
          [&manual] { return manual.Now(); });
    }
    rig.dum.addClientSubscriptionHandler("presence", &presence);
    rig.dum.addClientSubscriptionHandler("dialog", &dialog);
    rig.dum.addClientPublicationHandler("presence", &publish);
    rig.dum.process();
  }

  // The user's profile: its credential, its address and the way to kamailio.
  resip::SharedPtr<resip::UserProfile> Profile(const std::string& user) {
    auto& profile = profiles[user];
    if (!profile) {
      profile = std::make_shared<resip::UserProfile>(rig.master);
      profile->setDigestCredential("", resip::Data(user), "secret");
      profile->setDefaultFrom(resip::NameAddr(Aor(user)));
      profile->setOutboundProxy(proxy);
    }
    return profile;
  }

  static resip::Uri Aor(const std::string& user) { return resip::Uri(resip::Data("sip:" + user + "@127.0.0.1")); }

  // A presence document of the user as the program writes its own.
  static std::unique_ptr<mdl::PidfContents> Document(const std::string& user, const std::wstring& activity,
                                                     const std::wstring& note, const std::wstring& tuple = L"1") {
    auto document = std::make_unique<mdl::PidfContents>();
    document->SetEntity(Aor(user));
    mdl::PidfTuple service(tuple);
    service.SetOpen(true);
    service.SetDeviceId(L"dev-" + tuple);
    document->AddTuple(tuple, service);
    mdl::PidfPresence& person = document->ResetPresence();
    person.SetActivity(activity);
    person.SetNote(note);
    return document;
  }

  dumtest::DumRig rig;
  mdl::PresenceUac presence;
  mdl::PresenceListUac presenceList;
  mdl::DialogUac dialog;
  mdl::DialogListUac dialogList;
  mdl::PublishUac publish;
  const resip::Uri proxy;
  std::map<std::string, resip::SharedPtr<resip::UserProfile>> profiles;
};

}  // namespace subscriptiontest
