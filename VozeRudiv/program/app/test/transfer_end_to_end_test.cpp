// Transfers from the program's own window, end to end: the real binary
// signed in at kamailio, its calls going to sipp parties that kamailio has
// bound, the rows' buttons clicked and a row dragged with the real pointer
// (xdotool), the target typed into the dial field, and the REFER read from
// the transferee's trace.
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "sipp_peer.h"
#include "sonvex/wave_file.h"

namespace {

using namespace callstest;
using sipfixture::SippPeer;

// Places in the program's window (its default size, as the screenshots
// show it; the live aid strip above the dial field is 85 pixels high). One call: its row's transfer button, at the left of the button
// line. Two calls: the first row is a plain line, the second (the new
// call's, selected) has its buttons below its name.
struct Spot {
  int x;
  int y;
};
constexpr Spot kFirstRowTransfer{133, 283};
constexpr Spot kSecondRowTransfer{133, 310};
// A row's name line, where a press starts a drag.
constexpr Spot kFirstRowName{300, 252};
constexpr Spot kSecondRowName{300, 279};
// The transfer-to-here button at the end of the first row's name line.
constexpr Spot kFirstRowTransferToHere{903, 256};
// The first row's status badge, at the right of its name line.
constexpr int kBadgeLeft = 600, kBadgeTop = 245, kBadgeWidth = 325, kBadgeHeight = 16;

// The keys of a transferee (uas_refer_notify.xml) whose one NOTIFY ends the
// subscription with `frag`, 1.5 s after it accepted the REFER, so that the
// accepted transfer can be seen in the window first.
std::vector<std::string> Transferee(const std::string& frag) {
  return {"-key", "state", "terminated;reason=noresource", "-key", "ctype", "message/sipfrag",
          "-key", "frag",  frag,                           "-key", "later", "1500"};
}

// The Refer-To line of the first REFER in a sipp trace, its escapes of
// ";", "=" and "@" read back; "" when there is none.
std::string ReferTo(const std::string& trace) {
  const std::size_t refer = trace.find("\nREFER ");
  const std::size_t line = refer == std::string::npos ? refer : trace.find("\nRefer-To:", refer);
  if (line == std::string::npos) return {};
  std::string text = trace.substr(line + 1, trace.find_first_of("\r\n", line + 1) - line - 1);
  for (const auto& [escaped, plain] : {std::pair{"%3B", ";"}, {"%3D", "="}, {"%40", "@"}}) {
    for (std::size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at)) {
      text.replace(at, 3, plain);
    }
  }
  return text;
}

class TransferEndToEnd : public CallsEndToEnd {
 protected:
  // A party whose calls kamailio hands to a sipp playing `scenario`.
  std::unique_ptr<SippPeer> Party(const std::string& user, const std::string& scenario,
                                  const std::vector<std::string>& keys = {}) {
    auto party = std::make_unique<SippPeer>(scenario, keys);
    kamailio.AddBinding(user + "@127.0.0.1", "sip:" + user + "@" + party->Address() + ";transport=tcp");
    return party;
  }
  static std::size_t Acks(const SippPeer& party) { return Count(party.Messages(), "ACK sip:"); }

