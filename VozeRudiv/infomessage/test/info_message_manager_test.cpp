// Messages about a call from a signed-in account whose contact information
// comes from the fake server: the API probe, an SMS window with the
// template filled in, a mailto: address with the recipient's e-mail, and
// the wait for a record that is not there yet.
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/textctrl.h>

#include "brisolutils/text_conversions.h"
#include "chat_rig.h"
#include "support/doubles/local_call_channel_double.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/remote_id.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "infomessage/info_message_manager.h"
#include "infomessage/info_message_text.h"
#include "resip/name_addr.h"
#include "smsframe/sms_frame.h"
#include "smsframe/sms_frame_manager.h"
#include "test_look.h"

namespace {

using testsupport::gui::PumpIdle;

class InfoMessageManagerTest : public ::testing::Test, protected chattest::AliceRig {
 protected:
  InfoMessageManagerTest() { look_.SetAllFrom(VOZERUDIV_RESOURCES_SOURCE "/images"); }
  void TearDown() override {
    if (manager_) manager_->GetSmsFrameManager().CloseEverySmsFrame();
    PumpIdle();
    manager_.reset();
  }

  // alice signs in; the directory knows bob; `contacts`: more of the
  // contacts state (refusals).
  void Start(const std::string& contacts = std::string()) {
    ASSERT_TRUE(SignInAlice("<send-sms-url>" + server_.Url("/api/sms/send") + "</send-sms-url>")) << kamailio_.Log();
    server_.SetState(R"({"contacts": {"directory": {"size": 5, "domain": "127.0.0.1", "named": [["bob", "Bob Builder"]]})" +
                     contacts + "}}");
    gui::InfoMessageServices services;
    services.settings = alice_.settings_.get();
    services.openMail = [this](const std::wstring& uri) { mails_.push_back(uri); };
    services.sms.settings = alice_.settings_.get();
    services.sms.smsManager = [this] { return alice_.account->GetSmsManager(); };
    services.sms.remoteSettings = [this] { return alice_.account->GetRemoteSettings(); };
    manager_ = std::make_unique<gui::InfoMessageManager>(*alice_.account, std::move(services));
    call_ = boost::make_shared<doubles::LocalCallChannelDouble>();
    call_->id = L"call-1";
    call_->SetRemote(L"Carol Caller", L"+4930111");
    call_->startTime = boost::posix_time::ptime(boost::gregorian::date(2026, 12, 19),
                                                boost::posix_time::hours(9) + boost::posix_time::minutes(5));
  }

  boost::shared_ptr<mdl::IndividualContact> Bob() {
    const resip::NameAddr address(resip::Data("sip:bob@127.0.0.1"));
    return boost::make_shared<mdl::IndividualContact>(alice_.account.get(), address, mdl::RemoteId(address, false));
  }

  static std::wstring Today() { return wxDateTime::Now().Format("%x").ToStdWstring(); }

