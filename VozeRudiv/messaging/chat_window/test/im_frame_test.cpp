// The chat window and its manager on a screen with a window manager, over a
// conversation and an instant-message service the test drives: the history
// as the user reads it, the keys and the Send button, the attention
// request, the peer's presence, paste, links and the context menu, and which
// window the manager opens, brings forward and closes.
#include "messaging/chat_window/im_frame.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "brisolutils/text_conversions.h"
#include "chat_doubles.h"
#include "engine/contact/list_contact.h"
#include "engine/media/test/memory_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/settings_batch.h"
#include "engine/subscription/presentity.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "messaging/chat_window/im_frame_manager.h"
#include "messaging/chat_window/presentity_chat_presence.h"
#include "resip/contents.h"
#include "resip/mime.h"
#include "support/desktop_uri_handler.h"
#include "support/doubles/recording_alert_handler.h"
#include "support/manual_timer_source.h"
#include "test_look.h"
#include "urgency_hint.h"
#include "x11_windows.h"

namespace {

using namespace std::chrono_literals;
using chatdoubles::ChannelDouble;
using testsupport::gui::ClickOn;
using testsupport::gui::PressKey;
using testsupport::gui::PumpFor;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
using testsupport::gui::TypeText;

const char* const kAnna = "\"Anna Berg\" <sip:anna@example.org>";
const wchar_t* const kAnnaKey = L"sip:anna@example.org";

using chatdoubles::StoredSettings;

std::string Configuration(bool collaboration) {
  return std::string("<user-info><user-settings><user-id>alice</user-id><display-name>Alice Example</display-name>") +
         (collaboration ? "<features><feature><name>collaboration</name><enabled>true</enabled></feature></features>"
                        : "") +
         "</user-settings><configuration-settings>" +
         (collaboration ? "<rudove-url>https://rudove.example.org</rudove-url>" : "") +
         "</configuration-settings></user-info>";
}

// A time-stamp note's time: the minute when it was scheduled.
std::wstring Minute() { return wxDateTime::Now().Format("%Y-%m-%d %H:%M").ToStdWstring(); }

// The minute read before the message and the one after it: the window
// reads the clock between them, and a minute may turn there.
struct Minutes {
  std::wstring before, after;
  bool Holds(const std::wstring& text, const std::wstring& prefix, const std::wstring& suffix) const {
    return text == prefix + before + suffix || text == prefix + after + suffix;
  }
};

class ChatWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    look_.SetAllFrom(VOZERUDIV_RESOURCES_SOURCE "/images");
    remote_ = boost::make_shared<mdl::RemoteSettings>(Configuration(false));
    services_.settings = &settings_;
    services_.alertHandler = alerts_;
    services_.remoteSettings = [this] { return remote_; };
    services_.presence = [this](const boost::shared_ptr<mdl::Contact>&) { return presence_; };
    services_.timers = &clock_;
    manager_ = std::make_unique<gui::ImFrameManager>(&im_, services_);
  }

  void TearDown() override {
    manager_->CloseAllImFrames();
    PumpIdle();
    manager_.reset();
  }

  // The user opens a chat with the peer (the contact list's chat button).
  gui::ImFrame& Open(const std::string& peer = kAnna) {
    manager_->OpenImFrame(*chatdoubles::ContactOf(peer));
    gui::ImFrame* frame = manager_->FindImFrame(gui::ImFrameManager::PeerKeyOf(*chatdoubles::ContactOf(peer)));
    EXPECT_NE(frame, nullptr);
    EXPECT_TRUE(testsupport::gui::ShowAndActivate(*frame));
    EXPECT_TRUE(PumpUntil([&] { return frame->GetInputField().HasFocus(); }));
    return *frame;
  }

  ChannelDouble& Channel() { return *im_.Last(); }
  static std::wstring History(const gui::ImFrame& frame) { return frame.GetHistoryText().ToStdWstring(); }

  // Types a line into the input field and sends it with Enter.
  static void SendLine(const char* text) {
    TypeText(text);
    PressKey(WXK_RETURN);
    PumpIdle();
  }

  testlook::TestLook look_;
  StoredSettings settings_;
  boost::shared_ptr<calltest::RecordingAlertHandler> alerts_ = boost::make_shared<calltest::RecordingAlertHandler>();
  boost::shared_ptr<mdl::RemoteSettings> remote_;
  std::shared_ptr<chatdoubles::PresenceDouble> presence_;
  testsupport::ManualTimerSource clock_;
  gui::ChatServices services_;
  chatdoubles::ImManagerDouble im_;
  std::unique_ptr<gui::ImFrameManager> manager_;
};

