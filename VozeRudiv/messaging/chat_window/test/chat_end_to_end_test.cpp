// Chats through the chat windows with real far ends, all registered at a
// kamailio of the test's own: the sandbox's chat party (typing notices both
// ways, its answer, its delivery notification, a long text wrapped),
// linphone (which sends no typing notices from its command line), a user
// who is not there, and two of the program's users on engines of their own,
// each with its chat windows. What is checked is what the windows show.
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>

#include "brisolutils/text_conversions.h"
#include "chat_rig.h"
#include "engine/contact/contact.h"
#include "engine/im/iim_manager.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "linphone_peer.h"
#include "messaging/chat_window/im_frame.h"
#include "messaging/chat_window/im_frame_manager.h"
#include "support/free_port.h"
#include "support/spawned_process.h"
#include "test_look.h"

namespace {

using namespace std::chrono_literals;
using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::TypeText;

boost::shared_ptr<mdl::Contact> ContactOf(const std::string& uri) {
  return boost::make_shared<mdl::Contact>(mdl::RemoteId(resip::NameAddr(resip::Data(uri)), false));
}

// One of the program's users with the chat windows of the program.
struct ChatWindows {
  ChatWindows(chattest::ChatUser& user, wxWindow* reference) : user(user) {
    services.settings = user.settings_.get();
    services.remoteSettings = [&user] {
      return user.account ? user.account->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
    };
    services.referenceWindow = [reference] { return reference; };
    // The notes' 30 s stay on the account's clock, which only the test moves.
    services.timers = &user.Clock();
    manager = std::make_unique<gui::ImFrameManager>(user.account->GetImManager(), services);
  }
  ~ChatWindows() {
    manager->CloseAllImFrames();
    PumpIdle();
  }

  gui::ImFrame* Window(const std::string& aor) const {
    return manager->FindImFrame(gui::ImFrameManager::PeerKeyOf(*ContactOf(aor)));
  }
  std::wstring History(const std::string& aor) const {
    gui::ImFrame* frame = Window(aor);
    return frame ? frame->GetHistoryText().ToStdWstring() : std::wstring();
  }

  chattest::ChatUser& user;
  gui::ChatServices services;
  std::unique_ptr<gui::ImFrameManager> manager;
};

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Puts the text on the clipboard and pastes it into the focused field: the
// way text beyond what the simulated keyboard types gets in.
void Paste(const wxString& text) {
  {
    wxClipboardLocker clipboard;
    wxTheClipboard->SetData(new wxTextDataObject(text));
  }
  PressKey('V', wxMOD_CONTROL);
  PumpIdle();
}

class ChatEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    look_.SetAllFrom(VOZERUDIV_RESOURCES_SOURCE "/images");
    chattest::ServeUsers(server_, kamailio_.TcpPort(), {"alice", "bob"});
    ASSERT_NE(alice_.SignIn(), nullptr) << kamailio_.Log();
    aliceWindows_ = std::make_unique<ChatWindows>(alice_, nullptr);
  }

  void TearDown() override {
    bobWindows_.reset();
    aliceWindows_.reset();
  }

  void SignInBob() {
    ASSERT_NE(bob_.SignIn(), nullptr) << kamailio_.Log();
    bobWindows_ = std::make_unique<ChatWindows>(bob_, nullptr);
  }

  // Runs the loop, moving the accounts' clocks on by nothing each turn (the
  // acknowledgements go out on such a tick), until `done`.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    return testsupport::gui::PumpUntil(
        [&] {
          alice_.Tick();
          if (bob_.account) bob_.Tick();
          return done();
        },
        timeout);
  }

  // alice opens a chat with the peer, in front, with the focus in its input field.
  gui::ImFrame& AliceOpens(const std::string& aor) {
    aliceWindows_->manager->OpenImFrame(*ContactOf(aor));
    gui::ImFrame* frame = aliceWindows_->Window(aor);
    EXPECT_NE(frame, nullptr) << aor;
    EXPECT_TRUE(testsupport::gui::ShowAndActivate(*frame));
    EXPECT_TRUE(Pump([&] { return frame->GetInputField().HasFocus(); }));
    return *frame;
  }

  static void Enter() {
    PressKey(WXK_RETURN);
    PumpIdle();
  }

  testlook::TestLook look_;
  testsupport::TempDir dir_;
  sipfixture::KamailioPeer kamailio_;
  testsupport::FakeServer server_{dir_.Path()};
  chattest::ChatUser alice_{server_, "alice"};
  chattest::ChatUser bob_{server_, "bob"};
  std::unique_ptr<ChatWindows> aliceWindows_;
  std::unique_ptr<ChatWindows> bobWindows_;
};

