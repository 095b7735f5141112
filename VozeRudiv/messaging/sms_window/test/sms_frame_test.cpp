// The SMS windows of a signed-in account whose SMS service is the fake
// telephony server's SMS address (the one the sandbox runs), which answers
// each number as its table says: what each answer shows on its recipient
// and in the window's bar, a resend to the failed recipients only, a text
// from a template, the window kept per contact and closed with another
// account, a recipient taken out, and a service that is not there.
#include "messaging/sms_window/sms_frame.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "brisolutils/text_conversions.h"
#include "chat_rig.h"
#include "engine/contact/contact.h"
#include "engine/contact/remote_id.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "messaging/sms_window/sms_contact_list_item.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "test_look.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/static_bitmap_ex.h"

namespace {

using namespace std::chrono_literals;
using gui::SmsContactListItem;
using gui::SmsFrame;
using testsupport::gui::ClickOn;
using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::TypeText;

boost::shared_ptr<mdl::Contact> Person(const std::wstring& name, const std::wstring& number) {
  return boost::make_shared<mdl::Contact>(mdl::RemoteId(number, L"", name, L"", false));
}

// What the server answers for a number, and what its recipient then shows.
struct AnswerCase {
  const wchar_t* name;
  const wchar_t* number;
  const char* answer;  // the sms-response text, or an HTTP status
  SmsContactListItem::State state;
  const char* toolTip;
};

const std::vector<AnswerCase>& Answers() {
  static const std::vector<AnswerCase> answers = {
      {L"Olga", L"+4917000000000", "\"OK\"", SmsContactListItem::Sent, "Message sent"},
      {L"Fred", L"+4917000000001", "\"FAILED_TO_SEND\"", SmsContactListItem::SendFailed,
       "The system encountered an error"},
      {L"Nina", L"+4917000000002", "\"NO_MOBILE_PHONE\"", SmsContactListItem::NoMobilePhone,
       "Could not find a mobile phone number for the recipient"},
      {L"Ivan", L"+4917000000003", "\"INVALID_NUMBER\"", SmsContactListItem::InvalidNumber,
       "The number can not handle SMS messages"},
      {L"Pia", L"+4917000000004", "\"NO_SMS_PROVIDER\"", SmsContactListItem::NoSmsService,
       "There is no SMS service in this system"},
      {L"Max", L"+4917000000005", "\"MAX_LENGTH_EXCEEDED\"", SmsContactListItem::MaxLengthExceeded,
       "The maximum amount of allowed characters was exceeded"},
      {L"Sam", L"+4917000000009", "500", SmsContactListItem::SystemError, "The system encountered an error"},
  };
  return answers;
}

class SmsWindowTest : public ::testing::Test, protected chattest::AliceRig {
 protected:
  void SetUp() override { look_.SetAllFrom(VOZERUDIV_RESOURCES_SOURCE "/images"); }

  void TearDown() override {
    if (manager_) manager_->CloseEverySmsFrame();
    PumpIdle();
    manager_.reset();
  }

  // alice signs in, with the SMS address or without, and gets her windows;
  // `userSettings`: more of her user settings (her outbound lines).
  void SignIn(bool withSms = true, const std::string& userSettings = std::string()) {
    ServeAlice(withSms ? "<send-sms-url>" + server_.Url("/api/sms/send") + "</send-sms-url>" : "", userSettings);
    ASSERT_NE(alice_.SignIn(), nullptr) << kamailio_.Log();
    std::string answers;
    for (const AnswerCase& c : Answers()) {
      if (!answers.empty()) answers += ",";
      answers += "\"" + brisol::WideToUtf8(c.number) + "\": " + c.answer;
    }
    server_.SetState(R"({"sms": {"tickets": ["T-alice"], "answers": {)" + answers + "}}}");
    if (withSms) {
      ASSERT_TRUE(Pump([&] { return alice_.account->GetSmsManager()->IsRunning(); }));
    }
    gui::SmsServices services;
    services.settings = alice_.settings_.get();
    services.smsManager = [this] { return alice_.account->GetSmsManager(); };
    services.remoteSettings = [this] { return alice_.account->GetRemoteSettings(); };
    manager_ = std::make_unique<gui::SmsFrameManager>(services);
  }

  void ServeAlice(const std::string& configurationSettings, const std::string& userSettings) {
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>" +
        chattest::DigestA1("alice", "127.0.0.1", "secret") + "</user-password><display-name>alice Example</display-name>" +
        userSettings + "</user-settings><sip-server-settings><proxy>sip:127.0.0.1:" +
        std::to_string(kamailio_.TcpPort()) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        "<configuration-settings><registration-expires>600</registration-expires>" + configurationSettings +
        "</configuration-settings></user-info>";
    server_.SetState(R"({"configuration": {"users": {"alice": {"tickets": ["T-alice"], "document": )" +
                     testsupport::JsonString(document) + "}}}}");
  }