// Messages of one sender form a group under one header, each on its own
// line; a group of the other party starts after an empty line; failures
// group under their own header; after a time-stamp note the next message
// has its header again.
TEST_F(ChatWindowTest, TheHistoryGroupsMessagesBySender) {
  gui::ImFrame& frame = Open();
  Channel().Receive(L"hi");
  Channel().Receive(L"are you there?");
  SendLine("yes");
  Channel().Fail(404, L"Unknown user");
  Channel().Fail(480, L"User unavailable");
  Minutes sentAt{Minute()};
  SendLine("again");
  sentAt.after = Minute();
  clock_.Advance(gui::ImFrame::kTimestampNoteMs);
  SendLine("later");
  // The note carries the time of the message before it, not of its showing.
  const std::wstring before = L"\nAnna Berg: \nhi\nare you there?"
                             L"\n\nAlice Example: \nyes"
                             L"\n\nCouldn't deliver message: \nUnknown user\nUser unavailable"
                             L"\n\nAlice Example: \nagain"
                             L"\nSent on ";
  const std::wstring after = L"\n\nAlice Example: \nlater";
  EXPECT_TRUE(sentAt.Holds(History(frame), before, after)) << History(frame);
  EXPECT_EQ(Channel().sent, (std::vector<std::wstring>{L"yes", L"again", L"later"}));
  testsupport::gui::SaveScreenshot(frame, "chat-window-history");
}

// A colleague of the contact list whose devices are all signed out: the
// registrar's 404 (or 480) says who is not signed in, not "Unknown user";
// other refusals keep the server's word.
TEST_F(ChatWindowTest, AFailedDeliveryToAListedColleagueWhoIsSignedOutSaysSo) {
  manager_.reset();
  services_.listedContact = [](const boost::shared_ptr<mdl::Contact>& peer) { return peer; };
  manager_ = std::make_unique<gui::ImFrameManager>(&im_, services_);
  gui::ImFrame& frame = Open();
  SendLine("hi");
  Channel().Fail(404, L"Unknown user");
  Channel().Fail(480, L"User unavailable");
  Channel().Fail(403, L"Forbidden");
  EXPECT_EQ(History(frame), L"\nAlice Example: \nhi\n\nCouldn't deliver message: \nAnna Berg is not signed in"
                            L"\nAnna Berg is not signed in\nForbidden");
}

// The note stands last while the peer types, leaves for a message and comes
// back below it, and goes when the peer stops.
TEST_F(ChatWindowTest, TheTypingNoteFollowsThePeer) {
  gui::ImFrame& frame = Open();
  Channel().PeerTypes();
  EXPECT_EQ(History(frame), L"\n\nAnna Berg is typing");
  Channel().Receive(L"hi");
  EXPECT_EQ(History(frame), L"\nAnna Berg: \nhi\n\nAnna Berg is typing");
  testsupport::gui::SaveScreenshot(frame, "chat-window-peer-typing");
  Channel().PeerStops();
  EXPECT_EQ(History(frame), L"\nAnna Berg: \nhi");
  EXPECT_FALSE(frame.IsTypingNoteShown());
}

