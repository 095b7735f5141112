// Messages about a call from a signed-in account whose contact information
// comes from the fake server: the API probe, an SMS window with the
// template filled in, a mailto: address with the recipient's e-mail, and
// the wait for a record that is not there yet.
#include "calls/info_messages/info_message_manager.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "brisolutils/text_conversions.h"
#include "calls/info_messages/info_message_text.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/monitored_call_row/monitored_call_list_item.h"
#include "chat_rig.h"
#include "engine/call/diversion_info.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/remote_id.h"
#include "engine/cti/cti_call_channel.h"
#include "engine/sms/isms_manager.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "messaging/sms_window/sms_frame.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "resip/header_field_value.h"
#include "resip/name_addr.h"
#include "sip_manager/bodies/cti_call_info_contents.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/queue_manager_double.h"
#include "support/manual_timer_source.h"
#include "test_look.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/lists/list_window.h"

namespace {

using testsupport::gui::PumpIdle;

class InfoMessageManagerTest : public ::testing::Test, protected chattest::AliceRig {
 protected:
  InfoMessageManagerTest() : AliceRig(Presences()) { look_.SetAllFrom(VOZERUDIV_RESOURCES_SOURCE "/images"); }

  // bob's phone takes SMS, as the server tells of such a colleague (the
  // program itself never publishes that); nobody else has published.
  static sipfixture::KamailioPeer::Options Presences() {
    sipfixture::KamailioPeer::Options options;
    options.presentities.emplace_back(
        "bob@127.0.0.1",
        "<?xml version=\"1.0\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
        "xmlns:caps=\"urn:ietf:params:xml:ns:pidf:caps\" xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" "
        "entity=\"sip:bob@127.0.0.1\"><tuple id=\"1\"><status><basic>open</basic></status><caps:servcaps>"
        "<caps:methods><caps:supported><caps:MESSAGE/></caps:supported></caps:methods><caps:extensions>"
        "<caps:supported><vx:sms/></caps:supported></caps:extensions></caps:servcaps></tuple></presence>");
    return options;
  }
  void TearDown() override {
    if (rowFrame_) {
      gui::SetCallRowServices(nullptr);
      rowFrame_->Destroy();
      PumpIdle();
    }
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

  // Call rows of an attendant (while `queues_` says so) whose messages go
  // through this manager, the templates naming caller and recipient; and a
  // frame whose list takes the rows. After Start.
  void ComposeFromCallRows() {
    ASSERT_TRUE(Pump([&] { return manager_->IsApiAvailable(); }));
    alice_.settings_->SetString(gui::kSmsMessageTemplateKey, L"$CALLINGNAME for $RECIPIENTNAME");
    alice_.settings_->SetString(gui::kEmailSubjectTemplateKey, L"$CALLINGNAME called");
    alice_.settings_->SetString(gui::kEmailMessageTemplateKey, L"Hello $RECIPIENTNAME");
    rowServices_.infoMessages = manager_.get();
    rowServices_.queues = &queues_;
    rowServices_.sms = alice_.account->GetSmsManager();
    // The service runs once the account's configuration is in use.
    ASSERT_TRUE(Pump([&] { return rowServices_.sms && rowServices_.sms->IsRunning(); }));
    rowServices_.account = alice_.account.get();
    gui::SetCallRowServices(&rowServices_);
    rowFrame_ = new wxFrame(nullptr, wxID_ANY, "Calls", wxDefaultPosition, wxSize(520, 260));
    rowList_ = new gui::PlainListWindow(rowFrame_, wxID_ANY);
    rowFrame_->SetSizer(new wxBoxSizer(wxVERTICAL));
    rowFrame_->GetSizer()->Add(rowList_, 1, wxEXPAND);
  }
  // The row, open, in the shown frame.
  void ShowRow(gui::LocalCallListItem* row) {
    rowList_->AddItem(row);
    rowList_->ExpandItem(row, true);
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*rowFrame_));
  }
  // The row's two buttons, clicked: bob's SMS window opens with the
  // template filled in, the mail program gets his record's address.
  void ExpectTheButtonsWriteToBob(gui::LocalCallListItem& row) {
    testsupport::gui::ClickOn(*row.GetInfoSmsButton());
    const mdl::RemoteId bob = row.GetInfoMessageContact()->GetRemoteId();
    gui::SmsFrame* window = nullptr;
    ASSERT_TRUE(Pump([&] { return (window = manager_->GetSmsFrameManager().FindSmsFrame(bob)) != nullptr; }));
    EXPECT_EQ(window->GetTextField().GetValue().ToStdWstring(), L"Carol Caller for Bob Builder");
    testsupport::gui::ClickOn(*row.GetInfoMailButton());
    ASSERT_TRUE(Pump([&] { return !mails_.empty(); }));
    EXPECT_EQ(mails_[0], L"bob@brisol.example?subject=Carol%20Caller%20called&body=Hello%20Bob%20Builder");
  }

