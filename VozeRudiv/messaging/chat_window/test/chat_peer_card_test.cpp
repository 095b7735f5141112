// The head of a chat window on the screen: the peer's presence drawn as the
// contact list draws it, the SMS button only while the SMS service is on
// and the peer's phone takes one, the dial button only where calls can be
// made, and the contact's details shown and hidden by the chevron, the
// record arriving while they are open included.
#include "messaging/chat_window/chat_peer_card.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "chat_doubles.h"
#include "engine/contact/contact_info.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/presentity.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "messaging/chat_window/presentity_chat_presence.h"
#include "resip/contents.h"
#include "resip/mime.h"
#include "test_look.h"
#include "ui/call_device/call_device_look.h"
#include "ui/controls/bitmap_button_ex.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// The name part is what the head must show, the address part what the dial button's tool tip
// names.
const char* const kPeer = "\"Anna Berg\" <sip:anna@example.org>";

// The activities the account knows. The presence cases rely on both: "office" is available and
// gives the green icon, "meeting" is not and gives the red one, each with the text written here as
// its status.
std::string Configuration() {
  return "<user-info><user-settings><user-id>alice</user-id><activities>"
         "<activity id=\"office\" available=\"1\">In the office</activity>"
         "<activity id=\"meeting\" available=\"0\">In a meeting</activity>"
         "</activities></user-settings></user-info>";
}

// The peer's presence document: the service's basic status, whether the
// phone takes SMS, and the person's activity and note (either may be empty).
std::unique_ptr<resip::Contents> Document(const char* basic, bool sms, const std::string& activity,
                                          const std::string& note) {
  std::string person;
  // An empty activity leaves the element out altogether, which is how a phone that is open without
  // an activity is described.
  if (!activity.empty()) person += "<rpid:activities><vx:activity>" + activity + "</vx:activity></rpid:activities>";
  if (!note.empty()) person += "<dm:note>" + note + "</dm:note>";
  const std::string document =
      "<?xml version=\"1.0\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
      "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" "
      "xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" xmlns:caps=\"urn:ietf:params:xml:ns:pidf:caps\" "
      "entity=\"sip:anna@example.org\"><tuple id=\"t\"><status><basic>" +
      std::string(basic) + "</basic></status><caps:servcaps>" +
      (sms ? "<caps:extensions><caps:supported><vx:sms/></caps:supported></caps:extensions>" : "") +
      "</caps:servcaps></tuple><dm:person id=\"p\">" + person + "</dm:person></presence>";
  // The media type tells resip how to treat the text, so it has to match the kind of document
  // built above.
  return resip::Contents::createContents(resip::Mime("application", "pidf+xml"), resip::Data(document));
}

// A contact whose record the test hands it, as the vCard's arrival does.
class RecordedContact : public mdl::Contact {
 public:
  RecordedContact() : mdl::Contact(mdl::RemoteId(resip::NameAddr(resip::Data(kPeer)), false)) {}
  // The record is stored before the change is announced, so a listener that asks for it at once
  // gets the new one.
  void Arrive(std::shared_ptr<mdl::ContactInfo> record) {
    SetContactInfo(std::move(record));
    EmitChanged();
  }
  // Ignores the level asked for and fetches nothing, so a record appears only when the test calls
  // Arrive.
  mdl::ContactInfo* GetContactInfo(ContactInfoLevel) override { return Record().get(); }
};

// One value for each of three fields, which the details test expects as exactly three lines.
std::shared_ptr<mdl::ContactInfo> AnnasRecord() {
  auto record = std::make_shared<mdl::ContactInfo>();
  record->company = L"Brisol Systems";
  record->mobileNumbers.push_back(mdl::ContactNumber{L"+46 70 123 45 67", L""});
  record->workFaxNumbers.push_back(mdl::ContactNumber{L"+46 8 555 01", L""});
  return record;
}