// 30 s after the last message the burst is closed by one grey line with the
// time of receipt; a key typed meanwhile moves it 30 s on.
TEST_F(ChatWindowTest, TheReceivedOnNoteComesThirtySecondsAfterTheLastMessage) {
  gui::ImFrame& frame = Open();
  Minutes receivedAt{Minute()};
  Channel().Receive(L"hi");
  receivedAt.after = Minute();
  clock_.Advance(gui::ImFrame::kTimestampNoteMs - 1);
  EXPECT_EQ(History(frame), L"\nAnna Berg: \nhi");
  TypeText("x");
  clock_.Advance(gui::ImFrame::kTimestampNoteMs - 1);
  EXPECT_EQ(History(frame), L"\nAnna Berg: \nhi");
  clock_.Advance(1);
  EXPECT_TRUE(receivedAt.Holds(History(frame), L"\nAnna Berg: \nhi\nReceived on ", L"")) << History(frame);
  // Nothing more until the next message.
  clock_.Advance(10 * gui::ImFrame::kTimestampNoteMs);
  EXPECT_TRUE(receivedAt.Holds(History(frame), L"\nAnna Berg: \nhi\nReceived on ", L"")) << History(frame);
}

// Enter sends, Shift+Enter breaks the line, Enter in an empty field sends
// nothing; the text goes as typed.
TEST_F(ChatWindowTest, EnterSendsAndShiftEnterBreaksTheLine) {
  gui::ImFrame& frame = Open();
  TypeText("one");
  PressKey(WXK_RETURN, wxMOD_SHIFT);
  TypeText("two ");
  EXPECT_TRUE(PumpUntil([&] { return frame.GetInputField().GetValue() == "one\ntwo "; }));
  PressKey(WXK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return frame.GetInputField().IsEmpty(); }));
  PressKey(WXK_RETURN);
  PumpIdle();
  EXPECT_EQ(Channel().sent, std::vector<std::wstring>{L"one\ntwo "});
  EXPECT_EQ(History(frame), L"\nAlice Example: \none\ntwo ");
}

// The button is there only for a text, sends it once and takes it away; the
// peer hears of the typing and of its end.
TEST_F(ChatWindowTest, TheSendButtonSendsTheTextOnce) {
  gui::ImFrame& frame = Open();
  wxButton& send = frame.GetSendButton();
  EXPECT_FALSE(send.IsEnabled());
  TypeText("hello");
  ASSERT_TRUE(PumpUntil([&] { return send.IsEnabled(); }));
  testsupport::gui::SaveScreenshot(frame, "chat-window-typing");
  ClickOn(send);
  ASSERT_TRUE(PumpUntil([&] { return !Channel().sent.empty(); }));
  PumpIdle();
  EXPECT_EQ(Channel().sent, std::vector<std::wstring>{L"hello"});
  EXPECT_TRUE(frame.GetInputField().IsEmpty());
  EXPECT_FALSE(send.IsEnabled());
  const std::vector<std::string>& events = Channel().events;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "composing");
  EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()), (std::vector<std::string>{"send", "stopped"}));
}

struct AttentionCase {
  const char* name;
  const wchar_t* chatVisual;  // null: not set
  bool minimized;             // else behind another window
  bool flashes;
};

std::ostream& operator<<(std::ostream& out, const AttentionCase& c) { return out << c.name; }

class ChatAttentionTest : public ChatWindowTest, public ::testing::WithParamInterface<AttentionCase> {};