// alice and bob, each in the program's chat windows: bob's window opens
// minimized with alice's first text; each sees the other typing; text
// beyond the basic plane and a long text arrive as written, the long one
// wrapped in the window.
TEST_F(ChatEndToEndTest, TwoUsersChatWithTypingNoticesBothWays) {
  SignInBob();
  const std::string aliceAor = alice_.Aor();
  const std::string bobAor = bob_.Aor();
  gui::ImFrame& alice = AliceOpens(bobAor);
  TypeText("hello bob");
  Enter();
  ASSERT_TRUE(Pump([&] { return Contains(bobWindows_->History(aliceAor), L"hello bob"); })) << kamailio_.Log();
  gui::ImFrame& bob = *bobWindows_->Window(aliceAor);
  EXPECT_TRUE(bob.IsIconized());
  EXPECT_EQ(bob.GetHistoryText(), "\nalice Example: \nhello bob");

  // bob comes to the window and types: alice sees it, and the answer.
  bob.Iconize(false);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(bob));
  ASSERT_TRUE(Pump([&] { return bob.GetInputField().HasFocus(); }));
  TypeText("hi ");
  ASSERT_TRUE(Pump([&] { return alice.IsTypingNoteShown(); }))
      << alice.GetHistoryText();
  // alice knows bob by his address only.
  EXPECT_TRUE(Contains(alice.GetHistoryText().ToStdWstring(), L"\n\nbob@127.0.0.1 is typing"));
  const wxString emoji = wxString::FromUTF8("caf\xC3\xA9 \xF0\x9F\x98\x80\xF0\x9F\x91\x8D \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  Paste(emoji);
  Enter();
  const std::wstring answer = (L"hi " + emoji).ToStdWstring();
  ASSERT_TRUE(Pump([&] { return Contains(alice.GetHistoryText().ToStdWstring(), L"bob@127.0.0.1: \n" + answer); }))
      << alice.GetHistoryText();
  EXPECT_FALSE(alice.IsTypingNoteShown());
  EXPECT_EQ(alice.GetHistoryText().ToStdWstring(), L"\nalice Example: \nhello bob\n\nbob@127.0.0.1: \n" + answer);
  testsupport::gui::SaveScreenshot(alice, "chat-end-to-end-answer");

  // alice types: bob sees it; the long text comes wrapped.
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(alice));
  ASSERT_TRUE(Pump([&] { return alice.GetInputField().HasFocus(); }));
  TypeText("a");
  ASSERT_TRUE(Pump([&] { return bob.IsTypingNoteShown(); })) << bob.GetHistoryText();
  std::wstring longText;
  for (int i = 0; i < 60; ++i) longText += L"word" + std::to_wstring(i) + L" ";
  Paste(longText);
  Enter();
  ASSERT_TRUE(Pump([&] { return Contains(bob.GetHistoryText().ToStdWstring(), longText); }));
  EXPECT_FALSE(bob.IsTypingNoteShown());
  auto& history = dynamic_cast<wxTextCtrl&>(*bob.FindWindow(gui::ImFrame::kHistoryId));
  const long start = static_cast<long>(bob.GetHistoryText().ToStdWstring().find(L"aword0"));
  const long end = history.GetLastPosition();
  ASSERT_GE(start, 0);
  PumpIdle();
  const wxPoint first = history.PositionToCoords(start);
  const wxPoint last = history.PositionToCoords(end);
  EXPECT_GT(last.y, first.y) << "the text is not on several lines";
  EXPECT_LT(last.x, history.GetClientSize().x) << "the text runs past the window";
  testsupport::gui::SaveScreenshot(bob, "chat-end-to-end-long-text-wrapped");
  testsupport::gui::SaveScreenshot(alice, "chat-end-to-end-two-users");
}