  bool PumpGui(const std::function<bool()>& done) {
    return testsupport::gui::PumpUntil(
        [&] {
          alice_.Tick();
          return done();
        },
        15s);
  }

  // The SMS window opened last, in front, its text field focused.
  SmsFrame& Newest() {
    SmsFrame* newest = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* frame = dynamic_cast<SmsFrame*>(window); frame && !frame->IsBeingDeleted()) newest = frame;
    }
    EXPECT_NE(newest, nullptr);
    EXPECT_TRUE(testsupport::gui::ShowAndActivate(*newest));
    EXPECT_TRUE(PumpGui([&] { return newest->GetTextField().HasFocus(); })) << newest->GetTitle();
    return *newest;
  }

  std::vector<std::string> PostedTo() const {
    std::vector<std::string> numbers;
    for (const testsupport::RecordedRequest& request : server_.RequestsTo("/api/sms/send")) {
      const std::size_t to = request.body.find("to=\"");
      numbers.push_back(request.body.substr(to + 4, request.body.find('"', to + 4) - to - 4));
    }
    return numbers;
  }

  testlook::TestLook look_;
  std::unique_ptr<gui::SmsFrameManager> manager_;
};

// One text to a recipient of each answer: each row shows its answer, the
// bar names the failed ones, and Resend goes to those alone.
TEST_F(SmsWindowTest, EachAnswerOfTheServiceIsShownOnItsRecipient) {
  SignIn();
  std::vector<boost::shared_ptr<mdl::Contact>> contacts;
  for (const AnswerCase& c : Answers()) contacts.push_back(Person(c.name, c.number));
  manager_->OpenSmsGroupFrame(contacts);
  SmsFrame& frame = Newest();
  EXPECT_EQ(frame.GetTitle(), "SMS group");
  EXPECT_FALSE(frame.GetSendButton().IsEnabled());
  TypeText("meeting moved to 3");
  ASSERT_TRUE(PumpGui([&] { return frame.GetSendButton().IsEnabled(); }));
  ClickOn(frame.GetSendButton());
  ASSERT_TRUE(PumpGui([&] { return frame.GetInfoState() == SmsFrame::SomeFailed; }))
      << frame.GetInfoState() << " " << frame.GetInfoText();

  const std::vector<SmsContactListItem*> rows = frame.GetRows();
  ASSERT_EQ(rows.size(), Answers().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AnswerCase& c = Answers()[i];
    EXPECT_EQ(rows[i]->GetState(), c.state) << c.name;
    EXPECT_EQ(rows[i]->GetStatusToolTip(), c.toolTip) << c.name;
    // The bar names every failed recipient, in the order the answers came,
    // each with why.
    EXPECT_EQ(frame.GetInfoText().Contains(c.name), c.state != SmsContactListItem::Sent) << frame.GetInfoText();
    if (c.state != SmsContactListItem::Sent) {
      EXPECT_TRUE(frame.GetInfoText().Contains(wxString(c.name) + " (" + c.toolTip + ")")) << frame.GetInfoText();
    }
  }
  EXPECT_TRUE(frame.GetInfoText().StartsWith("SMS failed for ")) << frame.GetInfoText();
  EXPECT_EQ(frame.GetSendButton().GetLabel(), "Resend");
  // Wide enough for its new label, without a resize of the window.
  EXPECT_GE(frame.GetSendButton().GetSize().GetWidth(), frame.GetSendButton().GetBestSize().GetWidth());
  EXPECT_EQ(frame.GetTextField().GetValue(), "meeting moved to 3");
  testsupport::gui::SaveScreenshot(frame, "sms-window-answers");

  std::vector<std::string> numbers = PostedTo();
  ASSERT_EQ(numbers.size(), Answers().size());
  ClickOn(frame.GetSendButton());
  ASSERT_TRUE(PumpGui([&] { return PostedTo().size() == 2 * Answers().size() - 1; }));
  ASSERT_TRUE(PumpGui([&] { return frame.GetInfoState() == SmsFrame::SomeFailed; }));
  numbers = PostedTo();
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "+4917000000000"), 1) << "the sent one got it again";
  EXPECT_EQ(rows[0]->GetState(), SmsContactListItem::Sent);

  // Another text is a new SMS for everyone: the rows forget their answers.
  // The field the send disabled has the focus again.
  ASSERT_TRUE(PumpGui([&] { return frame.GetTextField().HasFocus(); }));
  PressKey(WXK_END);
  TypeText("!");
  ASSERT_TRUE(PumpGui([&] { return frame.GetInfoState() == SmsFrame::Ready; }));
  EXPECT_EQ(frame.GetSendButton().GetLabel(), "Send");
  EXPECT_EQ(frame.GetInfoText(), "Replies to this SMS will not be received here");
  for (SmsContactListItem* row : rows) EXPECT_EQ(row->GetState(), SmsContactListItem::Idle);
}

