/*
 * Checks which dialog set the factory makes for a request that opens a new exchange, and which
 * account's profile such a set then answers with. Requests are parsed from text, so the factory
 * and the sets see what they would get from the stack. A fake selector with one account stands in
 * for the engine.
 */
#include <gtest/gtest.h>

#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/master_profile.h"
#include "resip/sip_message.h"
#include "resip/stack/sip_stack.h"
#include "sip_manager/invite_app_dialog_set.h"
#include "sip_manager/iuser_profile_selector.h"

namespace {

resip::SipMessage Request(const std::string& method, const std::string& uri) {
  // The To header has no tag, so the request belongs to no existing dialog. The method appears in
  // both the request line and CSeq, which have to agree.
  return resip::SipMessage::parse(resip::Data(
      method + " " + uri + " SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-1\r\n"
                           "From: <sip:peer@127.0.0.1>;tag=1\r\nTo: <sip:us@127.0.0.1>\r\nCall-ID: c1\r\n"
                           "CSeq: 1 " + method + "\r\nContent-Length: 0\r\n\r\n"));
}

// One account, "acct-1".
class OneAccount : public mdl::IUserProfileSelector {
 public:
  // Only the request URI counts, not the To header. A missing tinstance and an unknown one both
  // give null.
  resip::SharedPtr<resip::UserProfile> SelectUserProfile(const resip::SipMessage& request) override {
    const resip::ExtensionParameter tinstance("tinstance");
    const resip::Uri& uri = request.header(resip::h_RequestLine).uri();
    return uri.exists(tinstance) && uri.param(tinstance) == "acct-1" ? profile : nullptr;
  }
  std::shared_ptr<resip::UserProfile> profile = std::make_shared<resip::UserProfile>();
};

// Reaches the protected profile choice the stack makes for a new set.
template <class Set>
struct Exposed : Set {
  using Set::Set;
  using Set::selectUASUserProfile;
};

// The order of the members matters: dum is built from stack and factory from engine, so each comes
// after the object it uses and is destroyed before it.
struct AppDialogSetFactoryTest : ::testing::Test {
  resip::SipStack stack;
  resip::DialogUsageManager dum{stack};
  OneAccount engine;
  mdl::AppDialogSetFactory factory{engine};
};

TEST_F(AppDialogSetFactoryTest, OnlyAnInviteGetsACallsDialogSet) {
  for (const char* method : {"SUBSCRIBE", "REFER", "MESSAGE", "OPTIONS"}) {
    auto set = factory.createAppDialogSet(dum, Request(method, "sip:us@127.0.0.1"));
    // The cast gives null for a set of another class, so this fails if one of these methods were
    // given a call's set.
    EXPECT_NE(dynamic_cast<mdl::DefaultAppDialogSet*>(set.get()), nullptr) << method;
  }
  auto call = factory.createAppDialogSet(dum, Request("INVITE", "sip:us@127.0.0.1"));
  auto* invite = dynamic_cast<mdl::InviteAppDialogSet*>(call.get());
  ASSERT_NE(invite, nullptr);
  EXPECT_EQ(invite->GetSession(), nullptr);  // no session yet
}

TEST_F(AppDialogSetFactoryTest, TheAccountNamedByTinstanceAnswersOtherwiseNone) {
  Exposed<mdl::InviteAppDialogSet> call(engine, dum);
  Exposed<mdl::DefaultAppDialogSet> other(engine, dum);
  for (resip::AppDialogSet* set : {static_cast<resip::AppDialogSet*>(&call), static_cast<resip::AppDialogSet*>(&other)}) {
    auto select = [&](const char* uri) {
      // The base class does not offer the exposed method, so the pointer only tells which object
      // to ask. Each set gets a request of the kind it is made for.
      return set == &call ? call.selectUASUserProfile(Request("INVITE", uri))
                          : other.selectUASUserProfile(Request("MESSAGE", uri));
    };
    EXPECT_EQ(select("sip:us@127.0.0.1;tinstance=acct-1"), engine.profile);
    EXPECT_EQ(select("sip:us@127.0.0.1;tinstance=acct-2"), nullptr);
    EXPECT_EQ(select("sip:us@127.0.0.1"), nullptr);
    // With none chosen a set acts with the master profile.
    EXPECT_EQ(set->getUserProfile(), dum.getMasterProfile());
  }
}

}  // namespace
