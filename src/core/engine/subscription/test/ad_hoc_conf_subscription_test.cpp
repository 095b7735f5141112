#include "engine/subscription/ad_hoc_conf_subscription.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "brisolutils/notification_centre.h"
#include "engine/subscription/ad_hoc_conference_uac.h"
#include "resip/dum/test/dum_rig.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace conference_subscription_test {

using namespace std::chrono_literals;

// What a listener reads of one document while its NOTIFY is handled.
struct Seen {
  std::string entity;
  std::int32_t version;
  std::wstring recording;
  std::vector<std::wstring> users;
};

// A focus that sends two conference-info documents with a presence
// document between them, then the first again (older than the second, as
// one overtaken on its way), then ends the subscription: only the two
// documents reach the listener, whole, and the end comes with its reason.
TEST(AdHocConfSubscriptionTest, EachConferenceDocumentReachesTheListenerAndOtherBodiesNone) {
  dumtest::DumRig rig;
  rig.master->addSupportedMethod(resip::NOTIFY);
  rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "conference-info+xml"));
  rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "pidf+xml"));
  mdl::AdHocConferenceUac uac(rig.dum);
  rig.dum.addClientSubscriptionHandler("conference", &uac);
  rig.dum.process();
  sipfixture::SippPeer focus("uas_conference_focus.xml");

  const resip::Uri conference(resip::Data("sip:conf@" + focus.Address() + ";transport=tcp"));
  std::unique_ptr<mdl::AdHocConfSubscription> usage = uac.CreateAdHocConfSubscription(conference, rig.profile);
  std::vector<Seen> seen;
  int bodies = 0;
  std::optional<std::wstring> ended;
  auto updated = usage->ConnectOnUpdated([&](const resip::Contents*) { ++bodies; });
  auto documents = usage->ConnectOnConfUpdated([&](const mdl::AdHocConfSubscription& from,
                                                   const mdl::AdHocConfEvent& document) {
    EXPECT_EQ(&from, usage.get());
    Seen s{resip::Data::from(document.GetEntity().value()).str(), document.GetVersion().value_or(-1),
           document.GetRecordingState().value_or(L"-"), {}};
    for (const auto& [entity, user] : document.GetUsers()) s.users.push_back(user.displayText);
    seen.push_back(s);
  });
  auto terminated = usage->ConnectOnTerminated([&](long, const std::wstring& reason) { ended = reason; });

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ended.has_value(); }, 15s)) << focus.Messages();
  EXPECT_EQ(*ended, L"noresource");
  ASSERT_EQ(seen.size(), 2u) << focus.Messages();
  const std::string entity = "sip:conf1@" + focus.Address();
  EXPECT_EQ(seen[0].entity, entity);
  EXPECT_EQ(seen[0].version, 1);
  EXPECT_EQ(seen[0].recording, L"on");
  EXPECT_EQ(seen[0].users, (std::vector<std::wstring>{L"Alice", L"Carol"}));
  EXPECT_EQ(seen[1].version, 2);
  EXPECT_EQ(seen[1].recording, L"off");
  // The presence document and the stale one were kept from every listener.
  EXPECT_EQ(bodies, 2);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !focus.Running(); }, 5s));
  EXPECT_TRUE(focus.Passed()) << focus.Messages() << focus.Errors();
}

}  // namespace conference_subscription_test