// A message to a window the user is not looking at sounds the message alert
// and, unless "/notifications/chat-visual" says 0, marks the window until
// the user comes to it.
TEST_P(ChatAttentionTest, AMessageTheUserDoesNotSeeCallsForAttention) {
  const AttentionCase& c = GetParam();
  if (c.chatVisual) settings_.SetString(L"/notifications/chat-visual", c.chatVisual);
  gui::ImFrame& frame = Open();
  auto& other = *new wxFrame(nullptr, wxID_ANY, "other", wxPoint(600, 100), wxSize(300, 200));
  if (c.minimized) {
    frame.Iconize(true);
    ASSERT_TRUE(PumpUntil([&] { return frame.IsIconized(); }));
  } else {
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(other));
    ASSERT_TRUE(PumpUntil([&] { return !frame.IsActive(); }));
  }
  alerts_->Take();
  Channel().Receive(L"are you there?");
  EXPECT_EQ(alerts_->Take(), std::vector<std::string>{"message"});
  EXPECT_EQ(PumpUntil([&] { return frametest::HasUrgencyHint(frame); }, 1s), c.flashes);

  // The user comes to the window.
  if (c.minimized) frame.Iconize(false);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(frame));
  EXPECT_TRUE(PumpUntil([&] { return !frametest::HasUrgencyHint(frame) && frame.GetInputField().HasFocus(); }));
  EXPECT_FALSE(frame.IsAttentionRequested());
  // In front, a message sounds nothing.
  Channel().Receive(L"hello?");
  EXPECT_TRUE(alerts_->Take().empty());
  other.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Cases, ChatAttentionTest,
                         ::testing::Values(AttentionCase{"BehindAnotherWindow", nullptr, false, true},
                                           AttentionCase{"Minimized", L"1", true, true},
                                           AttentionCase{"VisualNoticeOff", L"0", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PresenceCase {
  const char* name;
  bool open;
  bool idle;
  const char* title;
  bool inputEnabled;
};

std::ostream& operator<<(std::ostream& out, const PresenceCase& c) { return out << c.name; }

class ChatPresenceTest : public ChatWindowTest, public ::testing::WithParamInterface<PresenceCase> {};

// The title says where the peer is; a peer who is not there cannot be
// written to.
TEST_P(ChatPresenceTest, TheTitleAndTheInputFollowThePeersPresence) {
  const PresenceCase& c = GetParam();
  presence_ = std::make_shared<chatdoubles::PresenceDouble>();
  gui::ImFrame& frame = Open();
  EXPECT_EQ(frame.GetTitle(), "Anna Berg");
  TypeText("hi");
  ASSERT_TRUE(PumpUntil([&] { return frame.GetSendButton().IsEnabled(); }));
  presence_->Set(c.open, c.idle);
  EXPECT_EQ(frame.GetTitle(), c.title);
  EXPECT_EQ(frame.GetInputField().IsEnabled(), c.inputEnabled);
  EXPECT_EQ(frame.GetSendButton().IsEnabled(), c.inputEnabled);
  if (!c.open) testsupport::gui::SaveScreenshot(frame, "chat-window-peer-not-available");
  // Back again.
  presence_->Set(true, false);
  EXPECT_EQ(frame.GetTitle(), "Anna Berg");
  EXPECT_TRUE(frame.GetInputField().IsEnabled());
  EXPECT_TRUE(frame.GetSendButton().IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChatPresenceTest,
                         ::testing::Values(PresenceCase{"NotAvailable", false, false, "Anna Berg [Not available]", false},
                                           PresenceCase{"NotAvailableAndIdle", false, true,
                                                        "Anna Berg [Not available]", false},
                                           PresenceCase{"Idle", true, true, "Anna Berg [Idle]", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The documents the peer's presence server sends.
std::unique_ptr<resip::Contents> PeerPresence(const std::string& inside) {
  const std::string document =
      "<?xml version=\"1.0\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
      "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" "
      "xmlns:caps=\"urn:ietf:params:xml:ns:pidf:caps\" entity=\"sip:anna@example.org\">" +
      inside + "</presence>";
  return resip::Contents::createContents(resip::Mime("application", "pidf+xml"), resip::Data(document));
}

std::string ChatService(const char* basic) {
  return std::string("<tuple id=\"im\"><status><basic>") + basic +
         "</basic></status><dm:deviceID>pc</dm:deviceID><caps:servcaps><caps:methods><caps:supported>"
         "<caps:MESSAGE/></caps:supported></caps:methods></caps:servcaps></tuple>";
}

std::string PeerDevice(const char* input) {
  return std::string("<dm:device id=\"pc\"><dm:deviceID>pc</dm:deviceID><rpid:user-input>") + input +
         "</rpid:user-input></dm:device>";
}

// The program finds the peer's presence in the contact list's entry at the
// peer's address, whatever parameters the chat's address carries, and the
// window follows the server's documents; a peer the list does not hold
// leaves the window unblocked and its title plain.
TEST_F(ChatWindowTest, TheProgramFollowsThePresenceOfTheListedPeer) {
  const auto presentity = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data("sip:anna@example.org")));
  std::vector<boost::shared_ptr<mdl::ListContact>> listed{boost::make_shared<mdl::ListContact>(
      nullptr, mdl::RemoteId(resip::NameAddr(resip::Data(kAnna)), false), presentity, L"sip:anna@example.org")};
  services_.presence = [&listed](const boost::shared_ptr<mdl::Contact>& peer) {
    return gui::FindChatPresence(peer, listed);
  };
  manager_ = std::make_unique<gui::ImFrameManager>(&im_, services_);

  gui::ImFrame& frame = Open("\"Anna Berg\" <sip:anna@example.org;transport=tcp>");
  // Listed, but no document from the server yet.
  EXPECT_EQ(frame.GetTitle(), "Anna Berg [Not available]");
  presentity->Update(PeerPresence(ChatService("closed")).get());
  ASSERT_TRUE(PumpUntil([&] { return frame.GetTitle() == "Anna Berg [Not available]"; })) << frame.GetTitle();
  EXPECT_FALSE(frame.GetInputField().IsEnabled());
  EXPECT_FALSE(frame.GetSendButton().IsEnabled());
  presentity->Update(PeerPresence(ChatService("open") + PeerDevice("idle")).get());
  ASSERT_TRUE(PumpUntil([&] { return frame.GetTitle() == "Anna Berg [Idle]"; })) << frame.GetTitle();
  EXPECT_TRUE(frame.GetInputField().IsEnabled());
  testsupport::gui::SaveScreenshot(frame, "chat-window-peer-idle");
  presentity->Update(PeerPresence(ChatService("open") + PeerDevice("active")).get());
  ASSERT_TRUE(PumpUntil([&] { return frame.GetTitle() == "Anna Berg"; })) << frame.GetTitle();
  ClickOn(frame.GetInputField());
  SendLine("back?");
  EXPECT_EQ(Channel().sent.size(), 1u);
  frame.Destroy();
  PumpIdle();

  gui::ImFrame& stranger = Open("\"Carl Dahl\" <sip:carl@example.org>");
  presentity->Update(PeerPresence(ChatService("closed")).get());
  PumpIdle();
  EXPECT_EQ(stranger.GetTitle(), "Carl Dahl");
  EXPECT_TRUE(stranger.GetInputField().IsEnabled());
}

// Where the user's configuration has collaboration and the peer's client
// takes no part in it, the window says so; without the peer's presence it
// claims nothing.
TEST_F(ChatWindowTest, ThePeersOlderClientIsNamedOnlyWhenItsPresenceSaysSo) {
  remote_ = boost::make_shared<mdl::RemoteSettings>(Configuration(true));
  gui::ImFrame& unknown = Open();
  EXPECT_FALSE(unknown.IsOlderVersionNoteShown());
  unknown.Destroy();
  PumpIdle();
  presence_ = std::make_shared<chatdoubles::PresenceDouble>();
  gui::ImFrame& frame = Open();
  presence_->Set(true, false, false);
  EXPECT_TRUE(frame.IsOlderVersionNoteShown());
  presence_->Set(true, false, true);
  EXPECT_FALSE(frame.IsOlderVersionNoteShown());
}

// Formatted content on the clipboard goes in as its plain text, text beyond
// the basic plane included, once.
TEST_F(ChatWindowTest, PastingInsertsThePlainTextOnly) {
  gui::ImFrame& frame = Open();
  const wxString text = wxString::FromUTF8("caf\xC3\xA9 \xF0\x9F\x98\x80\xF0\x9F\x91\x8D");
  {
    wxClipboardLocker clipboard;
    ASSERT_TRUE(!!clipboard);
    auto* both = new wxDataObjectComposite;
    both->Add(new wxHTMLDataObject("<b>" + text + "</b>"), true);
    both->Add(new wxTextDataObject(text));
    wxTheClipboard->SetData(both);
  }
  TypeText("> ");
  PressKey('V', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return frame.GetInputField().GetValue() == "> " + text; }))
      << frame.GetInputField().GetValue();
  PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !Channel().sent.empty(); }));
  EXPECT_EQ(Channel().sent.front(), (L"> " + text).ToStdWstring());
}