  testlook::TestLook look_;
  std::unique_ptr<gui::InfoMessageManager> manager_;
  boost::shared_ptr<doubles::LocalCallChannelDouble> call_;
  std::vector<std::wstring> mails_;
};

// The probe asks for the contact "1": the server's 404 (nobody of that id)
// still says the API is there; an error of the server says it is not.
TEST_F(InfoMessageManagerTest, TheProbeTakesNotFoundAsAvailableAndAServerErrorAsNot) {
  Start();
  EXPECT_TRUE(Pump([&] { return manager_->IsApiAvailable(); }));
  server_.Script("GET", "/api/contacts/info/127.0.0.1/1/vcard", testsupport::FakeAnswer{500});
  manager_->CheckApiAvailability();
  EXPECT_TRUE(Pump([&] { return !manager_->IsApiAvailable(); }));
  EXPECT_EQ(manager_->BuildVcardUrl(L""), L"");
  EXPECT_NE(manager_->BuildVcardUrl(L"1").find(L"/api/contacts/info/127.0.0.1/1/vcard?t="), std::wstring::npos);
}

// An SMS about carol's call to bob waits for bob's record from the server,
// then opens bob's SMS window with the template filled in; a second
// request while it is open raises that window and keeps its text.
TEST_F(InfoMessageManagerTest, AnSmsOpensTheRecipientsWindowWithTheTemplateFilledIn) {
  Start();
  alice_.settings_->SetString(gui::kSmsMessageTemplateKey, L"$CALLINGNAME ($CALLINGNUMBER) rang $RECIPIENTNAME at $CALLINGTIME $CALLINGDATE. $YOURNAME");
  const auto bob = Bob();
  manager_->CreateSms(bob, call_);
  gui::SmsFrame* window = nullptr;
  ASSERT_TRUE(Pump([&] { return (window = manager_->GetSmsFrameManager().FindSmsFrame(bob->GetRemoteId())) != nullptr; }))
      << manager_->GetPendingCount() << " waiting, " << manager_->GetSmsFrameManager().GetFrameCount() << " windows"
      << [&] {
           std::string paths;
           for (const auto& r : server_.Requests()) paths += r.path + " ";
           return paths;
         }();
  EXPECT_EQ(manager_->GetPendingCount(), 0u);
  // The name the recipient had when asked for (an SMS takes no name from
  // the record).
  const std::wstring text = window->GetTextField().GetValue().ToStdWstring();
  EXPECT_EQ(text, L"Carol Caller (+4930111) rang bob@127.0.0.1 at 09:05 " + Today() + L". alice Example");
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return window->IsShownOnScreen(); }));
  testsupport::gui::SaveScreenshot(*window, "info-message-sms");

  alice_.settings_->SetString(gui::kSmsMessageTemplateKey, L"another");
  manager_->CreateSms(Bob(), call_);
  EXPECT_TRUE(Pump([&] { return manager_->GetPendingCount() == 0; }));
  EXPECT_EQ(manager_->GetSmsFrameManager().GetFrameCount(), 1u);
  EXPECT_EQ(window->GetTextField().GetValue().ToStdWstring(), text);
}

// An e-mail goes to bob's address from his record, his name taken from it
// (the SIP address alone named him), subject and body encoded.
TEST_F(InfoMessageManagerTest, AnEmailGoesToTheRecipientsAddressWithTheNameFromTheRecord) {
  Start();
  alice_.settings_->SetString(gui::kEmailSubjectTemplateKey, L"$CALLINGNAME called");
  alice_.settings_->SetString(gui::kEmailMessageTemplateKey, L"Hello $RECIPIENTNAME,\n$CONTACTINFO");
  manager_->CreateEmail(Bob(), call_);
  ASSERT_TRUE(Pump([&] { return !mails_.empty(); }));
  EXPECT_EQ(mails_[0], L"bob@brisol.example?subject=Carol%20Caller%20called&body=Hello%20Bob%20Builder%2C%0A");
  EXPECT_EQ(manager_->GetPendingCount(), 0u);
}

// A record the server refuses never comes: the message waits and nothing
// opens; the message ends with the manager.
TEST_F(InfoMessageManagerTest, WithoutTheRecipientsRecordNothingOpens) {
  Start(R"(, "refuse": [500, 500, 500])");
  manager_->CreateEmail(Bob(), call_);
  manager_->CreateSms(Bob(), call_);
  EXPECT_EQ(manager_->GetPendingCount(), 2u);
  EXPECT_TRUE(Pump([&] { return server_.RequestsTo("/api/contacts/info/127.0.0.1/bob@127.0.0.1/vcard").size() == 2; }));
  PumpIdle();
  EXPECT_EQ(manager_->GetPendingCount(), 2u);
  EXPECT_TRUE(mails_.empty());
  EXPECT_EQ(manager_->GetSmsFrameManager().GetFrameCount(), 0u);
}

}  // namespace