// Puts one head into a real frame on the screen, so that clicks and visibility are the genuine
// ones. A test adjusts smsStarted_ and services_ first, then calls Make, then looks at the card.
class ChatPeerCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    look_.SetAllFrom(VOZERUDIV_RESOURCES_SOURCE "/images");
    remote_ = boost::make_shared<mdl::RemoteSettings>(Configuration());
    services_.settings = &settings_;
    // These callbacks capture the fixture and read its members when called, so they see the values
    // a test has set since.
    services_.remoteSettings = [this] { return remote_; };
    services_.smsStarted = [this] { return smsStarted_; };
    services_.sendSms = [this](const boost::shared_ptr<mdl::Contact>& peer) { smsTo_.push_back(peer); };
    frame_ = new wxFrame(nullptr, wxID_ANY, "chat head", wxDefaultPosition, wxSize(420, 320));
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  void TearDown() override {
    // wxWidgets deletes a destroyed frame only at idle time. Pumping here lets that happen while
    // the members its callbacks use still exist.
    frame_->Destroy();
    PumpIdle();
  }

  // Fill services_.call before calling this, since it decides whether the head has a dial button.
  // The presence may be null, as the device and details tests pass it. The frame is shown and
  // activated because simulated clicks need it on the screen.
  gui::ChatPeerCard& Make(const std::shared_ptr<gui::IChatPresence>& presence) {
    card_ = new gui::ChatPeerCard(frame_, contact_, presence, services_, *wxBLACK, wxColour(138, 138, 138),
                                  wxColour(150, 150, 150));
    frame_->GetSizer()->Add(card_, 0, wxEXPAND);
    frame_->Layout();
    EXPECT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
    return *card_;
  }

  testlook::TestLook look_;
  chatdoubles::StoredSettings settings_;
  boost::shared_ptr<mdl::RemoteSettings> remote_;
  gui::ChatServices services_;
  // On by default, so a test that doesn't touch it sees the SMS button depend on the peer's
  // document alone.
  bool smsStarted_ = true;
  std::vector<boost::shared_ptr<mdl::Contact>> smsTo_;
  // Tests compare pointers with this one, so the head must hand on this very object and not a
  // contact with an equal address.
  boost::shared_ptr<RecordedContact> contact_ = boost::make_shared<RecordedContact>();
  // Owned by wxWidgets; destroying it takes the card, its child, along.
  wxFrame* frame_ = nullptr;
  gui::ChatPeerCard* card_ = nullptr;
};

// The fields up to canCall set the scene, the ones from icon on are what the head must then show.
struct PresenceRow {
  // Also the test's name and part of the screenshot's, so it has to be unique and made of letters
  // and digits.
  const char* name;
  // No presentity at all when empty.
  const char* basic;
  bool sms;
  std::string activity;
  std::string note;
  bool smsStarted;
  // Decides whether services_.call is filled or stays empty.
  bool canCall;
  std::wstring icon;
  std::wstring status;
  std::wstring noteShown;
  bool smsShown;
};

// Makes googletest print the case's name in messages instead of the raw bytes of the row.
std::ostream& operator<<(std::ostream& out, const PresenceRow& row) { return out << row.name; }

class ChatPeerCardPresence : public ChatPeerCardTest, public ::testing::WithParamInterface<PresenceRow> {};

TEST_P(ChatPeerCardPresence, ShowsThePeersPresenceAndTheButtonsItAllows) {
  const PresenceRow& row = GetParam();
  smsStarted_ = row.smsStarted;
  std::vector<boost::shared_ptr<mdl::Contact>> called;
  // Without a call service the function stays empty, and the head must then come without a dial
  // button.
  if (row.canCall) services_.call = [&called](const boost::shared_ptr<mdl::Contact>& peer) { called.push_back(peer); };
  boost::shared_ptr<mdl::Presentity> presentity;
  // Looks at the first character: "" leaves the presentity null, while "open" and "closed" both
  // create one.
  if (*row.basic) {
    presentity = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data("sip:anna@example.org")));
    presentity->Update(Document(row.basic, row.sms, row.activity, row.note).get());
  }
  gui::ChatPeerCard& card = Make(gui::MakePresentityChatPresence(presentity));

  EXPECT_EQ(card.GetNameText(), "Anna Berg");
  EXPECT_EQ(card.GetPresenceIconName(), row.icon);
  EXPECT_EQ(card.GetStatusText().ToStdWstring(), row.status);
  EXPECT_EQ(card.GetNoteText().ToStdWstring(), row.noteShown);
  EXPECT_EQ(card.GetSmsButton()->IsShown(), row.smsShown);
  // Stops the test on a mismatch, as the clicks further down would otherwise use a null button.
  ASSERT_EQ(card.GetDialButton() != nullptr, row.canCall);
  testsupport::gui::SaveScreenshot(*frame_, std::string("chat-head-") + row.name);
  if (row.smsShown) {
    ClickOn(*card.GetSmsButton());
    // The click is handled by the event loop, so wait for its effect; stopping here on a timeout
    // also keeps at(0) within range.
    ASSERT_TRUE(PumpUntil([&] { return !smsTo_.empty(); }));
    EXPECT_EQ(smsTo_.at(0), contact_);
  }
  if (row.canCall) {
    // A new head names whom its button calls.
    EXPECT_EQ(card.GetDialButton()->GetToolTipText(), "Call anna@example.org");
    ClickOn(*card.GetDialButton());
    ASSERT_TRUE(PumpUntil([&] { return !called.empty(); }));
    EXPECT_EQ(called.at(0), contact_);
  }
}