// A text from a template arrives ready to send; Return sends it, the number
// as the server dials it, and once everyone has it the text stays to be
// read, sent once. The contact keeps its one window; another account
// closes it.
TEST_F(SmsWindowTest, ATextSentToEveryoneStaysToBeReadAndTheWindowStaysTheContacts) {
  SignIn();
  const auto olga = Person(L"Olga Lind", L"+49 (170) 000-00000");
  manager_->OpenSmsFrame(olga, L"", L"I'll call you back in 5 minutes");
  SmsFrame& frame = Newest();
  EXPECT_EQ(frame.GetTitle(), "SMS Olga Lind");
  EXPECT_EQ(frame.GetTextField().GetValue(), "I'll call you back in 5 minutes");
  EXPECT_TRUE(frame.GetSendButton().IsEnabled());
  EXPECT_EQ(frame.GetRows().at(0)->GetNumberBox().GetValue(), "Olga Lind +49 (170) 000-00000");
  // The field shows more than one line: a text is read whole.
  EXPECT_GE(frame.GetTextField().GetSize().GetHeight(), 3 * frame.GetTextField().GetCharHeight());
  // Shift+Return breaks the line and sends nothing.
  frame.GetTextField().SetInsertionPointEnd();
  PressKey(WXK_RETURN, wxMOD_SHIFT);
  PumpIdle();
  EXPECT_EQ(frame.GetTextField().GetValue(), "I'll call you back in 5 minutes\n");
  EXPECT_TRUE(PostedTo().empty());
  PressKey(WXK_BACK);
  ASSERT_TRUE(PumpGui([&] { return frame.GetTextField().GetValue() == "I'll call you back in 5 minutes"; }));

  // Return sends, as Send does.
  PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpGui([&] { return frame.GetInfoState() == SmsFrame::AllSent; }));
  EXPECT_EQ(PostedTo(), std::vector<std::string>{"+4917000000000"});
  EXPECT_NE(server_.RequestsTo("/api/sms/send").at(0).body.find(">I'll call you back in 5 minutes</message>"),
            std::string::npos);
  EXPECT_EQ(frame.GetInfoText(), "SMS successfully sent");
  // What went stays, marked sent, and goes only once.
  EXPECT_EQ(frame.GetTextField().GetValue(), "I'll call you back in 5 minutes");
  EXPECT_TRUE(frame.GetTextField().IsEnabled());
  EXPECT_FALSE(frame.GetSendButton().IsEnabled());
  EXPECT_EQ(frame.GetRows().at(0)->GetState(), SmsContactListItem::Sent);
  testsupport::gui::SaveScreenshot(frame, "sms-window-sent");
  PressKey(WXK_RETURN);
  PumpIdle();
  EXPECT_EQ(PostedTo().size(), 1u);
  // The next text replaces it at the first key.
  TypeText("ok");
  ASSERT_TRUE(PumpGui([&] { return frame.GetTextField().GetValue() == "ok"; })) << frame.GetTextField().GetValue();
  EXPECT_TRUE(frame.GetSendButton().IsEnabled());
  EXPECT_EQ(frame.GetRows().at(0)->GetState(), SmsContactListItem::Idle);

  // The same person again (another object): the same window, its text kept.
  manager_->OpenSmsFrame(Person(L"Olga Lind", L"+49 (170) 000-00000"), L"", L"other text");
  PumpIdle();
  EXPECT_EQ(manager_->GetFrameCount(), 1u);
  EXPECT_EQ(frame.GetTextField().GetValue(), "ok");

  // A group window stays when another account closes the contact's.
  manager_->OpenSmsGroupFrame({olga});
  SmsFrame& group = Newest();
  EXPECT_EQ(group.GetTitle(), "SMS Olga Lind");
  alice_.settings_->SetString(L"/server/user-name", L"somebody else");
  ASSERT_TRUE(PumpGui([&] { return manager_->GetFrameCount() == 0; }));
  PumpIdle();
  EXPECT_EQ(&Newest(), &group);
}