  testlook::TestLook look_;
  std::unique_ptr<gui::InfoMessageManager> manager_;
  boost::shared_ptr<doubles::LocalCallChannelDouble> call_;
  std::vector<std::wstring> mails_;
  doubles::QueueManagerDouble queues_;
  gui::CallRowServices rowServices_;
  // The desk-phone calls' ticks; they outlive the rows.
  testsupport::ManualTimerSource timers_;
  wxFrame* rowFrame_ = nullptr;
  gui::PlainListWindow* rowList_ = nullptr;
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

// The call's first diverter names the recipient of an SMS when its privacy
// lets it (none or "off"); a withheld one, or a later record, does not.
TEST_F(InfoMessageManagerTest, TheFirstDiverterNamesTheRecipientUnlessWithheld) {
  Start();
  alice_.settings_->SetString(gui::kSmsMessageTemplateKey, L"to $RECIPIENTNAME");
  const auto record = [](const char* party, const wchar_t* privacy) {
    return mdl::DiversionInfo{resip::NameAddr(resip::Data(party)), L"no-answer", privacy, L""};
  };
  struct Case {
    const char* what;
    std::vector<mdl::DiversionInfo> diversions;
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {"not diverted", {}, L"to bob@127.0.0.1"},
      {"no privacy", {record("\"Bob Berg\" <sip:bob@example.org>", L"")}, L"to Bob Berg"},
      {"privacy off", {record("\"Bob Berg\" <sip:bob@example.org>", L"off")}, L"to Bob Berg"},
      {"withheld", {record("\"Bob Berg\" <sip:bob@example.org>", L"full")}, L"to bob@127.0.0.1"},
      {"only the first record counts",
       {record("<sip:carol@example.org>", L"full"), record("\"Dave\" <sip:dave@example.org>", L"")},
       L"to bob@127.0.0.1"},
      {"a diverter without a name", {record("<sip:carol@example.org>", L"")}, L"to "},
  };
  for (const Case& c : cases) {
    call_->diversions = c.diversions;
    const auto bob = Bob();
    manager_->CreateSms(bob, call_);
    gui::SmsFrame* window = nullptr;
    ASSERT_TRUE(Pump([&] { return (window = manager_->GetSmsFrameManager().FindSmsFrame(bob->GetRemoteId())) != nullptr; }))
        << c.what;
    EXPECT_EQ(window->GetTextField().GetValue().ToStdWstring(), c.text) << c.what;
    manager_->GetSmsFrameManager().CloseEverySmsFrame();
    EXPECT_TRUE(Pump([&] { return manager_->GetSmsFrameManager().GetFrameCount() == 0; })) << c.what;
  }
}

// An attendant's call diverted by a colleague: the call row says who
// diverted it and offers an SMS and an e-mail about the call to that
// colleague (whose presence takes SMS and whose record has an address),
// only while the user is logged in to an active attendant queue; a
// withheld diverter is not named. The buttons, clicked, open the
// colleague's SMS window with the template filled in, and the mail
// program with the record's address.
TEST_F(InfoMessageManagerTest, AnAttendantsDivertedCallRowSendsTheColleagueAMessage) {
  Start();
  ASSERT_NO_FATAL_FAILURE(ComposeFromCallRows());
  const auto divertedBy = [](const char* party, const wchar_t* privacy) {
    return mdl::DiversionInfo{resip::NameAddr(resip::Data(party)), L"no-answer", privacy, L""};
  };
  call_->diversions = {divertedBy("\"Bob Builder\" <sip:bob@127.0.0.1>", L"")};
  call_->Move(mdl::ILocalCallChannel::State::StateConnected, L"Connected");

  auto* row = new gui::LocalCallListItem(rowList_, rowList_, call_, false);
  ASSERT_NO_FATAL_FAILURE(ShowRow(row));

  struct Case {
    const char* what;
    bool active;
    const wchar_t* type;
    const wchar_t* privacy;
    bool line;
    std::wstring meta;
    // bob's presence takes SMS and his record has an address; anna has a
    // record only, erin neither.
    const char* diverter = "\"Bob Builder\" <sip:bob@127.0.0.1>";
    bool sms = true;
    bool email = true;
  };
  const Case cases[] = {
      {"not in a queue", false, L"attendant", L"", false, L"Diverted by: Bob Builder"},
      {"in a queue of another kind", true, L"acd", L"", false, L"Diverted by: Bob Builder"},
      {"withheld", true, L"attendant", L"full", false, L""},
      {"a colleague whose presence takes no SMS", true, L"attendant", L"off", true, L"",
       "\"Anna Berg\" <sip:anna.berg@127.0.0.1>", false, true},
      {"a colleague without presence or record", true, L"attendant", L"off", true, L"",
       "\"Erin\" <sip:erin@127.0.0.1>", false, false},
      {"an attendant", true, L"attendant", L"off", true, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call_->diversions = {divertedBy(c.diverter, c.privacy)};
    queues_.Set(c.active, c.type);
    PumpIdle();
    EXPECT_EQ(row->GetInfoMessageText()->IsShownOnScreen(), c.line);
    // The presence and the record come in their own time.
    EXPECT_TRUE(Pump([&] {
      return row->GetInfoMailButton()->IsShownOnScreen() == (c.line && c.email) &&
             row->GetInfoSmsButton()->IsShownOnScreen() == (c.line && c.sms);
    })) << "SMS " << row->GetInfoSmsButton()->IsShownOnScreen() << ", e-mail "
        << row->GetInfoMailButton()->IsShownOnScreen();
    EXPECT_EQ(row->GetMetaInfoText()->IsShownOnScreen(), !c.meta.empty());
    if (!c.meta.empty()) EXPECT_EQ(row->GetMetaInfoText()->GetLabel().ToStdWstring(), c.meta);
    EXPECT_EQ(row->GetInfoMessageContact() != nullptr, std::wstring(c.privacy) != L"full");
  }
  EXPECT_EQ(row->GetInfoMessageText()->GetLabel(), "Diverted by: Bob Builder");
  EXPECT_EQ(row->GetInfoSmsButton()->GetToolTipText(), "SMS Bob Builder about this call");
  EXPECT_EQ(row->GetInfoMailButton()->GetToolTipText(), "Email Bob Builder about this call");
  testsupport::gui::SaveScreenshot(*rowFrame_, "call-row-info-message");
  ExpectTheButtonsWriteToBob(*row);
}

// One call of the server's report (an application/call+json document), as
// the CTI call manager hands it to its channel.
std::shared_ptr<mdl::CTICallInfo> ReportedCall(const std::string& history) {
  const std::string document =
      R"({"version": 1, "calls": [{"callId": "c1", "status": "ACTIVE", "userId": "alice@127.0.0.1",)"
      R"( "stateToken": "t1", "inbound": true, "deviceIds": ["desk-1"],)"
      R"( "remoteParty": {"partyId": "carol@127.0.0.1", "displayName": "Carol Caller", "displayNumber": "+4930111"},)"
      R"( "historyInfo": {)" + history + "}}]}";
  const mdl::CTICallInfoContents body(resip::HeaderFieldValue(resip::Data(document)),
                                      mdl::CTICallInfoContents::getStaticType());
  body.GetVersion();
  return body.GetCalls().empty() ? nullptr : body.GetCalls().front();
}

// A desk-phone call of an attendant that the server's history says was
// meant for a colleague: its monitored row names who diverted it and, while
// the user is an attendant, offers the SMS and the e-mail about the call to
// the colleague the call was first meant for (the history's initial party,
// else a function number it went through): the SMS while their presence
// takes SMS, the e-mail once their record has an address. The buttons,
// clicked, open the colleague's SMS window and the mail program with the
// record's address.
TEST_F(InfoMessageManagerTest, AnAttendantsDeskPhoneCallRowSendsTheColleagueAMessage) {
  Start();
  ASSERT_NO_FATAL_FAILURE(ComposeFromCallRows());
  const std::string bob = R"({"partyId": "bob@127.0.0.1", "displayName": "Bob Builder"})";
  const std::string dora = R"({"partyId": "dora@127.0.0.1", "displayName": "Dora"})";
  const std::string anna = R"({"partyId": "anna.berg@127.0.0.1", "displayName": "Anna Berg"})";
  const std::string erin = R"({"partyId": "erin@127.0.0.1", "displayName": "Erin"})";
  const auto call = mdl::CTICallChannel::Create(
      ReportedCall(R"("previousRetargetReason": "NO_ANSWER", "previousParty": )" + dora + R"(, "initialParty": )" + bob),
      *alice_.account, timers_);
  ASSERT_TRUE(call);

  auto* row = new gui::MonitoredCallListItem(rowList_, rowList_, call, true);
  ASSERT_NO_FATAL_FAILURE(ShowRow(row));

  struct Case {
    const char* what;
    bool attendant;
    std::string history;
    std::wstring line;  // empty: none
    std::wstring recipient;
    std::wstring meta;
    bool sms = false;
    bool email = false;
  };
  const std::string function = R"({"partyId": "bob@127.0.0.1", "displayName": "Sales", "type": "FUNCTION_NUMBER_ID"})";
  const Case cases[] = {
      {"not an attendant", false, R"("previousRetargetReason": "NO_ANSWER", "previousParty": )" + dora,
       L"", L"", L"Diverted by: Dora"},
      {"not an attendant, the first target known", false,
       R"("previousRetargetReason": "USER_BUSY", "previousParty": )" + dora + R"(, "initialParty": )" + bob, L"", L"",
       L"Target User: Bob Builder"},
      {"transferred", true, R"("previousRetargetReason": "TRANSFERRED", "previousParty": )" + dora, L"", L"",
       L"Transferred by: Dora"},
      {"distributed through a function number", true,
       R"("previousRetargetReason": "DISTRIBUTED", "previousParty": )" + function, L"Distributed by: Sales",
       L"Sales", L"", true, true},
      {"nobody the call was meant for", true, R"("previousRetargetReason": "NO_ANSWER", "previousParty": )" + dora,
       L"Diverted by: Dora", L"", L""},
      {"a colleague whose presence takes no SMS: the e-mail only", true,
       R"("previousRetargetReason": "NO_ANSWER", "previousParty": )" + dora + R"(, "initialParty": )" + anna,
       L"Diverted by: Dora", L"Anna Berg", L"", false, true},
      {"a colleague without presence or record: neither", true,
       R"("previousRetargetReason": "NO_ANSWER", "previousParty": )" + dora + R"(, "initialParty": )" + erin,
       L"Diverted by: Dora", L"Erin", L"", false, false},
      {"an attendant, the first target known", true,
       R"("previousRetargetReason": "NO_ANSWER", "previousParty": )" + dora + R"(, "initialParty": )" + bob,
       L"Diverted by: Dora", L"Bob Builder", L"", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    queues_.Set(c.attendant, L"attendant");
    call->UpdateCTICallInfo(ReportedCall(c.history));
    PumpIdle();
    const bool line = !c.line.empty();
    EXPECT_EQ(row->GetInfoMessageText()->IsShownOnScreen(), line);
    if (line) EXPECT_EQ(row->GetInfoMessageText()->GetLabel().ToStdWstring(), c.line);
    // The presence and the record come in their own time.
    const auto buttons = [&] {
      return std::make_pair(row->GetInfoSmsButton()->IsShownOnScreen(), row->GetInfoMailButton()->IsShownOnScreen());
    };
    EXPECT_TRUE(Pump([&] { return buttons() == std::make_pair(c.sms, c.email); }))
        << "SMS " << buttons().first << ", e-mail " << buttons().second;
    EXPECT_EQ(row->GetMetaInfoText()->IsShownOnScreen(), !c.meta.empty());
    if (!c.meta.empty()) EXPECT_EQ(row->GetMetaInfoText()->GetLabel().ToStdWstring(), c.meta);
    const auto recipient = row->GetInfoMessageContact();
    EXPECT_EQ(recipient != nullptr, !c.recipient.empty());
    if (recipient && !c.recipient.empty()) EXPECT_EQ(recipient->GetDisplayName(), c.recipient);
    if (c.sms) EXPECT_EQ(recipient->GetRemoteId().GetAddress(), L"bob@127.0.0.1");
    if (c.email && !c.sms) {
      PumpIdle();
      testsupport::gui::SaveScreenshot(*rowFrame_, "desk-phone-call-row-info-message-email-only");
    }
  }
  EXPECT_EQ(row->GetInfoSmsButton()->GetToolTipText(), "SMS Bob Builder about this call");
  EXPECT_EQ(row->GetInfoMailButton()->GetToolTipText(), "Email Bob Builder about this call");
  testsupport::gui::SaveScreenshot(*rowFrame_, "desk-phone-call-row-info-message");
  ExpectTheButtonsWriteToBob(*row);
}

}  // namespace