  void Click(Spot spot) {
    // What a click aims at may be laid out a while after the program said
    // so (a row's transfer-to-here button after the transfer started): the
    // click waits until the window's picture holds still.
    ASSERT_TRUE(window.FindOf(program->Pid()));
    WaitForStillPicture(window.Area());
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), std::to_string(spot.x),
                         std::to_string(spot.y), "click", "1"}));
    // Away again, so that no tooltip shows as another window.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "5", "5"}));
  }

  // A call to carol, answered, then the row's transfer button: the call is
  // held and waits for its target, which is typed into the dial field.
  void TransferTypedTarget(SippPeer& carol) {
    Dial("carol");
    ASSERT_TRUE(WaitFor([&] { return Acks(carol) >= 1; })) << carol.Messages() << session.Log();
    // The row is drawn a moment after the call is announced.
    ASSERT_TRUE(WaitForStillPicture(window.Area()));
    Click(kFirstRowTransfer);
    ASSERT_TRUE(WaitFor([&] { return Acks(carol) >= 2; })) << "held first\n" << carol.Messages() << session.Log();
    Dial("1234");
    ASSERT_TRUE(WaitFor([&] { return !ReferTo(carol.Messages()).empty(); })) << carol.Messages() << session.Log();
  }

  // Calls to carol and then to dave, both answered: carol's call is held
  // by the second call's start. dave is the transferee, carol the other
  // call.
  void TwoCalls(SippPeer& carol, SippPeer& dave) {
    Dial("carol");
    ASSERT_TRUE(WaitFor([&] { return Acks(carol) >= 1; })) << carol.Messages() << session.Log();
    Dial("dave");
    ASSERT_TRUE(WaitFor([&] { return Acks(dave) >= 1 && Acks(carol) >= 2; }))
        << carol.Messages() << dave.Messages() << session.Log();
    Screenshot("e2e-transfer-two-calls");
  }

  // dave receives a REFER that replaces carol's dialog as carol knows it
  // (the Call-ID, carol's own tag as the to-tag and ours as the from-tag),
  // reports its success, and our call to dave ends.
  void ExpectAReferReplacingCarolsCall(SippPeer& dave, const SippPeer& carol) {
    ASSERT_TRUE(WaitFor([&] { return !ReferTo(dave.Messages()).empty(); }))
        << dave.Messages() << carol.Messages() << session.Log();
    const std::string referTo = ReferTo(dave.Messages());
    const std::string callId = carol.FirstReceivedHeader("Call-ID");
    const std::string carolsTag = sipfixture::TagIn(carol.Messages(), "SIP/2.0 200 OK", "To:");
    const std::string ourTag = sipfixture::TagIn(carol.Messages(), "INVITE sip:", "From:");
    ASSERT_FALSE(callId.empty() || carolsTag.empty() || ourTag.empty()) << carol.Messages();
    EXPECT_NE(referTo.find("sip:sipp@127.0.0.1:" + std::to_string(carol.Port())), std::string::npos) << referTo;
    EXPECT_NE(referTo.find("?Replaces=" + callId + ";"), std::string::npos) << referTo;
    EXPECT_NE(referTo.find("to-tag=" + carolsTag), std::string::npos) << referTo;
    EXPECT_NE(referTo.find("from-tag=" + ourTag), std::string::npos) << referTo;
    EXPECT_EQ(referTo.find(dave.FirstReceivedHeader("Call-ID")), std::string::npos) << "never dave's own";
    ASSERT_TRUE(WaitFor([&] { return !dave.Running(); }, 30s)) << dave.Messages() << session.Log();
    EXPECT_TRUE(dave.Passed()) << dave.Messages() << dave.Errors();
  }

  // How many pixels of the area are of a strong colour (not white, grey or
  // black): a status badge in the state's colours has many, in the row's
  // plain colours none.
  int ColouredPixels(int left, int top, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window.Id(), DefaultRootWindow(display), left, top, &x, &y, &child);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
    int coloured = 0;
    if (image != nullptr) {
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
          const unsigned long pixel = XGetPixel(image, column, row);
          const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
          if (std::max({r, g, b}) - std::min({r, g, b}) > 80) ++coloured;
        }
      }
      XDestroyImage(image);
    }
    XCloseDisplay(display);
    return coloured;
  }
};

// The row's transfer button, then "1234" and Return in the dial field: the
// held call is transferred blind to 1234 (no call is placed), sipp's 200
// sipfrag ends it and the row reports the transfer.
TEST_F(TransferEndToEnd, TheTransferButtonAndATypedNumberTransferTheCallBlind) {
  auto carol = Party("carol", "uas_refer_notify.xml", Transferee("SIP/2.0 200 OK"));
  TransferTypedTarget(*carol);
  EXPECT_EQ(ReferTo(carol->Messages()), "Refer-To: <sip:1234@127.0.0.1>");
  // sipp waits before it reports: the row shows the accepted transfer once
  // its notice is up.
  EXPECT_TRUE(WaitFor([&] {
    return session.Logged("Live aid notice shown: Transferring carol@127.0.0.1 to 1234@127.0.0.1");
  })) << session.Log();
  Screenshot("e2e-blind-transfer");
  ASSERT_TRUE(WaitFor([&] { return !carol->Running(); }, 30s)) << carol->Messages() << session.Log();
  EXPECT_TRUE(carol->Passed()) << carol->Messages() << carol->Errors();
  const std::string requests = kamailio.Log();
  ASSERT_NE(requests.find("REQ INVITE sip:carol@"), std::string::npos) << requests;
  EXPECT_EQ(requests.find("REQ INVITE sip:1234@"), std::string::npos) << "the typed target is not called";
}