// Closing the window ends the conversation: bob's next text opens a new
// window for it, and alice's next chat with bob starts empty.
TEST_F(ChatEndToEndTest, AChatClosedOnOneSideGoesOnInANewWindow) {
  SignInBob();
  const std::string aliceAor = alice_.Aor();
  gui::ImFrame& alice = AliceOpens(bob_.Aor());
  TypeText("one");
  Enter();
  ASSERT_TRUE(Pump([&] { return Contains(bobWindows_->History(aliceAor), L"one"); }));
  bobWindows_->Window(aliceAor)->Close();
  ASSERT_TRUE(Pump([&] { return bobWindows_->Window(aliceAor) == nullptr; }));
  TypeText("two");
  Enter();
  ASSERT_TRUE(Pump([&] { return Contains(bobWindows_->History(aliceAor), L"two"); }));
  EXPECT_EQ(bobWindows_->History(aliceAor), L"\nalice Example: \ntwo");
  EXPECT_FALSE(Contains(alice.GetHistoryText().ToStdWstring(), L"Couldn't deliver message")) << alice.GetHistoryText();

  alice.Close();
  ASSERT_TRUE(Pump([&] { return aliceWindows_->Window(bob_.Aor()) == nullptr; }));
  gui::ImFrame& again = AliceOpens(bob_.Aor());
  EXPECT_EQ(again.GetHistoryText(), "");
  TypeText("three");
  ASSERT_TRUE(Pump([&] { return again.GetInputField().GetValue() == "three"; }))
      << "typed into " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetParent()->GetParent()->GetLabel() : "nothing");
  Enter();
  ASSERT_TRUE(Pump([&] { return Contains(bobWindows_->History(aliceAor), L"three"); })) << again.GetHistoryText();
}

// The sandbox's chat party, reached as "echo": its typing notice, then the
// same text back; its delivery notification leaves nothing to report.
TEST_F(ChatEndToEndTest, TheChatPartyTypesAndAnswers) {
  const int partyPort = testsupport::FreeTcpPorts(1);
  std::ofstream(dir_.Path() / "secret") << sipfixture::KamailioPeer::Password();
  testsupport::SpawnedProcess party(
      {"/bin/sh", "-c",
       std::string("exec python3 -u -B '") + VOZERUDIV_CHAT_PARTY + "' --listen " + std::to_string(partyPort) +
           " --proxy 127.0.0.1:" + std::to_string(kamailio_.TcpPort()) + " --user echo --delay 1 --password-file '" +
           (dir_.Path() / "secret").string() + "' >&3 2>&3"});
  ASSERT_NE(party.ReadLine(10s).value_or("").find("listening"), std::string::npos);
  kamailio_.AddBinding("echo@127.0.0.1", "sip:echo@127.0.0.1:" + std::to_string(partyPort) + ";transport=tcp");

  gui::ImFrame& chat = AliceOpens("sip:echo@127.0.0.1");
  const wxString text = wxString::FromUTF8("hello echo \xF0\x9F\x98\x80");
  Paste(text);
  Enter();
  ASSERT_TRUE(Pump([&] { return chat.IsTypingNoteShown(); })) << chat.GetHistoryText() << kamailio_.Log();
  EXPECT_EQ(chat.GetHistoryText(), "\nalice Example: \n" + text + "\n\necho@127.0.0.1 is typing");
  testsupport::gui::SaveScreenshot(chat, "chat-end-to-end-chat-party-typing");
  ASSERT_TRUE(Pump([&] { return chat.GetHistoryText().EndsWith("echo@127.0.0.1: \n" + text); }))
      << chat.GetHistoryText();
  // The party acknowledged the text: one more turn shows no failure.
  Pump([] { return false; }, 1s);
  EXPECT_EQ(chat.GetHistoryText(), "\nalice Example: \n" + text + "\n\necho@127.0.0.1: \n" + text);
  testsupport::gui::SaveScreenshot(chat, "chat-end-to-end-chat-party");

  // The user types: the party hears of it, and of its end when the field
  // is cleared.
  std::string said;
  const auto partySays = [&](const std::string& line) {
    return Pump([&] {
      while (const auto next = party.ReadLine(0ms)) said += *next + "\n";
      return said.find(line) != std::string::npos;
    });
  };
  TypeText("x");
  EXPECT_TRUE(partySays("chat party: typing from sip:alice@127.0.0.1")) << said;
  PressKey(WXK_BACK);
  EXPECT_TRUE(partySays("chat party: stopped typing from sip:alice@127.0.0.1")) << said;

  // A long text comes back wrapped to the window's width.
  std::wstring longText;
  for (int i = 0; i < 60; ++i) longText += L"word" + std::to_wstring(i) + L" ";
  Paste(longText);
  Enter();
  const wxString echoed = "echo@127.0.0.1: \n" + longText;
  ASSERT_TRUE(Pump([&] { return chat.GetHistoryText().EndsWith(echoed); })) << chat.GetHistoryText();
  auto& history = dynamic_cast<wxTextCtrl&>(*chat.FindWindow(gui::ImFrame::kHistoryId));
  PumpIdle();
  const wxPoint first = history.PositionToCoords(history.GetLastPosition() - static_cast<long>(longText.size()));
  const wxPoint last = history.PositionToCoords(history.GetLastPosition());
  EXPECT_GT(last.y, first.y) << "the text is not on several lines";
  EXPECT_LT(last.x, history.GetClientSize().x) << "the text runs past the window";
  testsupport::gui::SaveScreenshot(chat, "chat-end-to-end-long-text-wrapped");
}