// Right-clicking either text field opens no menu, where a plain field
// opens the toolkit's own.
TEST_F(ChatWindowTest, NeitherTextFieldHasAContextMenu) {
  const int before = chattest::MappedPopupCount();
  auto& plain = *new wxFrame(nullptr, wxID_ANY, "plain", wxPoint(700, 100), wxSize(300, 200));
  auto* field = new wxTextCtrl(&plain, wxID_ANY, "text", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(plain));
  ClickOn(*field, wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return chattest::MappedPopupCount() > before; })) << "the toolkit's menu did not open";
  PressKey(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return chattest::MappedPopupCount() == before; }));
  plain.Destroy();

  gui::ImFrame& frame = Open();
  Channel().Receive(L"some text");
  for (wxWindow* window : {static_cast<wxWindow*>(frame.FindWindow(gui::ImFrame::kHistoryId)),
                           static_cast<wxWindow*>(&frame.GetInputField())}) {
    ClickOn(*window, wxMOUSE_BTN_RIGHT);
    PumpFor(500ms);
    EXPECT_EQ(chattest::MappedPopupCount(), before) << window->GetId();
  }
}

// A click on a web link in the history opens it, once, with the desktop's
// browser; a "file:" link a peer sent opens nothing.
TEST_F(ChatWindowTest, AClickOnAWebLinkOpensItOnceAndAFileLinkNothing) {
  testsupport::DesktopUriHandler browser("chat-test-browser", {"http", "https", "file"});
  gui::ImFrame& frame = Open();
  Channel().Receive(L"see file:///etc/passwd");
  Channel().Receive(L"and http://example.org/x");
  auto& history = dynamic_cast<wxTextCtrl&>(*frame.FindWindow(gui::ImFrame::kHistoryId));
  const wxString text = history.GetValue();
  const auto clickAt = [&](const wxString& link) {
    const long position = text.Find(link) + 3;
    const wxPoint point = history.ClientToScreen(history.PositionToCoords(position)) + wxPoint(2, 6);
    testsupport::gui::MovePointerTo(point);
    wxUIActionSimulator().MouseClick();
    PumpIdle();
  };
  clickAt("file:");
  clickAt("http:");
  ASSERT_TRUE(PumpUntil([&] { return !browser.Opened().empty(); }, 10s));
  PumpFor(300ms);
  EXPECT_EQ(browser.Opened(), std::vector<std::string>{"http://example.org/x"});
}