// The SMS button needs both the service and the phone: SmsServiceOff and PhoneTakesNoSms each lack
// one of them and hide it. SignedOut has both and shows it although the peer is offline.
// PhoneWithoutActivity shows the wording for a plain "open", and a note is displayed with "- " in
// front, so "back at 3" becomes "- back at 3".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatPeerCardPresence,
    ::testing::Values(
        PresenceRow{"NoPresence", "", false, "", "", true, true, L"empty_18x18.png", L"", L"", false},
        PresenceRow{"InTheOfficeWithNoteAndSms", "open", true, "office", "working from home", true, true,
                    L"status_green.png", L"In the office", L"- working from home", true},
        PresenceRow{"SmsServiceOff", "open", true, "meeting", "", false, false, L"status_red.png", L"In a meeting",
                    L"", false},
        PresenceRow{"PhoneTakesNoSms", "open", false, "meeting", "", true, true, L"status_red.png", L"In a meeting",
                    L"", false},
        PresenceRow{"PhoneWithoutActivity", "open", false, "", "", true, false, L"status_green.png", L"Available",
                    L"", false},
        PresenceRow{"SignedOut", "closed", true, "", "back at 3", true, true, L"empty_18x18.png", L"Offline",
                    L"- back at 3", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The head follows the peer's presence as the window tells it of changes.
TEST_F(ChatPeerCardTest, FollowsThePresenceWhenTheWindowTellsOfAChange) {
  const auto presentity = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data("sip:anna@example.org")));
  presentity->Update(Document("open", false, "office", "").get());
  gui::ChatPeerCard& card = Make(gui::MakePresentityChatPresence(presentity));
  EXPECT_EQ(card.GetStatusText(), "In the office");
  // The second document changes activity, note and SMS support together, so every part of the head
  // has something to catch up on.
  presentity->Update(Document("open", true, "meeting", "till 3").get());
  // The test takes the window's part here: the card reads the same presentity again through the
  // presence it was given.
  card.UpdatePresence();
  EXPECT_EQ(card.GetPresenceIconName(), L"status_red.png");
  EXPECT_EQ(card.GetStatusText(), "In a meeting");
  EXPECT_EQ(card.GetNoteText(), "- till 3");
  EXPECT_TRUE(card.GetSmsButton()->IsShown());
}

// The setting's value to write, then the tool tip and the picture that must follow from it.
struct DeviceRow {
  const char* name;
  const wchar_t* answerPlace;
  const char* tooltip;
  const wchar_t* picture;
};

std::ostream& operator<<(std::ostream& out, const DeviceRow& row) { return out << row.name; }

class ChatPeerCardDevice : public ChatPeerCardTest, public ::testing::WithParamInterface<DeviceRow> {};

// A new head's dial button names whom it calls; once the user picks another
// device to call with, it shows that device and names it.
TEST_P(ChatPeerCardDevice, TheDialButtonFollowsTheDeviceCallsAreMadeWith) {
  const DeviceRow& row = GetParam();
  // Does nothing when called; it is there so that the head gets a dial button at all.
  services_.call = [](const boost::shared_ptr<mdl::Contact>&) {};
  // Works the look out from settings_ on each call, so the write further down can change the
  // answer.
  services_.callDevice = [this] { return gui::LookOfCallDevice(&settings_, false, nullptr); };
  gui::ChatPeerCard& card = Make(nullptr);
  ASSERT_NE(card.GetDialButton(), nullptr);
  EXPECT_EQ(card.GetDialButton()->GetToolTipText(), "Call anna@example.org");
  // No turn of the event loop runs between this write and the checks, so the button has to follow
  // the setting without one.
  settings_.SetString(L"/advanced-call-options/answer-place-type", row.answerPlace);
  EXPECT_EQ(card.GetDialButton()->GetToolTipText(), row.tooltip);
  // IsSameAs compares the shared bitmap data, not the pixels: an equal picture loaded a second
  // time would not pass.
  EXPECT_TRUE(card.GetDialButton()->GetBitmapLabel().IsSameAs(look_.GetBitmap(row.picture)));
}