// The remove button takes the recipient out; without one nothing can be
// written or sent.
TEST_F(SmsWindowTest, TakingOutTheLastRecipientLeavesNothingToSend) {
  SignIn();
  manager_->OpenSmsGroupFrame({Person(L"Olga", L"+4917000000000"),
                               boost::make_shared<mdl::Contact>(mdl::RemoteId(L"", L"nobody@example.org", L"", L"", false))});
  SmsFrame& frame = Newest();
  ASSERT_EQ(frame.GetRows().size(), 2u);
  // A recipient without a number says so.
  EXPECT_TRUE(frame.GetRows()[1]->GetNumberBox().GetValue().EndsWith(" has no number"))
      << frame.GetRows()[1]->GetNumberBox().GetValue();
  TypeText("hi");
  for (int left = 1; left >= 0; --left) {
    ClickOn(frame.GetRows().back()->GetRemoveButton());
    ASSERT_TRUE(PumpGui([&] { return frame.GetRows().size() == static_cast<std::size_t>(left); }));
  }
  EXPECT_EQ(frame.GetInfoState(), SmsFrame::Blocked);
  EXPECT_FALSE(frame.GetSendButton().IsEnabled());
  EXPECT_FALSE(frame.GetTextField().IsEnabled());
  EXPECT_EQ(frame.GetTitle(), "SMS group");
  testsupport::gui::SaveScreenshot(frame, "sms-window-no-recipient");
}

// Escape closes the window from its text, as its close box does, and a
// screen reader hears the text field, the row and its number box by what
// they are for.
TEST_F(SmsWindowTest, EscapeClosesItAndItsFieldsAreNamed) {
  SignIn();
  manager_->OpenSmsGroupFrame({Person(L"Olga", L"+4917000000000")});
  SmsFrame& frame = Newest();
  EXPECT_EQ(gui::GetAccessibleName(frame.GetTextField()), "Message");
  ASSERT_EQ(frame.GetRows().size(), 1u);
  EXPECT_EQ(gui::GetAccessibleName(*frame.GetRows()[0]), "Olga");
  EXPECT_EQ(gui::GetAccessibleName(frame.GetRows()[0]->GetNumberBox()), "Number of Olga");
  TypeText("hi");
  wxWeakRef<wxWindow> open(&frame);
  testsupport::gui::PressKey(WXK_ESCAPE);
  EXPECT_TRUE(PumpGui([&] { return !open || static_cast<SmsFrame*>(open.get())->IsBeingDeleted(); }))
      << "Escape leaves the SMS window open";
}

// The user's own SMS lines offer senders besides "Me" (the line's
// description, else its number); the SMS names the chosen line's number.
TEST_F(SmsWindowTest, TheChosenSenderLineSendsTheSms) {
  SignIn(true,
         "<outbound-line><line service=\"sms\" phonenumber=\"+4930111\" description=\"Office\"/>"
         "<line service=\"sms\" phonenumber=\"+4930222\" description=\"\"/>"
         "<line service=\"mobile\" phonenumber=\"+4917999\" description=\"Mobile\"/></outbound-line>");
  manager_->OpenSmsFrame(Person(L"Olga", L"+4917000000000"), L"", L"");
  SmsFrame& frame = Newest();
  wxChoice* from = frame.GetSenderChoice();
  ASSERT_NE(from, nullptr);
  ASSERT_EQ(from->GetCount(), 3u);
  EXPECT_EQ(from->GetString(0), "Me");
  EXPECT_EQ(from->GetString(1), "Office");
  EXPECT_EQ(from->GetString(2), "+4930222");
  EXPECT_EQ(from->GetSelection(), 0);
  testsupport::gui::SaveScreenshot(frame, "sms-window-sender-lines");
  for (int choice : {1, 2, 0}) {
    from->SetSelection(choice);
    TypeText("hi");
    ASSERT_TRUE(PumpGui([&] { return frame.GetSendButton().IsEnabled(); }));
    ClickOn(frame.GetSendButton());
    ASSERT_TRUE(PumpGui([&] { return frame.GetInfoState() == SmsFrame::AllSent; })) << choice;
    ASSERT_TRUE(PumpGui([&] { return frame.GetTextField().HasFocus(); }));
  }
  const std::vector<testsupport::RecordedRequest> posted = server_.RequestsTo("/api/sms/send");
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_NE(posted[0].body.find("from=\"+4930111\""), std::string::npos) << posted[0].body;
  EXPECT_NE(posted[1].body.find("from=\"+4930222\""), std::string::npos) << posted[1].body;
  EXPECT_EQ(posted[2].body.find("from="), std::string::npos) << posted[2].body;
}

// Without the server's SMS address the window says the service is not
// there and takes no text.
TEST_F(SmsWindowTest, WithoutTheServiceNothingCanBeSent) {
  SignIn(false);
  manager_->OpenSmsFrame(Person(L"Olga", L"+4917000000000"), L"", L"");
  SmsFrame* frame = nullptr;
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* sms = dynamic_cast<SmsFrame*>(window)) frame = sms;
  }
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  EXPECT_EQ(frame->GetInfoState(), SmsFrame::ServiceUnavailable);
  EXPECT_EQ(frame->GetInfoText(), "The SMS service is not available");
  EXPECT_FALSE(frame->GetTextField().IsEnabled());
  EXPECT_FALSE(frame->GetSendButton().IsEnabled());
  testsupport::gui::SaveScreenshot(*frame, "sms-window-no-service");
}

}  // namespace
