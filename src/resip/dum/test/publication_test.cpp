/*
 * Takes one publication through its life: published as open, updated to closed, then removed. The
 * handler drives the steps, as each success starts the next request, and the test only waits for
 * the removal or a failure. The sipp scenario plays the server and judges the requests it gets.
 */
#include "resip/dum/client_publication.h"

#include <gtest/gtest.h>

#include "dum_rig.h"
#include "resip/plain_contents.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

// Only the basic status differs between two documents; the entity and tuple id stay the same, so
// the second replaces the first state.
resip::PlainContents Pidf(const char* basic) {
  return resip::PlainContents(
      resip::Data(std::string("<?xml version=\"1.0\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
                              "entity=\"sip:alice@127.0.0.1\"><tuple id=\"t\"><status><basic>") +
                  basic + "</basic></status></tuple></presence>"),
      resip::Mime("application", "pidf+xml"));
}

class Publisher : public resip::ClientPublicationHandler {
 public:
  void onSuccess(resip::ClientPublicationHandle h, const resip::SipMessage&) override {
    // The first success answers the initial publication and leads to the update; the second
    // answers the update and leads to the removal.
    if (++successes == 1) {
      const resip::PlainContents closed = Pidf("closed");
      h->update(&closed);
    } else {
      h->end();
    }
  }
  void onRemove(resip::ClientPublicationHandle, const resip::SipMessage&) override { removed = true; }
  void onFailure(resip::ClientPublicationHandle, const resip::SipMessage& status) override {
    failed = status.header(resip::h_StatusLine).responseCode();
  }
  int onRequestRetry(resip::ClientPublicationHandle, int, const resip::SipMessage&) override { return -1; }
  int successes = 0;
  bool removed = false;
  int failed = 0;
};

TEST(PublicationTest, AnUpdateAndTheRemovalCarryTheEntityTagTheServerGave) {
  dumtest::DumRig rig;
  Publisher publisher;
  rig.dum.addClientPublicationHandler("presence", &publisher);
  rig.dum.process();
  sipfixture::SippPeer sipp("uas_publish.xml");

  rig.dum.send(rig.dum.makePublication(resip::NameAddr(resip::Data("<sip:alice@" + sipp.Address() + ";transport=tcp>")),
                                       rig.profile, Pidf("open"), "presence", 60));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return publisher.removed || publisher.failed; }, 15s))
      << sipp.Messages() << sipp.Errors();
  // Two, not three: the answer to the removal comes through onRemove and is not counted as a
  // success.
  EXPECT_EQ(publisher.successes, 2);
  EXPECT_TRUE(publisher.removed);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

}  // namespace