// Picking the program itself counts as a choice too: with "soft" the tool tip no longer names the
// peer but the device, as with the other two.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatPeerCardDevice,
    ::testing::Values(DeviceRow{"ThisProgram", L"soft", "Call Using Vozerudiv", L"phone_small_n.png"},
                      DeviceRow{"DeskPhone", L"desktop", "Call Using Desktop phone",
                                L"device_deskphone_shadow_n.png"},
                      DeviceRow{"Mobile", L"mobile", "Call Using Mobile Phone", L"device_mobile_shadow_n.png"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DetailsRow {
  const char* name;
  // The record is there before the first click (else it comes after it).
  bool recordFirst;
};

std::ostream& operator<<(std::ostream& out, const DetailsRow& row) { return out << row.name; }

class ChatPeerCardDetails : public ChatPeerCardTest, public ::testing::WithParamInterface<DetailsRow> {};

// Click, click, click: shown, hidden, the same lines shown again; a record
// that arrives while they are open shows at once.
TEST_P(ChatPeerCardDetails, TheChevronShowsAndHidesTheContactsDetails) {
  // In the other case the contact has no record yet, and the first click opens details with
  // nothing to show.
  if (GetParam().recordFirst) contact_->Arrive(AnnasRecord());
  gui::ChatPeerCard& card = Make(nullptr);
  EXPECT_FALSE(card.AreDetailsShown());
  // The chevron has no tool tip until it is first clicked; from then on it names what the next
  // click does.
  EXPECT_EQ(card.GetChevron()->GetToolTipText(), "");
  ClickOn(*card.GetChevron());
  // Waits for the tool tip rather than AreDetailsShown, because only the tool tip changes in both
  // cases: without a record the details count as not shown even after the click.
  ASSERT_TRUE(PumpUntil([&] { return card.GetChevron()->GetToolTipText() == "Hide contact details"; }));
  if (!GetParam().recordFirst) {
    EXPECT_FALSE(card.AreDetailsShown());
    EXPECT_TRUE(card.GetDetailLines().empty());
    // No further click follows, so the change signal alone must bring the lines up.
    contact_->Arrive(AnnasRecord());
    PumpIdle();
  }
  ASSERT_TRUE(card.AreDetailsShown());
  const std::vector<std::pair<std::wstring, std::wstring>> lines = card.GetDetailLines();
  // Order matters in this comparison: company, mobile, then fax, under the labels the pane gives
  // them.
  const std::vector<std::pair<std::wstring, std::wstring>> expected{
      {L"Company", L"Brisol Systems"}, {L"Mobile", L"+46 70 123 45 67"}, {L"business fax", L"+46 8 555 01"}};
  EXPECT_EQ(lines, expected);
  wxWindow* pane = frame_->FindWindow("ContactDetails");
  // Stops on null because the pane is used below, and kept so the last click can be checked
  // against it.
  ASSERT_NE(pane, nullptr);
  EXPECT_GE(pane->GetSize().y, 120);
  testsupport::gui::SaveScreenshot(*frame_, std::string("chat-head-details-") + GetParam().name);

  ClickOn(*card.GetChevron());
  ASSERT_TRUE(PumpUntil([&] { return !card.AreDetailsShown(); }));
  EXPECT_EQ(card.GetChevron()->GetToolTipText(), "Show contact details");
  // Hiding leaves the window in existence, which is why the pointer may still be used here.
  EXPECT_FALSE(pane->IsShownOnScreen());
  ClickOn(*card.GetChevron());
  ASSERT_TRUE(PumpUntil([&] { return card.AreDetailsShown(); }));
  // The same window comes back rather than a second one built beside it.
  EXPECT_EQ(frame_->FindWindow("ContactDetails"), pane);
  EXPECT_EQ(card.GetDetailLines(), expected);
}

// Both orders must end with the same three lines: record before the click, and record after it.
INSTANTIATE_TEST_SUITE_P(Cases, ChatPeerCardDetails,
                         ::testing::Values(DetailsRow{"RecordThere", true}, DetailsRow{"RecordLater", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