// linphone starts: the window opens minimized with its text; the answer
// from the window arrives at linphone as written.
TEST_F(ChatEndToEndTest, ChatsWithLinphone) {
  sipfixture::LinphonePeer carol("carol", kamailio_.TcpPort(), "secret");
  ASSERT_TRUE(Pump([&] { return !kamailio_.Bindings("carol@127.0.0.1").empty(); }, 20s)) << carol.Log();
  carol.Send(alice_.Aor(), "hej alice \xF0\x9F\x98\x80");
  ASSERT_TRUE(Pump([&] { return aliceWindows_->Window("sip:carol@127.0.0.1") != nullptr; })) << carol.Log();
  gui::ImFrame& chat = *aliceWindows_->Window("sip:carol@127.0.0.1");
  ASSERT_TRUE(Pump([&] { return Contains(chat.GetHistoryText().ToStdWstring(), L"hej alice \U0001F600"); }));
  EXPECT_TRUE(chat.IsIconized());
  chat.Iconize(false);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(chat));
  ASSERT_TRUE(Pump([&] { return chat.GetInputField().HasFocus(); }));
  TypeText("hi carol ");
  Paste(wxString::FromUTF8("\xF0\x9F\x91\x8D \xC3\xA5\xC3\xA4\xC3\xB6"));
  Enter();
  std::vector<sipfixture::LinphonePeer::Message> got;
  ASSERT_TRUE(Pump([&] {
    for (auto& m : carol.TakeReceived()) got.push_back(m);
    return !got.empty();
  })) << carol.Log();
  EXPECT_EQ(got.at(0).text, "hi carol \xF0\x9F\x91\x8D \xC3\xA5\xC3\xA4\xC3\xB6");
  EXPECT_FALSE(Contains(chat.GetHistoryText().ToStdWstring(), L"Couldn't deliver message"));
  testsupport::gui::SaveScreenshot(chat, "chat-end-to-end-linphone");
}

// A text to a user who is not signed in fails, and the window says so under
// a header of its own.
TEST_F(ChatEndToEndTest, TextsThatDoNotArriveAreShownAsFailures) {
  gui::ImFrame& chat = AliceOpens("sip:dave@127.0.0.1");
  TypeText("are you there");
  Enter();
  ASSERT_TRUE(Pump([&] { return Contains(chat.GetHistoryText().ToStdWstring(), L"Couldn't deliver message"); }))
      << chat.GetHistoryText() << kamailio_.Log();
  EXPECT_EQ(chat.GetHistoryText(), "\nalice Example: \nare you there\n\nCouldn't deliver message: \nUnknown user");
  testsupport::gui::SaveScreenshot(chat, "chat-end-to-end-peer-offline");
}

}  // namespace