// The addresses a message holds are drawn as links, blue and underlined,
// up to a sentence's closing mark; the words around them as the message.
TEST_F(ChatWindowTest, WebAndMailAddressesInAMessageAreDrawnAsLinks) {
  gui::ImFrame& frame = Open();
  struct Row {
    const wchar_t* message;
    const wchar_t* link;  // empty: none
  };
  const Row rows[] = {
      {L"see https://example.org/a?b=1, then", L"https://example.org/a?b=1"},
      {L"mail mailto:ann@example.org.", L"mailto:ann@example.org"},
      {L"(www.example.org)", L"www.example.org"},
      {L"nothing here at example.org", L""},
  };
  for (const Row& row : rows) Channel().Receive(row.message);
  auto& history = dynamic_cast<wxTextCtrl&>(*frame.FindWindow(gui::ImFrame::kHistoryId));
  const wxString text = history.GetValue();
  const auto underlined = [&](long position) {
    wxTextAttr style;
    return history.GetStyle(position, style) && style.HasFont() && style.GetFont().GetUnderlined();
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(brisol::WideToUtf8(row.message));
    const long message = text.Find(row.message);
    ASSERT_NE(message, wxNOT_FOUND);
    const wxString link = row.link;
    const long start = link.empty() ? -1 : message + wxString(row.message).Find(link);
    for (long at = message; at < message + static_cast<long>(wxString(row.message).length()); ++at) {
      const bool inLink = start >= 0 && at >= start && at < start + static_cast<long>(link.length());
      EXPECT_EQ(underlined(at), inLink) << at - message;
    }
  }
  testsupport::gui::SaveScreenshot(frame, "chat-links");
}