// A 486 in the sipfrag: the failure notice and feedback line, the
// connection-error tone as the first sound played, and the row's badge
// blinking while the call waits on hold.
TEST_F(TransferEndToEnd, ATransferThatFailsIsReportedWithTheErrorToneAndTheRowBlinks) {
  auto carol = Party("carol", "uas_refer_notify.xml", Transferee("SIP/2.0 486 Busy Here"));
  TransferTypedTarget(*carol);
  ASSERT_TRUE(WaitFor([&] { return session.Logged("(Transfer to 1234@127.0.0.1 failed: busy (486))"); }))
      << carol->Messages() << session.Log();
  EXPECT_TRUE(
      session.Logged("Live aid notice shown: Transfer of carol@127.0.0.1 to 1234@127.0.0.1 failed: busy (486). "))
      << session.Log();

  sonvex::WaveData tone;
  ASSERT_TRUE(sonvex::ReadWaveFile((fs::path(VOZERUDIV_SOURCE_SOUNDS) / "connect_error.wav").string(), tone));
  ASSERT_FALSE(tone.samples.empty());
  // Read as it is written: a read may find the file between two writes.
  sonvex::WaveData played;
  EXPECT_TRUE(WaitFor([&] {
    return sonvex::ReadWaveFile(Tones().string(), played) && played.samples.size() >= tone.samples.size() / 2;
  })) << "the connection-error tone";
  played.samples.resize(std::min(played.samples.size(), tone.samples.size() / 2));
  EXPECT_TRUE(std::equal(played.samples.begin(), played.samples.end(), tone.samples.begin()))
      << "the connection-error tone first";

  // The badge alternates every 700 ms between the state's colours (many
  // coloured pixels) and the row's plain ones (none): both are seen.
  int most = 0, fewest = kBadgeWidth * kBadgeHeight;
  EXPECT_TRUE(WaitFor([&] {
    const int coloured = ColouredPixels(kBadgeLeft, kBadgeTop, kBadgeWidth, kBadgeHeight);
    most = std::max(most, coloured);
    fewest = std::min(fewest, coloured);
    std::this_thread::sleep_for(80ms);
    return most > 100 && fewest < 10;
  })) << "coloured pixels of the badge between " << fewest << " and " << most;
  Screenshot("e2e-transfer-failed-1");
  std::this_thread::sleep_for(700ms);
  Screenshot("e2e-transfer-failed-2");

  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !carol->Running(); }, 30s)) << carol->Messages() << session.Log();
  EXPECT_TRUE(carol->Passed()) << carol->Messages() << carol->Errors();
}

// Two calls: the transfer started with the talking call's transfer button,
// then "Transfer to here" on the held one: dave is sent a REFER replacing
// carol's call.
TEST_F(TransferEndToEnd, TransferToHereOnTheOtherCallSendsAReferWithReplaces) {
  auto carol = Party("carol", "uas_held_until_bye.xml");
  auto dave = Party("dave", "uas_refer_notify.xml", Transferee("SIP/2.0 200 OK"));
  TwoCalls(*carol, *dave);
  Click(kSecondRowTransfer);
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle AppStateTransferStart: "); })) << session.Log();
  Screenshot("e2e-transfer-to-here-offered");
  Click(kFirstRowTransferToHere);
  ExpectAReferReplacingCarolsCall(*dave, *carol);
}

// dave's side refuses the call that was to replace carol's (a 486 in the
// final NOTIFY): dave's row says the transfer to carol failed and why, as a
// blind transfer's failure does, and both calls stay with the user.
TEST_F(TransferEndToEnd, AnAttendedTransferTheTargetRefusesIsReportedWithItsReason) {
  auto carol = Party("carol", "uas_held_until_bye.xml");
  auto dave = Party("dave", "uas_refer_notify.xml", Transferee("SIP/2.0 486 Busy Here"));
  TwoCalls(*carol, *dave);
  Click(kSecondRowTransfer);
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle AppStateTransferStart: "); })) << session.Log();
  Click(kFirstRowTransferToHere);
  ASSERT_TRUE(WaitFor([&] { return session.Logged("(Transfer to carol@127.0.0.1 failed: busy (486))"); }, 30s))
      << dave->Messages() << session.Log();
  EXPECT_TRUE(
      session.Logged("Live aid notice shown: Transfer of dave@127.0.0.1 to carol@127.0.0.1 failed: busy (486). "))
      << session.Log();
  Screenshot("e2e-attended-transfer-refused");
  EXPECT_EQ(Count(carol->Messages(), "BYE sip:"), 0u) << "carol's call goes on\n" << carol->Messages();
}

// The same by dragging dave's row onto carol's with the real pointer.
TEST_F(TransferEndToEnd, DraggingOneCallOntoTheOtherSendsAReferWithReplaces) {
  auto carol = Party("carol", "uas_held_until_bye.xml");
  auto dave = Party("dave", "uas_refer_notify.xml", Transferee("SIP/2.0 200 OK"));
  TwoCalls(*carol, *dave);
  const std::string id = std::to_string(window.Id());
  const auto moveTo = [&](int x, int y) {
    return Xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
  };
  ASSERT_TRUE(moveTo(kSecondRowName.x, kSecondRowName.y));
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  // In small steps, as a hand moves: the drag starts past the toolkit's
  // threshold, and its own loop follows the pointer from there.
  const int steps = 12;
  for (int step = 1; step <= steps; ++step) {
    ASSERT_TRUE(moveTo(kSecondRowName.x, kSecondRowName.y + (kFirstRowName.y - kSecondRowName.y) * step / steps));
    std::this_thread::sleep_for(40ms);
  }
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  ExpectAReferReplacingCarolsCall(*dave, *carol);
  EXPECT_TRUE(session.Logged("Live aid notice shown: Attended transfer: dave@127.0.0.1 to carol@127.0.0.1"))
      << session.Log();
}

}  // namespace
