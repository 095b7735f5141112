// A caller known only to the desktop's address books: Evolution Data Server
// on the session's bus with a book the test fills, a call from sipp through
// kamailio that carries only the number, and the call's row showing the
// book's name for it.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "child_descriptors.h"
#include "eds_session.h"
#include "sipp_peer.h"

namespace {

using namespace callstest;

class AddressBookEndToEnd : public CallsEndToEnd {
 protected:
  AddressBookEndToEnd() {
    edstest::Person person;
    person.givenName = "Marta";
    person.familyName = "Lindqvist";
    person.fullName = "Marta Lindqvist";
    // Written as a person writes it; the call carries +442079460018.
    person.business = "+44 (20) 7946-0018";
    eds.Add({person});
  }

  // On the program's bus, before the program starts (SetUp).
  edstest::EdsSession eds{TheTestsBus()};
};

TEST_F(AddressBookEndToEnd, AnIncomingNumberIsShownWithItsAddressBookName) {
  sipfixture::SippPeer caller("uac_number_call_answered_then_bye.xml",
                              {"-s", "alice", "-key", "caller", "+442079460018",
                               "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Caller shown from the contact store: Marta Lindqvist"); }, 20s))
      << session.Log();
  EXPECT_TRUE(session.Logged("Address book ReverseLookup for +442079460018")) << session.Log();
  // The live aid's ringing notice names her as the row does.
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Live aid notice shown: Marta Lindqvist is calling. "); }, 10s))
      << session.Log();
  // Read by the helper: the program holds no address-book library itself.
  EXPECT_TRUE(session.Logged("Address-book helper started")) << session.Log();
  Screenshot("call-row-address-book-caller");
  Key("Return");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
}

// With another program's window in front the call is shown on the desktop
// too: its notification comes with the number the call brings and then
// names her, as the row does, in place (one notification, its Answer and
// Decline kept).
TEST_F(AddressBookEndToEnd, TheDesktopsNotificationNamesTheCallerAsTheRowDoes) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 400, 300, 0, 0, 0xffffff);
  XMapWindow(display, other);
  XFlush(display);
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(other)}));
  sipfixture::SippPeer caller("uac_number_call_answered_then_bye.xml",
                              {"-s", "alice", "-key", "caller", "+442079460018",
                               "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  const auto notices = [&] {
    std::vector<notifyfixture::Received> shown;
    for (const auto& call : notifications.Calls()) {
      if (call.method == "Notify" && call.Hint("category") == "call.incoming") shown.push_back(call);
    }
    return shown;
  };
  ASSERT_TRUE(WaitFor([&] { return !notices().empty() && notices().back().summary == "Marta Lindqvist is calling"; },
                      20s))
      << (notices().empty() ? std::string("no notification") : notices().back().summary) << "\n" << session.Log();
  const std::vector<notifyfixture::Received> shown = notices();
  EXPECT_EQ(shown.front().summary, "+442079460018 is calling");
  for (const auto& notice : shown) {
    EXPECT_EQ(notice.id, shown.front().id) << notice.summary << ": a notification of its own";
    EXPECT_NE(std::find(notice.actions.begin(), notice.actions.end(), "answer"), notice.actions.end());
    EXPECT_NE(std::find(notice.actions.begin(), notice.actions.end(), "decline"), notice.actions.end());
  }
  notifications.Invoke(shown.back().id, "answer");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
  XDestroyWindow(display, other);
  XCloseDisplay(display);
}

// Typed into the dial field, a name the address book has is listed under
// the desktop's contacts of the Contacts tab.
TEST_F(AddressBookEndToEnd, ATypedNameListsTheAddressBooksContact) {
  Key("ctrl+f");
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "Lindq"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Address book Lookup for Lindq"); }, 20s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Local Contacts changed: 1 shown: Marta Lindqvist"); }, 20s))
      << session.Log();
  Screenshot("contacts-tab-address-book-match");
  // The helper, now running, holds nothing of the program but the end of
  // its channel it was given.
  ASSERT_TRUE(session.Logged("Address-book helper started")) << session.Log();
  const programtest::ChildDescriptors found = programtest::InheritedByChildren(program->Pid(), session.Scratch());
  EXPECT_FALSE(testsupport::DescendantsNamed(program->Pid(), "vozerudiv-addre").empty());
  EXPECT_GT(found.childrenRead, 0u);
  EXPECT_EQ(found.inherited, "");
}

}  // namespace