class ChatManagerTest : public ChatWindowTest {};

// A chat the user starts opens in front, at the stored size (380 x 520
// when none is stored, which the window's minimum widens to 400).
TEST_F(ChatManagerTest, TheUsersChatOpensInFrontAtItsStoredSize) {
  gui::ImFrame& first = Open();
  EXPECT_FALSE(first.IsIconized());
  EXPECT_TRUE(PumpUntil([&] { return first.GetSize() == wxSize(400, 520); })) << first.GetSize().x << "x"
                                                                              << first.GetSize().y;
  first.Close();
  PumpIdle();
  EXPECT_EQ(settings_.GetInt(L"/view/imframe/w", 0), 400);
  settings_.SetString(L"/view/imframe/w", L"640");
  settings_.SetString(L"/view/imframe/h", L"480");
  gui::ImFrame& second = Open();
  EXPECT_TRUE(PumpUntil([&] { return second.GetSize() == wxSize(640, 480); }));
}

// A peer's conversation opens minimized; asking for the peer's chat then
// restores that window, and no second conversation is made.
TEST_F(ChatManagerTest, APeersChatOpensMinimizedAndIsRestoredOnRequest) {
  im_.PeerStarts(kAnna);
  gui::ImFrame* frame = manager_->FindImFrame(kAnnaKey);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return frame->IsShown() && frame->IsIconized(); }));
  manager_->OpenImFrame(*chatdoubles::ContactOf("sip:anna@example.org;transport=tcp"));
  EXPECT_TRUE(PumpUntil([&] { return !frame->IsIconized(); }));
  EXPECT_EQ(im_.channels.size(), 1u);
  EXPECT_EQ(manager_->GetFrameCount(), 1u);
}

// Closing a chat ends its conversation: it is forgotten, it tells the peer
// the typing stopped, it keeps its place, and the next chat with the peer
// is a new one in a new window.
TEST_F(ChatManagerTest, AClosedChatIsForgottenAndTheNextOneIsNew) {
  gui::ImFrame& frame = Open();
  Channel().Receive(L"hi");
  frame.Close();
  ASSERT_TRUE(PumpUntil([&] { return !im_.IsAlive(0); }));
  EXPECT_EQ(manager_->GetFrameCount(), 0u);
  EXPECT_EQ(im_.channels.size(), 1u);
  EXPECT_TRUE(settings_.Has(L"/view/imframe/x"));
  gui::ImFrame& next = Open();
  EXPECT_EQ(im_.channels.size(), 2u);
  EXPECT_EQ(History(next), L"");
}

// Another server address or user name is another account: every chat
// window goes, without a word to the peers and without storing its place.
TEST_F(ChatManagerTest, AnotherAccountClosesEveryChatWindow) {
  for (const wchar_t* key : {L"/server/address", L"/server/user-name"}) {
    Open(kAnna);
    Open("<sip:bob@example.org>");
    ASSERT_EQ(manager_->GetFrameCount(), 2u);
    const std::size_t made = im_.channels.size();
    settings_.SetString(key, std::wstring(L"changed ") + key);
    ASSERT_TRUE(PumpUntil([&] { return !im_.IsAlive(made - 1) && !im_.IsAlive(made - 2); })) << key;
    EXPECT_EQ(manager_->GetFrameCount(), 0u);
    EXPECT_FALSE(settings_.Has(L"/view/imframe/x"));
    for (std::size_t i = made - 2; i < made; ++i) {
      const std::vector<std::string>& events = im_.records[i]->events;
      EXPECT_EQ(std::count(events.begin(), events.end(), "stopped"), 0);
    }
  }
}

}  // namespace
