// The Contacts tab's list on a screen over a signed-in account's real
// contact list: kamailio as registrar and presence server, the fixtures'
// resource list server (the list, its search, presence and call state) and
// the fake server's vCards. What the rows show as colleagues publish, the
// heading's states, the typed entry, and the row's call, chat, transfer
// and card, clicked as a user clicks them.
#include "contacts/contact_list/contact_list_window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/region.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "calls/info_messages/info_message_manager.h"
#include "contacts/calendar_popup/calendar_popup_opener.h"
#include "contacts/contact_list/contact_card.h"
#include "contacts/contact_list/contact_list_item.h"
#include "contacts/contact_list/contact_list_operations.h"
#include "contacts/contact_list/contact_list_rules.h"
#include "contacts/contact_list/contact_status.h"
#include "contacts/contact_list/contacts_separator_item.h"
#include "contacts/contact_list/search_progress.h"
#include "contacts/personal_contact/personal_contact_frame_manager.h"
#include "engine/account/user_account_event.h"
#include "engine/activation/activation_data.h"
#include "engine/app_state_manager.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contact/test/fake_contact_store.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/date_time_text.h"
#include "engine/exchange/exchange_settings.h"
#include "engine/publication/ipublication_usage.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/settings_batch.h"
#include "engine/sms/isms_manager.h"
#include "engine/subscription/presentity.h"
#include "engine/subscription/test/presence_rig.h"
#include "engine/useraccount/test/account_rig.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "kamailio_peer.h"
#include "list_server_peer.h"
#include "messaging/chat_window/email_settings_dialog.h"
#include "messaging/sms_window/sms_contact_list_item.h"
#include "messaging/sms_window/sms_frame.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "presence/presence_setter/presence_setter.h"
#include "resip/contents.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/queue_manager_double.h"
#include "support/doubles/remote_settings_manager_double.h"
#include "support/doubles/server_service_doubles.h"
#include "support/doubles/view_double.h"
#include "test_look.h"
#include "ui/base/command_ids.h"
#include "ui/base/frame_services.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/after_frame.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/drag_data_objects.h"
#include "ui/controls/focus_look.h"
#include "ui/controls/link_button.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/static_bitmap_ex.h"
#include "ui/controls/static_text.h"
#include "ui/controls/text_edit_control.h"
#include "ui/controls/throbber_control.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/menu_keyboard/menu_keyboard_helper.h"
#include "window/frame/abstract_view.h"
#include "window/standard_view/standard_view2.h"

namespace contact_list_window_test {

using namespace std::chrono_literals;
using subscriptiontest::PresenceRig;
using testsupport::JsonString;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpUntil;
namespace rules = gui::contact_rules;

// The names the list sorts, the limit it reads, the heading's texts.
TEST(ContactListRules, OnlyPlainEmailAddressesGoIntoTheListsEmail) {
  const struct {
    const wchar_t* address;
    bool plain;
  } cases[] = {
      {L"bob@brisol.example", true},      {L"Ann.Lee+work@Example.COM", true}, {L"", false},
      {L"bob", false},                    {L"bob@x?bcc=eve@y", false},         {L"bob@x,eve@y", false},
      {L"bob@x;eve@y", false},            {L"bob @x", false},                  {L"bob@x&body=hi", false},
      {L"bob@x%0Abcc:eve", false},        {L"bob@x\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(rules::IsPlainEmailAddress(c.address), c.plain) << brisol::WideToUtf8(c.address);
}

TEST(ContactListRules, NamesSortAsReadAndTheLimitIsReadAsANumber) {
  struct NameCase {
    std::wstring a, b;
    bool less;
  };
  for (const NameCase& c : std::vector<NameCase>{{L"anna", L"Bob", true},
                                                 {L"Bob", L"anna", false},
                                                 {L"Anna", L"anna", true},
                                                 {L"anna", L"Anna", false},
                                                 {L"Ann", L"anna", true},
                                                 {L"\u00e9va", L"\u00c9va", false},
                                                 {L"same", L"same", false}}) {
    EXPECT_EQ(rules::NameLess(c.a, c.b), c.less) << brisol::WideToUtf8(c.a) << " < " << brisol::WideToUtf8(c.b);
  }
  struct LimitCase {
    std::wstring text;
    int limit;
  };
  for (const LimitCase& c : std::vector<LimitCase>{
           {L"40", 40}, {L"7", 7}, {L"12abc", 12}, {L"0", 0}, {L"-5", -5}, {L"", 40}, {L"many", 40},
           {L"99999999999999", 40}}) {
    EXPECT_EQ(rules::MaxFavourites(c.text), c.limit) << brisol::WideToUtf8(c.text);
  }
  EXPECT_EQ(rules::NoResultText(L""), L"No favourites");
  EXPECT_EQ(rules::NoResultText(L"abc"), L"Sorry, no match found for your search 'abc'");
}

// What a test's call manager was asked to call.
struct DiallingCallManager : doubles::CallManagerDouble {
  boost::shared_ptr<mdl::ILocalCallChannel> Create(const resip::NameAddr& target) override {
    targets.push_back(target.uri().getAor().c_str());
    return doubles::CallManagerDouble::Create(target);
  }
  std::vector<std::string> targets;
};

using CallChannel = doubles::LocalCallChannelDouble;

// bob's presence with the chat capability.
std::unique_ptr<mdl::PidfContents> ChattyDocument(const std::wstring& activity, const std::wstring& note,
                                                  const std::string& who = "bob") {
  auto document = std::make_unique<mdl::PidfContents>();
  document->SetEntity(PresenceRig::Aor(who));
  mdl::PidfTuple service(L"1");
  service.SetOpen(true);
  service.SetMessage(true);
  document->AddTuple(L"1", service);
  mdl::PidfPresence& person = document->ResetPresence();
  person.SetActivity(activity);
  person.SetNote(note);
  return document;
}

// The areas a window and the windows in it painted, in the window's own
// coordinates (a native child's drawing is its parent window's paint).
class PaintRecorder {
 public:
  explicit PaintRecorder(wxWindow& root) : root_(root) { Watch(root); }
  ~PaintRecorder() {
    for (wxWindow* window : watched_) window->Unbind(wxEVT_PAINT, &PaintRecorder::OnPaint, this);
  }
  int Count() const { return count_; }
  bool Painted(const wxWindow& part) const {
    const wxRect area(root_.ScreenToClient(part.GetScreenPosition()), part.GetSize());
    return !area.IsEmpty() && region_.Contains(area) != wxOutRegion;
  }

 private:
  void Watch(wxWindow& window) {
    window.Bind(wxEVT_PAINT, &PaintRecorder::OnPaint, this);
    watched_.push_back(&window);
    for (wxWindow* child : window.GetChildren()) Watch(*child);
  }
  void OnPaint(wxPaintEvent& event) {
    event.Skip();
    auto* window = static_cast<wxWindow*>(event.GetEventObject());
    const wxPoint origin = root_.ScreenToClient(window->ClientToScreen(wxPoint(0, 0)));
    for (wxRegionIterator it(window->GetUpdateRegion()); it; ++it) {
      wxRect area = it.GetRect();
      area.Offset(origin);
      region_.Union(area);
    }
    ++count_;
  }

  wxWindow& root_;
  std::vector<wxWindow*> watched_;
  wxRegion region_;
  int count_ = 0;
};

// The entry `downs` places down in the next menu `owner` opens, taken with
// Return as the user takes it (`first` runs while the menu is open, before
// the keys), and the menu's texts, its disabled title first. The menu is
// watched for while the pick is kept: a table's case whose click opened no
// menu leaves no watch behind to press its keys into the next case's too.
class MenuPick {
 public:
  MenuPick(wxWindow& owner, int downs, std::function<void()> first = {})
      : owner_(&owner), downs_(downs), first_(std::move(first)) {
    owner.Bind(wxEVT_MENU_OPEN, &MenuPick::OnOpen, this);
  }
  ~MenuPick() {
    if (owner_) owner_->Unbind(wxEVT_MENU_OPEN, &MenuPick::OnOpen, this);
  }
  MenuPick(const MenuPick&) = delete;
  MenuPick& operator=(const MenuPick&) = delete;
  bool Opened() const { return opened_; }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  void OnOpen(wxMenuEvent& event) {
    event.Skip();
    if (opened_) return;
    opened_ = true;
    if (const wxMenu* menu = event.GetMenu()) {
      for (const wxMenuItem* item : menu->GetMenuItems()) {
        texts_.push_back(item->IsSeparator() ? "-"
                                             : (item->IsEnabled() ? "" : "(off) ") +
                                                   item->GetItemLabelText().utf8_string());
      }
    }
    wxTheApp->CallAfter([downs = downs_, first = first_] {
      if (first) first();
      for (int i = 0; i < downs; ++i) testsupport::gui::PressKey(WXK_DOWN);
      testsupport::gui::PressKey(WXK_RETURN);
    });
  }

  wxWeakRef<wxWindow> owner_;
  int downs_;
  std::function<void()> first_;
  bool opened_ = false;
  std::vector<std::string> texts_;
};

// The main window as far as the list asks it: its layout's name.
using NamedView = doubles::ViewDouble;

class ContactListWindowTest : public ::testing::Test, public accounttest::AccountRig {
 protected:
  ContactListWindowTest() {
    look_.SetAllFrom(VOZERUDIV_IMAGES);
    mdl::SettingsBatch batch(*settings_, false);
    batch.SetString(L"/server/address", brisol::Utf8ToWide(server_.Url("")));
    batch.SetString(L"/server/user-name", L"alice");
    batch.SetString(L"/server/device-activation-info",
                    mdl::SerializeActivationData({L"alice", L"ACT", brisol::Utf8ToWide(server_.Url("")), L"127.0.0.1"}));
  }
  ~ContactListWindowTest() override {
    if (smsFrames_) smsFrames_->CloseEverySmsFrame();
    if (frame_) {
      frame_->Destroy();
      PumpUntil([&] { return wxTopLevelWindows.Find(frame_) == nullptr; });
    }
    if (view_) {
      view_->Destroy();
      PumpUntil([&] { return wxTopLevelWindows.Find(view_) == nullptr; });
    }
  }
  // The main window the list is shown in, by its layout's name (before
  // SignInAndShow).
  void InView(const std::wstring& name) {
    gui::FrameServices services;
    services.settings = settings_.get();
    services.timers = &timers_;
    view_ = new NamedView(services, name);
  }

  std::string ListServerConfiguration() const {
    return R"({"domain": "127.0.0.1", "lists": {"alice-contacts": {"owner": "alice", "entries": [["bob", "Bob Sandbox"],
        ["carol", "Carol"]]}}, "directory": {"size": 300, "named": [["bob", "Bob Sandbox"], ["carol", "Carol"]]},
        "vcardBase": ")" + server_.Url("") + R"(", "limit": 50, "unanswered": ["zzsilent"],
        "late": {"berg": 2}})";
  }
  // `features`: the user's features; `settings`: more of the configuration's
  // settings.
  void Serve(const std::string& listUri, const std::string& features = std::string(),
             const std::string& settings = std::string()) {
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password><display-name>Alice Example</display-name>" + features + "</user-settings>"
        "<sip-server-settings><proxy>sip:127.0.0.1:" + std::to_string(kamailio_.TcpPort()) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        "<configuration-settings><contact-list-uri>" + listUri + "</contact-list-uri>" + settings +
        "</configuration-settings></user-info>";
    server_.SetState(R"({"configuration": {"tickets": ["ACT"], "document": )" + JsonString(document) +
                     R"(}, "contacts": {"directory": {"size": 300, "domain": "127.0.0.1", "named": [["bob", "Bob Sandbox"],
                     ["carol", "Carol"]]}, "personal": {"127.0.0.1/alice": {"bob@127.0.0.1": {"firstname": "Bob",
                     "lastname": "Sandbox"}}}}})");
  }

  // Signed in, the list on a screen showing the server's two entries.
  void SignInAndShow() {
    account_ = MakeAccount(mdl::UserAccountParts(), nullptr, true);
    account_->SignIn();
    ASSERT_TRUE(PumpUntil([&] { return account_->IsSignedIn(); }, 20s)) << kamailio_.Log();
    gui::ContactListServices services;
    services.account = account_.get();
    services.contacts = account_->GetContactListManager();
    services.settings = settings_.get();
    services.callManager = &calls_;
    services.appState = &appState_;
    services.localCalls = &localCalls_;
    services.timers = &timers_;
    services.openChat = [this](mdl::Contact& contact) { chats_.push_back(brisol::WideToUtf8(contact.GetDisplayName())); };
    gui::SmsServices sms;
    sms.settings = settings_.get();
    sms.smsManager = [this] { return account_->GetSmsManager(); };
    sms.remoteSettings = [this] { return account_->GetRemoteSettings(); };
    sms.findContact = [this](const std::wstring& id) {
      return gui::ContactListWindow::FindDraggedContact(*account_->GetContactListManager(), id);
    };
    smsFrames_ = std::make_unique<gui::SmsFrameManager>(sms);
    services.smsFrames = [this]() -> gui::ISmsFrameManager* { return smsFrames_.get(); };
    services.openMail = [this](const std::wstring& addresses) { mails_.push_back(addresses); };
    services.chooseEmailClient = &gui::EnsureEmailClientChosen;
    services.emailSeparator = &gui::EmailAddressSeparator;
    // A configuration the test hands in stands for the server's.
    services.remoteSettings = [this] {
      return configurations_.current ? configurations_.current : account_->GetRemoteSettings();
    };
    services.remoteSettingsManager = &configurations_;
    services.ctiDevices = &devices_;
    services.now = [this] { return now_; };
    services.editContact = [this](const boost::shared_ptr<mdl::Contact>& contact) { editors_->OpenForContact(contact); };
    services.openContactPage = [this](const std::wstring& title, const std::wstring& uri) {
      pages_.push_back(brisol::WideToUtf8(title + L" " + uri));
    };
    services.activityMenus = activityMenus_;
    services.infoMessages = [this] { return infoMessages_.get(); };
    services.queues = &queues_;
    services.mainView = view_;
    if (view_) {
      services.clearDialText = [this] { view_->SetDialText(std::wstring()); };
      services.viewName = [this] { return view_->GetViewName(); };
      services.selectedCall = [this] { return view_->GetSelectedCall(); };
    }
    frame_ = new wxFrame(nullptr, wxID_ANY, "Contacts", wxPoint(30, 30), wxSize(460, 520));
    editors_ = std::make_unique<gui::PersonalContactFrameManager>(frame_, account_.get(), [this] {
      return gui::PersonalContactFrame::Services{account_->GetContactManager(), account_->GetPhoneLabelManager(),
                                                 L"en"};
    });
    list_ = new gui::ContactListWindow(frame_, services);
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame_->GetSizer()->Add(list_, 1, wxEXPAND);
    frame_->Layout();
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
    ASSERT_TRUE(PumpUntil([&] { return Names() == std::vector<std::string>{"Bob Sandbox", "Carol"}; }, 20s))
        << ::testing::PrintToString(Names()) << lists_.Events();
  }

  // The names the rows in view show, top to bottom.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (!list_) return names;
    for (gui::ListItem* window : list_->GetVisibleRowWindows()) {
      if (auto* row = dynamic_cast<gui::ContactListItem*>(window)) {
        names.push_back(row->GetNameText()->GetLabel().utf8_string());
      }
    }
    return names;
  }
  gui::ContactListItem* RowOf(const std::string& name) const {
    for (gui::ListItem* window : list_->GetVisibleRowWindows()) {
      auto* row = dynamic_cast<gui::ContactListItem*>(window);
      if (row && row->GetNameText()->GetLabel().utf8_string() == name) return row;
    }
    return nullptr;
  }
  std::string Activity(const std::string& name) const {
    gui::ContactListItem* row = RowOf(name);
    return row ? row->GetActivityText()->GetLabel().utf8_string() : "(no row)";
  }
  // Waits with the account's clock moving: a search behind another is sent
  // on the manager's timer.
  bool WaitMoving(const std::function<bool()>& done) {
    return PumpUntil(
        [&] {
          timers_.Advance(20);
          return done();
        },
        20s);
  }
  // bob's call, as kamailio tells of it (the dialog state it keeps).
  auto PublishBobInACall() {
    const auto call = resip::Contents::createContents(
        resip::Mime("application", "dialog-info+xml"),
        resip::Data("<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"1\" "
                    "state=\"full\" entity=\"sip:bob@127.0.0.1\"><dialog id=\"call-1\" direction=\"initiator\">"
                    "<state>confirmed</state></dialog></dialog-info>"));
    return colleagues_.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"),
                                                 *call, L"dialog", 600, std::nullopt);
  }
  // How many of the list server's events hold `line`.
  std::size_t EventCount(const std::string& line) const {
    const std::string events = lists_.Events();
    std::size_t count = 0;
    for (auto at = events.find(line); at != std::string::npos; at = events.find(line, at + 1)) ++count;
    return count;
  }
  gui::ContactsSeparatorItem* ServerHeading() const {
    return list_->FindHeadingWindow(gui::ContactListWindow::kServerHeadingKey);
  }
  void Screenshot(const std::string& name) {
    testsupport::gui::SaveScreenshot(*frame_, name);
  }

  testlook::TestLook look_;
  testsupport::FakeServer server_{dir_.Path()};
  sipfixture::KamailioPeer kamailio_{sipfixture::KamailioPeer::Options()};
  PresenceRig colleagues_{kamailio_};
  sipfixture::ListServerPeer lists_{ListServerConfiguration(), kamailio_.InternalPort()};
  DiallingCallManager calls_;
  doubles::LocalCallManagerDouble localCalls_;
  mdl::AppStateManager appState_;
  std::vector<std::string> chats_;
  std::vector<std::wstring> mails_;
  std::unique_ptr<gui::SmsFrameManager> smsFrames_;
  std::vector<std::string> pages_;
  std::function<gui::ActivityMenuServices(const std::wstring&)> activityMenus_;
  boost::posix_time::ptime now_ = boost::posix_time::second_clock::universal_time();
  std::unique_ptr<gui::PersonalContactFrameManager> editors_;
  boost::shared_ptr<mdl::UserAccount> account_;
  // An attendant's messages about the call in the calls tab.
  doubles::QueueManagerDouble queues_;
  std::unique_ptr<gui::InfoMessageManager> infoMessages_;
  std::vector<std::wstring> infoMails_;
  doubles::RemoteSettingsManagerDouble configurations_;
  doubles::CtiDeviceInfoDouble devices_;
  NamedView* view_ = nullptr;
  wxFrame* frame_ = nullptr;
  gui::ContactListWindow* list_ = nullptr;
};

// bob's row follows what he publishes: his activity and note, then his busy
// lamp while kamailio tells of his call; carol's row is not bound again.
TEST_F(ContactListWindowTest, RowsShowPresenceAndTheBusyLamp) {
  Serve(lists_.ListUri("alice-contacts"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"), *ChattyDocument(L"available", L""),
      L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "available"; }, 20s)) << Activity("Bob Sandbox");
  ASSERT_NE(ServerHeading(), nullptr);
  EXPECT_EQ(ServerHeading()->GetCaption(), "Favourites");
  EXPECT_EQ(ServerHeading()->GetMessage(), "");
  Screenshot("contacts-list-presence");

  const std::size_t windows = list_->GetWindowCount();
  gui::ContactListItem* carol = RowOf("Carol");
  ASSERT_NE(carol, nullptr);
  publication->Update(*ChattyDocument(L"away", L"back at 3"));
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "away"; }, 20s)) << Activity("Bob Sandbox");
  EXPECT_EQ(RowOf("Bob Sandbox")->GetNoteText()->GetLabel(), "back at 3");
  EXPECT_TRUE(RowOf("Bob Sandbox")->GetNoteText()->IsShown());
  // One change of one contact made no windows and left the others alone.
  EXPECT_EQ(list_->GetWindowCount(), windows);
  EXPECT_EQ(RowOf("Carol"), carol);

  // bob's call, as kamailio tells of it: the busy lamp.
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("subscribe dialog alice-contacts"); }, 20s)) << lists_.Events();
  const auto lamp = PublishBobInACall();
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetStatusIconName() == L"status_incall.png"; }, 20s))
      << lists_.Events();
  EXPECT_EQ(RowOf("Bob Sandbox")->GetBadge(), gui::kBadgeInCall);
  EXPECT_EQ(Activity("Bob Sandbox"), "In a call");
  EXPECT_NE(RowOf("Carol")->GetStatusIconName(), L"status_incall.png");
  Screenshot("contacts-list-busy-lamp");
}

// A presence document draws bob's row again only when it changes what the
// row shows: nothing for one that changes nothing shown, the row for a new
// activity (lamp, badge, text) or a new note; carol's row stays as it was.
// What a frame of the screen painted is known once the heading, asked to
// paint after the document was taken in, has painted.
TEST_F(ContactListWindowTest, APresenceDocumentRepaintsARowOnlyWhenItShowsSomethingNew) {
  Serve(lists_.ListUri("alice-contacts"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"), *ChattyDocument(L"available", L"at my desk"),
      L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "available"; }, 20s)) << Activity("Bob Sandbox");
  // No row is hovered meanwhile.
  testsupport::gui::MovePointerTo(wxPoint(0, 0));
  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  gui::ContactListItem* carol = RowOf("Carol");
  ASSERT_NE(bob, nullptr);
  ASSERT_NE(carol, nullptr);
  ASSERT_NE(ServerHeading(), nullptr);
  int taken = 0;
  const auto counted = bob->GetRow()->contact->GetPresentity()->ConnectOnChanged([&] { ++taken; });
  // The paints of the sign-in are over before the first case: the busy
  // lamps' first documents taken (on a busy machine the dialog list's first
  // state can come after bob's presence is shown, and it redraws both
  // rows' lamps), then a frame that repaints the heading, and neither row
  // (a row laid out anew can still be drawing).
  ASSERT_TRUE(PumpUntil(
      [&] { return bob->GetRow()->contact->GetDialogs().lock() && carol->GetRow()->contact->GetDialogs().lock(); },
      20s))
      << lists_.Events();
  const auto frameWithRows = [&](int& rows) {
    PaintRecorder heading(*ServerHeading());
    PaintRecorder bobs(*bob);
    PaintRecorder carols(*carol);
    ServerHeading()->Refresh();
    if (!PumpUntil([&] { return heading.Count() > 0; }, 20s)) return false;
    rows = bobs.Count() + carols.Count();
    return true;
  };
  ASSERT_TRUE(PumpUntil(
      [&] {
        int rows = 0;
        return frameWithRows(rows) && rows == 0;
      },
      20s))
      << lists_.Events();
  const auto places = [&] {
    const auto place = [](const wxWindow& w) {
      const wxRect r = w.GetRect();
      return wxString::Format("%d,%d %dx%d", r.x, r.y, r.width, r.height).ToStdString();
    };
    return place(*bob) + " and " + place(*carol);
  };

  const struct {
    const char* what;
    const wchar_t* activity;
    const wchar_t* note;
    const char* shownActivity;
    const wchar_t* lamp;
    bool repainted;
  } cases[] = {
      {"the same presence again", L"available", L"at my desk", "available", L"status_green.png", false},
      {"busy", L"busy", L"at my desk", "busy", L"status_red.png", true},
      {"the same again once more", L"busy", L"at my desk", "busy", L"status_red.png", false},
      {"a new note", L"busy", L"in the lab", "busy", L"status_red.png", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PaintRecorder row(*bob);
    PaintRecorder other(*carol);
    const int before = taken;
    const std::string placed = places();
    publication->Update(*ChattyDocument(c.activity, c.note));
    ASSERT_TRUE(PumpUntil([&] { return taken > before; }, 20s)) << lists_.Events();
    PaintRecorder heading(*ServerHeading());
    ServerHeading()->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return heading.Count() > 0; }, 20s));
    EXPECT_EQ(Activity("Bob Sandbox"), c.shownActivity);
    EXPECT_EQ(bob->GetNoteText()->GetLabel(), wxString(c.note));
    EXPECT_EQ(bob->GetStatusIconName(), c.lamp);
    EXPECT_EQ(row.Count() > 0, c.repainted) << row.Count() << " paints; rows at " << placed << ", then " << places();
    if (c.repainted) EXPECT_TRUE(row.Painted(*bob->GetStatusImage()));
    EXPECT_EQ(other.Count(), 0) << "rows at " << placed << ", then " << places() << "\n" << lists_.Events();
  }
  Screenshot("contacts-list-repainted-note");
}

// A row kept ready just beyond the view is drawn when it comes into view,
// not when its presence changes out of sight.
TEST_F(ContactListWindowTest, ARowOutOfViewShowsItsNewPresenceWhenScrolledIntoView) {
  Serve(lists_.ListUri("alice-contacts"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("carol")), colleagues_.Profile("carol"),
      *ChattyDocument(L"available", L"", "carol"), L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence carol notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Carol") == "available"; }, 20s)) << Activity("Carol");
  gui::ContactListItem* carol = RowOf("Carol");
  ASSERT_NE(carol, nullptr);
  const auto key = *list_->KeyOf(*carol->GetRow()->contact);
  // Only the heading and bob's row in view: carol's is bound below it.
  frame_->SetClientSize(460, list_->GetRowWindow(key)->GetPosition().y - 1);
  ASSERT_TRUE(PumpUntil([&] { return !list_->IsRowInView(key); }, 20s));
  ASSERT_EQ(list_->GetRowWindow(key), carol);
  int taken = 0;
  const auto counted = carol->GetRow()->contact->GetPresentity()->ConnectOnChanged([&] { ++taken; });

  publication->Update(*ChattyDocument(L"away", L"back at 3", "carol"));
  ASSERT_TRUE(PumpUntil([&] { return taken > 0; }, 20s)) << lists_.Events();
  EXPECT_EQ(carol->GetActivityText()->GetLabel(), "available");

  list_->ScrollToRow(key);
  ASSERT_TRUE(PumpUntil([&] { return list_->IsRowInView(key); }, 20s));
  EXPECT_EQ(Activity("Carol"), "away");
  EXPECT_EQ(RowOf("Carol")->GetNoteText()->GetLabel(), "back at 3");
  Screenshot("contacts-list-scrolled-to-changed-row");
}

// A click selects a row and shows its buttons: a call, a chat and, while a
// call waits for a target, the transfer go to bob; a second click opens his
// card, whose number calls.
TEST_F(ContactListWindowTest, ARowCallsChatsTransfersAndOpensItsCard) {
  Serve(lists_.ListUri("alice-contacts"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"), *ChattyDocument(L"available", L""),
      L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "available"; }, 20s));

  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  EXPECT_FALSE(bob->AreButtonsShown());
  ClickOn(*bob->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->IsSelected() && RowOf("Bob Sandbox")->AreButtonsShown(); }));
  bob = RowOf("Bob Sandbox");
  EXPECT_TRUE(bob->GetChatButton()->IsShown());
  EXPECT_FALSE(bob->GetTransferButton()->IsShown());
  Screenshot("contacts-row-selected");

  ClickOn(*bob->GetDialButton());
  ASSERT_TRUE(PumpUntil([&] { return !calls_.targets.empty(); }));
  EXPECT_EQ(calls_.targets, std::vector<std::string>{"bob@127.0.0.1"});
  ClickOn(*bob->GetChatButton());
  ASSERT_TRUE(PumpUntil([&] { return !chats_.empty(); }));
  EXPECT_EQ(chats_, std::vector<std::string>{"Bob Sandbox"});
  // Enter on the focused row calls too.
  calls_.targets.clear();
  const auto carolKey = *list_->KeyOf(*list_->GetShownContacts().at(1));
  list_->FocusRow(carolKey);
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Carol") && RowOf("Carol")->HasFocus(); }));
  testsupport::gui::PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !calls_.targets.empty(); }));
  EXPECT_EQ(calls_.targets, std::vector<std::string>{"carol@127.0.0.1"});

  // A call waits for its transfer target: every row offers itself.
  auto waiting = boost::make_shared<CallChannel>();
  ASSERT_TRUE(appState_.SetTransferStarted(waiting.get()));
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Carol") && RowOf("Carol")->GetTransferButton()->IsShown(); }));
  Screenshot("contacts-transfer-waiting");
  // With her record in, her numbers are offered: the first entry is carol.
  gui::ContactListItem* carol = RowOf("Carol");
  ASSERT_TRUE(testsupport::gui::WaitPlaced(*carol->GetTransferButton()));
  bool opened = false;
  carol->Bind(wxEVT_MENU_OPEN, [&opened](wxMenuEvent& event) {
    event.Skip();
    if (opened) return;
    opened = true;
    wxTheApp->CallAfter([] {
      testsupport::gui::PressKey(WXK_DOWN);
      testsupport::gui::PressKey(WXK_RETURN);
    });
  });
  ClickOn(*carol->GetTransferButton());
  ASSERT_TRUE(PumpUntil([&] { return !waiting->actions.empty(); }));
  EXPECT_EQ(waiting->actions.front().rfind(L"TransferTo:carol@127.0.0.1", 0), 0u)
      << brisol::WideToUtf8(waiting->actions.front());
  appState_.SetTransferFinished();
  ASSERT_TRUE(PumpUntil([&] { return !RowOf("Carol")->GetTransferButton()->IsShown(); }));

  // The click opened bob's card too: the directory's record.
  ASSERT_TRUE(RowOf("Bob Sandbox")->IsExpanded());
  ASSERT_NE(RowOf("Bob Sandbox")->GetCard(), nullptr);
  ASSERT_TRUE(PumpUntil(
      [&] {
        timers_.Advance(gui::ContactListWindow::kRefreshDelayMs);
        gui::ContactCard* card = RowOf("Bob Sandbox")->GetCard();
        for (const auto& line : card->GetLines()) {
          if (line.value == L"Brisol Systems") return true;
        }
        return false;
      },
      20s));
  gui::ContactCard* card = RowOf("Bob Sandbox")->GetCard();
  Screenshot("contacts-card");
  ASSERT_FALSE(card->GetNumberLinks().empty());
  // Each line's "More actions" is heard with the line it acts on: alike,
  // a reader could not tell them apart.
  ASSERT_EQ(card->GetMenuButtons().size(), card->GetLines().size());
  for (std::size_t i = 0; i < card->GetLines().size(); ++i) {
    const auto& line = card->GetLines()[i];
    EXPECT_EQ(gui::GetAccessibleName(*card->GetMenuButtons()[i]),
              wxString("More actions: ") + wxString(line.label) + " " + wxString(line.value));
  }
  // The note coming and going with bob's presence leaves the open card
  // where it is: a click aimed at a number lands on it.
  const wxPoint numberAt = card->GetNumberLinks().front()->GetScreenPosition();
  for (const wchar_t* note : {L"back at 3", L"", L"lunch at 12", L""}) {
    SCOPED_TRACE(brisol::WideToUtf8(note));
    publication->Update(*ChattyDocument(L"available", note));
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetNoteText()->GetLabel() == note; }, 20s));
    testsupport::gui::PumpIdle();
    card = RowOf("Bob Sandbox")->GetCard();
    ASSERT_FALSE(card->GetNumberLinks().empty());
    EXPECT_EQ(card->GetNumberLinks().front()->GetScreenPosition(), numberAt);
    if (*note) Screenshot("contacts-card-with-note");
  }
  calls_.targets.clear();
  ClickOn(*card->GetNumberLinks().front());
  ASSERT_TRUE(PumpUntil([&] { return !calls_.targets.empty(); }));
  // The card's first number, as written for people, dialled as digits.
  EXPECT_EQ(calls_.targets.front(), "+46101000000@127.0.0.1");

  // A second click closes the card.
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return !RowOf("Bob Sandbox")->IsExpanded(); }));
  EXPECT_FALSE(RowOf("Bob Sandbox")->GetCard()->IsShown());
}

// Tells that a left button's release reached any window of the program.
class ReleaseWatch : public wxEventFilter {
 public:
  ReleaseWatch() { wxEvtHandler::AddFilter(this); }
  ~ReleaseWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_LEFT_UP) seen = true;
    return Event_Skip;
  }
  bool seen = false;
};

// A click is the row's the user pressed, whatever the list does before the
// button comes up: the row bound again, the server listing the same people
// again (as its answer to the dial field's first search after sign-in), or
// the row gone and its window, pooled, bound to the row that took its
// place. Before, the press was the window's: a window that showed another
// row by the release gave the click to that row, or lost it.
TEST_F(ContactListWindowTest, AClickIsTheRowsPressedWhateverTheListDoesBeforeTheRelease) {
  Serve(lists_.ListUri("alice-contacts"));
  SignInAndShow();
  mdl::IContactListManager* contacts = account_->GetContactListManager();
  const auto keyOf = [&](const std::string& name) {
    return *list_->KeyOf(*RowOf(name)->GetRow()->contact);
  };
  const auto selected = [&]() -> std::string {
    const auto contact = list_->GetSelectedContact();
    return contact ? brisol::WideToUtf8(contact->GetDisplayName()) : std::string("(none)");
  };
  const auto listing = [&](const wchar_t* text, std::vector<std::string> names) {
    return [&, text, names] {
      contacts->Search(text);
      return WaitMoving([&] { return Names() == names; });
    };
  };
  const struct {
    const char* what;
    std::function<bool()> first;
    std::string pressed;
    std::function<bool()> meanwhile;
    std::string selected;
  } cases[] = {
      {"the row bound again", nullptr, "Carol",
       [&] {
         list_->RefreshRow(keyOf("Carol"));
         return true;
       },
       "Carol"},
      {"the same people listed again", nullptr, "Bob Sandbox",
       [&] {
         const auto notifies = [&] { return EventCount("notify presence alice-contacts"); };
         const std::size_t before = notifies();
         contacts->Search(L"");
         return WaitMoving([&] { return notifies() > before; }) &&
                WaitMoving([&] { return Names() == std::vector<std::string>{"Bob Sandbox", "Carol"}; });
       },
       "Bob Sandbox"},
      // Carol comes back as a new row, in the window bob's row had.
      {"the row gone, its window another's", listing(L"bob", {"Bob Sandbox"}), "Bob Sandbox",
       listing(L"carol", {"Carol"}), "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.first) ASSERT_TRUE(c.first()) << ::testing::PrintToString(Names());
    wxWindow& name = *RowOf(c.pressed)->GetNameText();
    auto pressed = std::make_shared<bool>(false);
    name.Bind(wxEVT_LEFT_DOWN, [pressed](wxMouseEvent& event) {
      *pressed = true;
      event.Skip();
    });
    testsupport::gui::MovePointerTo(name.GetScreenRect().GetPosition() + name.GetSize() / 2);
    testsupport::gui::PumpIdle();
    wxUIActionSimulator().MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return *pressed; }));
    ASSERT_TRUE(c.meanwhile()) << ::testing::PrintToString(Names()) << lists_.Events();
    testsupport::gui::PumpIdle();
    ReleaseWatch release;
    wxUIActionSimulator().MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return release.seen; }));
    testsupport::gui::PumpIdle();
    EXPECT_EQ(selected(), c.selected);
  }
}

// The window a click at `spot` (on the screen) goes to as the toolkit has
// its windows at this moment: the deepest shown one there, the topmost of
// overlapping siblings (GDK keeps a window's children topmost first).
GdkWindow* GdkWindowAt(GdkWindow* window, wxPoint spot) {
  for (GList* it = gdk_window_peek_children(window); it != nullptr; it = it->next) {
    auto* child = static_cast<GdkWindow*>(it->data);
    if (!gdk_window_is_visible(child)) continue;
    int x = 0, y = 0;
    gdk_window_get_origin(child, &x, &y);
    if (wxRect(x, y, gdk_window_get_width(child), gdk_window_get_height(child)).Contains(spot)) {
      return GdkWindowAt(child, spot);
    }
  }
  return window;
}

bool GdkWithin(GdkWindow* window, GdkWindow* ancestor) {
  for (; window != nullptr; window = gdk_window_get_parent(window)) {
    if (window == ancestor) return true;
  }
  return false;
}

// Runs the toolkit's next frames: what was laid out is on the screen.
void PumpFrames(wxWindow& window) {
  for (int i = 0; i < 2; ++i) {
    bool drawn = false;
    gui::AfterFrame frame(window, [&] { drawn = true; });
    frame.Request();
    ASSERT_TRUE(PumpUntil([&] { return drawn; }));
  }
}

// A row's spot in the log ("Contact row \"<name>\" at x,y", which a test
// driving the program from outside clicks) is where a click reaches the
// row, from the moment it is logged: it is logged once the toolkit has
// the row's window there, and again whenever the list moves the row (a
// card opened above it, a search's rows). Before, the spot was logged as
// the row was bound, while the toolkit still had the windows where they
// were until its next frame (which a busy program puts off): a click
// there went to the heading above, still as tall as its "No favourites"
// had made it, and a row moved by another's card kept its old spot.
TEST_F(ContactListWindowTest, ARowsLoggedSpotIsWhereAClickReachesIt) {
  Serve(lists_.ListUri("alice-contacts"));
  std::vector<std::string> misses;
  const std::regex spotLine("Contact row \"([^\"]+)\" at (-?[0-9]+),(-?[0-9]+)");
  // Where a click at `spot` lands now, unless that is `name`'s row.
  const auto missOf = [&](const std::string& name, wxPoint spot) -> std::optional<std::string> {
    gui::ContactListItem* row = list_ ? RowOf(name) : nullptr;
    if (row == nullptr) return std::nullopt;
    GdkWindow* top = gtk_widget_get_window(frame_->GetHandle());
    GdkWindow* under = top != nullptr ? GdkWindowAt(top, spot) : nullptr;
    if (GdkWithin(under, row->GTKGetDrawingWindow())) return std::nullopt;
    std::string what = "(nothing)";
    for (wxWindow* window : list_->GetChildren()) {
      if (window->IsShown() && GdkWithin(under, window->GTKGetDrawingWindow())) {
        const auto* other = dynamic_cast<gui::ContactListItem*>(window);
        what = other != nullptr ? other->GetNameText()->GetLabel().utf8_string() : window->GetName().utf8_string();
      }
    }
    return name + " at " + std::to_string(spot.x) + "," + std::to_string(spot.y) + ": a click there reaches " + what;
  };
  std::map<std::string, wxPoint> newest;
  testsupport::LogCapture capture([&](const std::string& line) {
    std::smatch m;
    if (!std::regex_search(line, m, spotLine)) return;
    const wxPoint spot(std::stoi(m[2]), std::stoi(m[3]));
    newest[m[1]] = spot;
    if (auto miss = missOf(m[1], spot)) misses.push_back("when logged: " + *miss);
  });
  SignInAndShow();
  // Where the rows are once everything is on the screen: each newest spot
  // is its row's.
  const auto settledSpots = [&](const std::string& after) {
    PumpFrames(*frame_);
    testsupport::gui::PumpIdle();
    PumpFrames(*frame_);
    for (const std::string& name : Names()) {
      const auto it = newest.find(name);
      if (it == newest.end()) {
        misses.push_back(after + ": " + name + " has no spot");
      } else if (auto miss = missOf(name, it->second)) {
        misses.push_back(after + ": " + *miss);
      }
    }
  };
  settledSpots("shown");
  const auto keyOf = [&](const std::string& name) { return *list_->KeyOf(*RowOf(name)->GetRow()->contact); };
  // Bob's card opens above Carol's row, and closes again.
  list_->SelectRow(keyOf("Bob Sandbox"));
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->IsExpanded(); }));
  settledSpots("bob's card open");
  list_->ExpandRow(keyOf("Bob Sandbox"), false);
  settledSpots("bob's card closed");
  // A search leaves Carol alone at the top, and its end brings Bob back.
  account_->GetContactListManager()->Search(L"carol");
  ASSERT_TRUE(WaitMoving([&] { return Names() == std::vector<std::string>{"Carol"}; })) << ::testing::PrintToString(Names());
  settledSpots("carol searched");
  account_->GetContactListManager()->Search(L"");
  ASSERT_TRUE(WaitMoving([&] { return Names() == std::vector<std::string>{"Bob Sandbox", "Carol"}; }))
      << ::testing::PrintToString(Names());
  settledSpots("the search cleared");
  // A search nothing matches: the heading's notice makes it tall, and the
  // rows come back under it as it shrinks (the list at sign-in, its "No
  // favourites" before the server's list).
  account_->GetContactListManager()->Search(L"zzznobody");
  ASSERT_TRUE(WaitMoving([&] { return Names().empty() && !ServerHeading()->GetMessage().empty(); }))
      << ::testing::PrintToString(Names());
  settledSpots("nobody found");
  account_->GetContactListManager()->Search(L"");
  ASSERT_TRUE(WaitMoving([&] { return Names() == std::vector<std::string>{"Bob Sandbox", "Carol"}; }))
      << ::testing::PrintToString(Names());
  settledSpots("listed again");
  EXPECT_TRUE(misses.empty()) << ::testing::PrintToString(misses);
}

// Typing searches: the server's matches under "Contacts", a number as the
// direct entry on top, and a text nothing matches says so.
// By keyboard alone: Space selects the row the keyboard is on and shows its
// buttons and card, Right walks them, each showing the focus colour's frame, Space
// presses the one the keyboard is on (Call dials) and Escape goes back to
// the row. Before, Right went no further than the row's first button.
TEST_F(ContactListWindowTest, TheKeyboardWalksARowsButtonsAndPressesThem) {
  Serve(lists_.ListUri("alice-contacts"));
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox") != nullptr; }, 20s));
  list_->FocusRow(*list_->KeyOf(*list_->GetShownContacts().at(0)));
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->HasFocus(); }));
  testsupport::gui::PressKey(WXK_SPACE);
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->AreButtonsShown(); }));
  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  bob->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return bob->HasFocus(); }));
  std::vector<wxWindow*> walked;
  for (int i = 0; i < 30; ++i) {
    wxWindow* before = wxWindow::FindFocus();
    testsupport::gui::PressKey(WXK_RIGHT);
    if (!PumpUntil([&] { return wxWindow::FindFocus() != before; }, 1s)) break;
    wxWindow* at = wxWindow::FindFocus();
    walked.push_back(at);
    if (dynamic_cast<wxBitmapButtonEx*>(at)) {
      EXPECT_GE(testsupport::gui::CountColourAround(*frame_, *at, gui::GetFocusFrameColour(),
                                                   "contacts-keys-" + std::to_string(walked.size())),
                8)
          << at->GetName() << " shows no focus";
    }
  }
  // Call is among them (chat is off for a colleague who is offline).
  EXPECT_NE(std::find(walked.begin(), walked.end(), bob->GetDialButton()), walked.end()) << "Call not reached";
  testsupport::gui::PressKey(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return bob->HasFocus(); }));
  // Right again, up to Call, which Space presses.
  while (wxWindow::FindFocus() != bob->GetDialButton() && walked.size() < 30) {
    wxWindow* before = wxWindow::FindFocus();
    testsupport::gui::PressKey(WXK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != before; }, 1s));
    walked.push_back(wxWindow::FindFocus());
  }
  testsupport::gui::PressKey(WXK_SPACE);
  ASSERT_TRUE(PumpUntil([&] { return !calls_.targets.empty(); }));
  EXPECT_EQ(calls_.targets, std::vector<std::string>{"bob@127.0.0.1"});
}

TEST_F(ContactListWindowTest, SearchAsYouTypeNarrowsTheListAndTheTypedNumberIsOnTop) {
  Serve(lists_.ListUri("alice-contacts"));
  SignInAndShow();
  mdl::IContactListManager* contacts = account_->GetContactListManager();
  // bob's row open and under the pointer while the search takes it away:
  // its window lets the row go with it.
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->IsExpanded(); }));

  // The names mark what the search matched.
  contacts->SetHighlight(true);
  contacts->Search(L"anna");
  ASSERT_TRUE(WaitMoving(
      [&] {
        const auto names = Names();
        return !names.empty() && std::all_of(names.begin(), names.end(),
                                             [](const std::string& n) { return n.find("nna") != std::string::npos; });
      }))
      << ::testing::PrintToString(Names()) << lists_.Events();
  EXPECT_EQ(ServerHeading()->GetCaption(), "Contacts");
  std::size_t marked = 0;
  for (const std::string& name : Names()) {
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto at = folded.find("anna");
    // A name that does not hold the text was found by its address.
    std::vector<std::pair<int, int>> expected;
    if (at != std::string::npos) expected = {{static_cast<int>(at), static_cast<int>(at) + 3}};
    marked += expected.size();
    EXPECT_EQ(RowOf(name)->GetNameText()->GetHighlightRanges(), expected) << name;
  }
  EXPECT_GT(marked, 0u);
  Screenshot("contacts-search");
  // Several contacts answer to the name: it is nobody's address, while
  // what names an address itself still is one.
  ASSERT_GT(Names().size(), 1u);
  EXPECT_FALSE(list_->CanDialFromSearch(L"anna"));
  for (const auto& [text, ambiguous] : std::vector<std::pair<std::wstring, bool>>{
           {L"anna", true}, {L"Anna", true}, {L"anna@127.0.0.1", false}, {L"SIP:anna", false}, {L"", false}}) {
    EXPECT_EQ(list_->IsSearchAmbiguous(text), ambiguous) << text;
  }

  contacts->Search(L"5551234");
  ASSERT_TRUE(WaitMoving([&] { return !Names().empty() && Names().front() == "5551234"; }))
      << ::testing::PrintToString(Names());
  EXPECT_TRUE(list_->CanDialFromSearch(L"5551234"));
  EXPECT_FALSE(list_->IsSearchAmbiguous(L"5551234"));
  // Asked before the server answers, the contacts held are another text's:
  // neither the earlier number nor an earlier match is called for this one.
  contacts->Search(L"ann");
  EXPECT_TRUE(contacts->IsSearchPending());
  EXPECT_FALSE(list_->IsSearchAmbiguous(L"ann"));
  calls_.targets.clear();
  EXPECT_FALSE(list_->DialFromSearch());
  EXPECT_TRUE(calls_.targets.empty()) << ::testing::PrintToString(calls_.targets);

  contacts->Search(L"zzqqxx");
  ASSERT_TRUE(WaitMoving(
      [&] { return ServerHeading() && ServerHeading()->GetMessage() == "Sorry, no match found for your search 'zzqqxx'"; }))
      << ServerHeading()->GetMessage() << lists_.Events();
  EXPECT_TRUE(Names().empty()) << ::testing::PrintToString(Names());
  Screenshot("contacts-no-match");

  contacts->Search(L"");
  ASSERT_TRUE(WaitMoving([&] { return Names() == std::vector<std::string>{"Bob Sandbox", "Carol"}; }))
      << ::testing::PrintToString(Names());
  EXPECT_EQ(ServerHeading()->GetCaption(), "Favourites");
}

// The desktop store's matches come under a heading of their own that names
// the store; a text it finds nothing for says so there.
TEST_F(ContactListWindowTest, TheDesktopStoresMatchesComeUnderAHeadingNamingIt) {
  contacttest::ScopedContactStore desktop;
  Serve(lists_.ListUri("alice-contacts"));
  SignInAndShow();
  mdl::IContactListManager* contacts = account_->GetContactListManager();
  const auto answer = [&](const std::wstring& text, const std::vector<::Contact>& records) {
    std::optional<std::size_t> asked;
    EXPECT_TRUE(PumpUntil([&] {
      for (std::size_t i = 0; i < desktop.store.lookups.size(); ++i) {
        if (desktop.store.lookups[i].byName && desktop.store.lookups[i].text == text) asked = i;
      }
      return asked.has_value();
    }))
        << "the store was not asked for " << brisol::WideToUtf8(text);
    if (asked) desktop.store.Answer(*asked, records);
  };
  const auto localHeading = [&] { return list_->FindHeadingWindow(gui::ContactListWindow::kLocalHeadingKey); };

  contacts->Search(L"xylo");
  answer(L"xylo", {contacttest::FakeContactStore::Record(L"1", L"Xylo Desk", L"+4610111")});
  ASSERT_TRUE(WaitMoving([&] {
    const auto names = Names();
    return std::find(names.begin(), names.end(), "Xylo Desk") != names.end();
  })) << ::testing::PrintToString(Names());
  ASSERT_NE(localHeading(), nullptr);
  EXPECT_EQ(localHeading()->GetCaption(), "Test contacts Search Result");
  EXPECT_EQ(localHeading()->GetMessage(), "");
  Screenshot("contacts-desktop-search");

  contacts->Search(L"zzqqxx");
  answer(L"zzqqxx", {});
  ASSERT_TRUE(WaitMoving([&] {
    return localHeading() && localHeading()->GetMessage() == "Sorry, no match found for your search 'zzqqxx'";
  })) << (localHeading() ? localHeading()->GetMessage() : std::string("no heading"));
  EXPECT_EQ(localHeading()->GetCaption(), "Test contacts Search Result");
}

// A search's progress on a hand-moved clock: the indicator after 500 ms,
// the fall-back after 60 s, neither once the search stopped or started
// again.
TEST(SearchProgress, ShowsTheIndicatorLateAndGivesUpAfterAMinute) {
  struct {
    const char* what;
    unsigned stoppedAfterMs;  // 0: never stopped
    unsigned restartedAfterMs;  // 0: never started again
    unsigned waitedMs;
    bool indicated;
    bool gaveUp;
  } const cases[] = {
      {"an answer within 500 ms", 499, 0, 60000, false, false},
      {"an answer late by 500 ms", 500, 0, 60000, true, false},
      {"no answer for 59.999 s", 0, 0, 59999, true, false},
      {"no answer for a minute", 0, 0, 60000, true, true},
      {"a new text after 40 s, no answer to it for 59.999 s", 0, 40000, 40000 + 59999, true, false},
      {"a new text after 40 s, no answer to it for a minute", 0, 40000, 40000 + 60000, true, true},
  };
  for (const auto& c : cases) {
    testsupport::ManualTimerSource timers;
    int indicated = 0;
    std::vector<std::wstring> gaveUp;
    gui::SearchProgress progress(timers, [&] { ++indicated; }, [&](const std::wstring& q) { gaveUp.push_back(q); });
    progress.Start(L"berg");
    for (unsigned at = 1; at <= c.waitedMs; ++at) {
      timers.Advance(1);
      if (at == c.stoppedAfterMs) progress.Stop();
      if (at == c.restartedAfterMs) progress.Start(L"bergs");
    }
    EXPECT_EQ(indicated > 0, c.indicated) << c.what;
    EXPECT_EQ(gaveUp.size(), c.gaveUp ? 1u : 0u) << c.what;
    if (c.gaveUp) EXPECT_EQ(gaveUp.at(0), c.restartedAfterMs ? L"bergs" : L"berg") << c.what;
    EXPECT_EQ(progress.IsRunning(), !c.gaveUp && c.stoppedAfterMs == 0) << c.what;
  }
}

// A quick answer never shows the busy indicator; a late one shows it from
// 500 ms on, also over an entry's news that came before the answer; a
// search whose answer never comes (the list server takes it and never
// answers, as when a proxy drops the answer) shows it too, and after the
// list's one restart is shown as failed, not as "no match".
TEST_F(ContactListWindowTest, ALateSearchShowsTheBusyIndicatorAndAnUnansweredOneFails) {
  Serve(lists_.ListUri("alice-contacts"));
  SignInAndShow();
  mdl::IContactListManager* contacts = account_->GetContactListManager();
  contacts->Search(L"anna");
  ASSERT_TRUE(PumpUntil([&] { return !Names().empty() && Names().front() != "Bob Sandbox"; }, 20s))
      << ::testing::PrintToString(Names()) << lists_.Events();
  timers_.Advance(gui::SearchProgress::kIndicatorDelayMs);
  EXPECT_FALSE(ServerHeading()->IsSearching());

  // The list server tells of an anna's presence first and answers "berg"
  // two seconds later.
  int changes = 0;
  const auto changed = contacts->ConnectOnRemoteContactsChanged([&](const auto&, const auto&) { ++changes; });
  const auto annas = Names();
  contacts->Search(L"berg");
  ASSERT_TRUE(PumpUntil([&] { return changes > 0; }, 20s)) << lists_.Events();
  ASSERT_TRUE(lists_.HasEvent("late presence alice-contacts berg")) << lists_.Events();
  timers_.Advance(gui::SearchProgress::kIndicatorDelayMs);
  EXPECT_TRUE(ServerHeading()->IsSearching());
  EXPECT_EQ(ServerHeading()->GetMessage(), "");
  Screenshot("contacts-search-news-before-answer");
  ASSERT_TRUE(PumpUntil([&] { return !contacts->IsSearchPending() && Names() != annas && !Names().empty(); }, 20s))
      << ::testing::PrintToString(Names()) << lists_.Events();
  EXPECT_FALSE(ServerHeading()->IsSearching());

  contacts->Search(L"zzsilent");
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("unanswered presence alice-contacts zzsilent"); }, 20s))
      << lists_.Events();
  timers_.Advance(gui::SearchProgress::kIndicatorDelayMs - 1);
  EXPECT_FALSE(ServerHeading()->IsSearching());
  timers_.Advance(1);
  ASSERT_TRUE(PumpUntil([&] { return ServerHeading()->IsSearching(); }));
  // The matches of the search before stay until the answer.
  EXPECT_FALSE(Names().empty());
  Screenshot("contacts-search-busy");

  // The manager's one restart asks again; that goes unanswered too.
  const auto asked = [this] { return EventCount("unanswered presence"); };
  timers_.Advance(10000 - gui::SearchProgress::kIndicatorDelayMs);
  ASSERT_TRUE(WaitMoving([&] { return asked() == 2; })) << lists_.Events();
  const std::string failed = "The search for 'zzsilent' failed: the server did not answer";
  timers_.Advance(10000);
  ASSERT_TRUE(PumpUntil([&] { return ServerHeading() && ServerHeading()->GetMessage() == failed; }, 20s))
      << ServerHeading()->GetMessage() << lists_.Events();
  EXPECT_FALSE(ServerHeading()->IsSearching());
  Screenshot("contacts-search-failed");
  // The minute's fall-back went with the failure: the text stays.
  timers_.Advance(gui::SearchProgress::kGiveUpMs);
  EXPECT_EQ(ServerHeading()->GetMessage(), failed);
}

// With the server's SMS service, bob's presence taking SMS: his row offers
// an SMS (carol's, whose presence says nothing of SMS, does not) and opens
// his SMS window; the list's SMS goes to bob alone, its e-mail to both
// addresses of the directory, sorted and joined as the e-mail application
// stored wants.
TEST_F(ContactListWindowTest, ARowSendsAnSmsAndTheListSendsSmsAndEmail) {
  Serve(lists_.ListUri("alice-contacts"), "", "<send-sms-url>" + server_.Url("/api/sms/send") + "</send-sms-url>");
  // As the server tells of a colleague whose phone takes SMS (the program
  // itself never publishes that).
  const auto document = resip::Contents::createContents(
      resip::Mime("application", "pidf+xml"),
      resip::Data("<?xml version=\"1.0\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
                  "xmlns:caps=\"urn:ietf:params:xml:ns:pidf:caps\" xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" "
                  "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" "
                  "entity=\"sip:bob@127.0.0.1\"><tuple id=\"1\"><status><basic>open</basic></status><caps:servcaps>"
                  "<caps:methods><caps:supported><caps:MESSAGE/></caps:supported></caps:methods><caps:extensions>"
                  "<caps:supported><vx:sms/></caps:supported></caps:extensions></caps:servcaps></tuple>"
                  "<dm:person id=\"p\"><rpid:activities><vx:activity>available</vx:activity></rpid:activities>"
                  "</dm:person></presence>"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"), *document, L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "available"; }, 20s));
  ASSERT_TRUE(account_->GetSmsManager()->IsRunning());

  ClickOn(*RowOf("Carol")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Carol")->AreButtonsShown(); }));
  EXPECT_FALSE(RowOf("Carol")->GetSmsButton()->IsShown());
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->AreButtonsShown(); }));
  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  ASSERT_TRUE(bob->GetSmsButton()->IsShown());
  Screenshot("contacts-row-sms-button");
  ClickOn(*bob->GetSmsButton());
  ASSERT_TRUE(PumpUntil([&] { return smsFrames_->GetFrameCount() == 1; }));
  gui::SmsFrame* window = smsFrames_->FindSmsFrame(list_->GetShownContacts().at(0)->GetRemoteId());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTitle(), "SMS Bob Sandbox");
  ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
  testsupport::gui::SaveScreenshot(*window, "contacts-sms-window");
  // Again: the same window, brought forward.
  ClickOn(*RowOf("Bob Sandbox")->GetSmsButton());
  testsupport::gui::PumpIdle();
  EXPECT_EQ(smsFrames_->GetFrameCount(), 1u);

  std::vector<std::string> recipients;
  for (const auto& contact : list_->SmsRecipients()) recipients.push_back(brisol::WideToUtf8(contact->GetDisplayName()));
  EXPECT_EQ(recipients, std::vector<std::string>{"Bob Sandbox"});
  list_->SendSmsToList();
  ASSERT_TRUE(PumpUntil([&] {
    std::size_t windows = 0;
    for (wxWindow* top : wxTopLevelWindows) windows += dynamic_cast<gui::SmsFrame*>(top) != nullptr;
    return windows == 2;
  }));
  EXPECT_EQ(smsFrames_->GetFrameCount(), 1u);

  // The heading's SMS to its group: the same rule, for the rows under it.
  gui::ContactsSeparatorItem* heading = list_->FindHeadingWindow(gui::ContactListWindow::kServerHeadingKey);
  ASSERT_NE(heading, nullptr);
  ASSERT_TRUE(heading->GetSmsButton()->IsShownOnScreen());
  EXPECT_EQ(heading->GetSmsButton()->GetToolTipText(), "Send SMS to this group...");
  Screenshot("contacts-heading-sms-button");
  const auto groupWindows = [] {
    std::vector<gui::SmsFrame*> windows;
    for (wxWindow* top : wxTopLevelWindows) {
      if (auto* sms = dynamic_cast<gui::SmsFrame*>(top); sms && !sms->IsBeingDeleted()) windows.push_back(sms);
    }
    return windows;
  };
  const std::vector<gui::SmsFrame*> before = groupWindows();
  ClickOn(*heading->GetSmsButton());
  ASSERT_TRUE(PumpUntil([&] { return groupWindows().size() == before.size() + 1; }));
  gui::SmsFrame* group = nullptr;
  for (gui::SmsFrame* window : groupWindows()) {
    if (std::find(before.begin(), before.end(), window) == before.end()) group = window;
  }
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetRows().size(), 1u);
  EXPECT_EQ(group->GetRows()[0]->GetContact()->GetDisplayName(), L"Bob Sandbox");
  EXPECT_EQ(group->GetTitle(), "SMS Bob Sandbox");
  EXPECT_EQ(smsFrames_->GetFrameCount(), 1u) << "a group's window is not the colleague's own";

  // The addresses once both records are in.
  settings_->SetString(L"/general/e-mail-client", L"Other");
  ASSERT_TRUE(WaitMoving([&] { return list_->EmailAddressesOfList() == L"bob@brisol.example,carol@brisol.example"; }))
      << brisol::WideToUtf8(list_->EmailAddressesOfList());
  list_->SendEmailToList();
  // (After the command that asked for it has returned.)
  EXPECT_TRUE(PumpUntil([&] { return !mails_.empty(); }));
  EXPECT_EQ(mails_, std::vector<std::wstring>{L"bob@brisol.example,carol@brisol.example"});
  settings_->SetString(L"/general/e-mail-client", L"Microsoft Outlook");
  EXPECT_EQ(list_->EmailAddressesOfList(), L"bob@brisol.example;carol@brisol.example");

  // An attendant (logged in to an active attendant queue) with one call
  // in the calls tab: bob's row offers an SMS and an e-mail about that
  // call; carol's, whose presence takes no SMS, the e-mail only. The
  // e-mail goes to bob's record's address. Not an attendant: neither.
  // The SMS windows opened above would take the clicks meant for the list.
  smsFrames_->CloseEverySmsFrame();
  for (gui::SmsFrame* window : groupWindows()) window->Destroy();
  ASSERT_TRUE(PumpUntil([&] { return groupWindows().empty(); }));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  gui::InfoMessageServices info;
  info.settings = settings_.get();
  info.openMail = [this](const std::wstring& uri) { infoMails_.push_back(uri); };
  info.sms.settings = settings_.get();
  info.sms.smsManager = [this] { return account_->GetSmsManager(); };
  info.sms.remoteSettings = [this] { return account_->GetRemoteSettings(); };
  infoMessages_ = std::make_unique<gui::InfoMessageManager>(*account_, std::move(info));
  ASSERT_TRUE(PumpUntil([&] { return infoMessages_->IsApiAvailable(); }));
  settings_->SetString(L"/template/email/subject", L"$CALLINGNAME called");
  settings_->SetString(L"/template/email/message", L"For $RECIPIENTNAME");
  const auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
  call->SetRemote(L"Dana Caller", L"+4930222");
  localCalls_.known = {call};
  const auto select = [&](const std::string& name) {
    ClickOn(*RowOf(name)->GetNameText());
    EXPECT_TRUE(PumpUntil([&] { return RowOf(name)->AreButtonsShown(); }));
  };
  const auto infoButtons = [&](const std::string& name) {
    return std::make_pair(RowOf(name)->GetInfoSmsButton()->IsShownOnScreen(),
                          RowOf(name)->GetInfoEmailButton()->IsShownOnScreen());
  };
  queues_.Set(false, L"attendant");
  select("Carol");
  select("Bob Sandbox");
  EXPECT_EQ(infoButtons("Bob Sandbox"), std::make_pair(false, false));
  queues_.Set(true, L"attendant");
  select("Carol");
  select("Bob Sandbox");
  ASSERT_TRUE(WaitMoving([&] { return infoButtons("Bob Sandbox") == std::make_pair(true, true); }))
      << infoButtons("Bob Sandbox").first << infoButtons("Bob Sandbox").second;
  EXPECT_EQ(RowOf("Bob Sandbox")->GetInfoSmsButton()->GetToolTipText(), "SMS Bob Sandbox about this call");
  EXPECT_EQ(RowOf("Bob Sandbox")->GetInfoEmailButton()->GetToolTipText(), "Email Bob Sandbox about this call");
  Screenshot("contacts-row-info-message-buttons");
  ClickOn(*RowOf("Bob Sandbox")->GetInfoEmailButton());
  ASSERT_TRUE(PumpUntil([&] { return !infoMails_.empty(); }));
  EXPECT_EQ(infoMails_[0], L"bob@brisol.example?subject=Dana%20Caller%20called&body=For%20Bob%20Sandbox");
  select("Carol");
  ASSERT_TRUE(WaitMoving([&] { return infoButtons("Carol") == std::make_pair(false, true); }));
  // Two calls, none selected: no call to tell about.
  localCalls_.known.push_back(boost::make_shared<doubles::LocalCallChannelDouble>());
  select("Bob Sandbox");
  EXPECT_EQ(infoButtons("Bob Sandbox"), std::make_pair(false, false)) << "no call to tell about";
}

// bob's presence as the server marks a personal favourite that may be
// changed: the edit line offers his state, his editor and his deletion.
std::unique_ptr<resip::Contents> BobsDocument(const std::string& person) {
  return resip::Contents::createContents(
      resip::Mime("application", "pidf+xml"),
      resip::Data("<?xml version=\"1.0\" encoding=\"UTF-8\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
                  "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" "
                  "xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" entity=\"sip:bob@127.0.0.1\">"
                  "<tuple id=\"t1\"><status><basic>open</basic></status></tuple><dm:person id=\"1\">"
                  "<rpid:activities><vx:activity>available</vx:activity></rpid:activities>" + person +
                  "</dm:person></presence>"));
}
std::unique_ptr<resip::Contents> EditableDocument(const std::string& status) {
  return BobsDocument("<vx:type inlist=\"true\">PERSONAL</vx:type><vx:contactStatus>" + status + "</vx:contactStatus>");
}

std::vector<std::wstring> Notices() {
  std::vector<std::wstring> texts;
  for (const mdl::LiveAidItem* item : mdl::LiveAidManager::Get().GetShown()) texts.push_back(item->GetText());
  return texts;
}
bool HasNotice(const std::wstring& text) {
  const auto texts = Notices();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// bob's presence lets alice change his activity and read his future
// presences: his activity is a link to his presence menu, and an activity
// chosen from it is sent to his presence resource by the rights the server
// gave. carol's, which lets her change nothing, stays plain text.
TEST_F(ContactListWindowTest, TheActivityOfAChangeablePresenceSetsItFromItsMenu) {
  Serve(lists_.ListUri("alice-contacts"),
        "<activities><activity id=\"available\" available=\"1\">Available</activity>"
        "<activity id=\"lunch\" available=\"0\">Out for lunch</activity></activities>"
        "<features><feature><name>presenceUntilNextWorkingDay</name><enabled>true</enabled></feature></features>");
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"),
      *BobsDocument("<vx:update type=\"activity\"/><vx:futurePresenceAccess>READ</vx:futurePresenceAccess>"),
      L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  std::vector<std::wstring> futures;
  activityMenus_ = [this, &futures](const std::wstring& name) {
    gui::ActivityMenuServices menu;
    menu.remoteSettings = [this] { return account_->GetRemoteSettings(); };
    menu.presenceSetter = std::make_unique<gui::PresenceSetter>(*account_);
    menu.openFuturePresence = [&futures, name](const gui::ActivityContact& contact, bool write, bool, bool, bool) {
      futures.push_back(name + L" " + contact.remoteAddress + (write ? L" write" : L" read"));
    };
    return menu;
  };
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "Available"; }, 20s)) << Activity("Bob Sandbox");
  EXPECT_TRUE(RowOf("Bob Sandbox")->IsPresenceChangeable());
  EXPECT_TRUE(RowOf("Bob Sandbox")->GetActivityText()->GetFont().GetUnderlined());
  EXPECT_FALSE(RowOf("Carol")->IsPresenceChangeable());
  EXPECT_TRUE(list_->ActivityMenuEntries(list_->GetShownContacts().at(1)).empty()) << "carol's: nothing to change";

  const auto bob = list_->GetShownContacts().at(0);
  ASSERT_EQ(bob->GetDisplayName(), L"Bob Sandbox");
  std::vector<std::wstring> texts;
  for (const auto& entry : list_->ActivityMenuEntries(bob)) texts.push_back(entry.separator ? L"-" : entry.text);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Available", L"Out for lunch", L"-", L"Custom activity...",
                                              L"Future presence...", L"No end time"}));
  server_.Script("PUT", "/api/contacts/info/127.0.0.1/bob@127.0.0.1/presence", testsupport::FakeAnswer(200));
  list_->ChooseActivityEntry(1, L"Out for lunch");
  ASSERT_TRUE(PumpUntil([&] {
    return !server_.RequestsTo("/api/contacts/info/127.0.0.1/bob@127.0.0.1/presence").empty() &&
           !list_->HasActivityMenu();
  })) << server_.Log();
  const std::string sent = server_.RequestsTo("/api/contacts/info/127.0.0.1/bob@127.0.0.1/presence").at(0).body;
  EXPECT_NE(sent.find("<activity><id>lunch</id>"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("<note>"), std::string::npos) << "bob's note is not alice's to change: " << sent;

  list_->ActivityMenuEntries(bob);
  list_->ChooseActivityEntry(4, L"Future presence...");
  EXPECT_EQ(futures, std::vector<std::wstring>{L"Bob Sandbox bob@127.0.0.1 read"});
  Screenshot("contacts-activity-link");

  // The same from the link, as the user clicks it and picks the second
  // entry with the keyboard (the menu is the activity text's).
  wxWindow* link = RowOf("Bob Sandbox")->GetActivityText();
  const MenuPick pick(*link, 2);
  ClickOn(*link);
  ASSERT_TRUE(PumpUntil([&] {
    return server_.RequestsTo("/api/contacts/info/127.0.0.1/bob@127.0.0.1/presence").size() == 2;
  })) << server_.Log();
  EXPECT_TRUE(pick.Opened());
  EXPECT_NE(server_.RequestsTo("/api/contacts/info/127.0.0.1/bob@127.0.0.1/presence").at(1).body.find(
                "<id>lunch</id>"),
            std::string::npos);

}

// bob's presence lets alice change his note and his role: the note is a
// field she types into (carol's stays text), the role a link on his card
// with the configuration's roles; each goes to his presence resource with
// the rest of his presence as it stands.
TEST_F(ContactListWindowTest, ANoteAndARoleAliceMayChangeGoToBobsPresence) {
  Serve(lists_.ListUri("alice-contacts"),
        "<roles><role id=\"sales\">Sales</role><role id=\"support\">Support</role></roles>"
        "<features><feature><name>presenceUntilNextWorkingDay</name><enabled>true</enabled></feature></features>");
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"),
      *BobsDocument("<vx:update type=\"note\"/><vx:update type=\"role\"/><vx:role>sales</vx:role>"
                    "<dm:note>At the desk</dm:note>"),
      L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  activityMenus_ = [this](const std::wstring&) {
    gui::ActivityMenuServices menu;
    menu.remoteSettings = [this] { return account_->GetRemoteSettings(); };
    menu.presenceSetter = std::make_unique<gui::PresenceSetter>(*account_);
    return menu;
  };
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] {
    const gui::ContactListItem* bob = RowOf("Bob Sandbox");
    return bob->GetNoteEdit()->IsShown() && bob->GetNoteEdit()->GetValue() == "At the desk";
  }, 20s));
  EXPECT_FALSE(RowOf("Bob Sandbox")->GetNoteText()->IsShown());
  EXPECT_FALSE(RowOf("Carol")->GetNoteEdit()->IsShown()) << "carol's note is not alice's to change";

  const std::string resource = "/api/contacts/info/127.0.0.1/bob@127.0.0.1/presence";
  server_.Script("PUT", resource, testsupport::FakeAnswer(200));
  gui::TextEditControl* note = RowOf("Bob Sandbox")->GetNoteEdit();
  ClickOn(*note);
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == note; }));
  note->SelectAll();
  testsupport::gui::TypeText("In a meeting");
  ASSERT_TRUE(PumpUntil([&] { return note->GetValue() == "In a meeting"; })) << note->GetValue();
  EXPECT_EQ(wxWindow::FindFocus(), note);
  testsupport::gui::PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !server_.RequestsTo(resource).empty(); })) << server_.Log();
  const std::string sent = server_.RequestsTo(resource).at(0).body;
  EXPECT_NE(sent.find("<note>In a meeting</note>"), std::string::npos) << sent;
  EXPECT_NE(sent.find("<role>sales</role>"), std::string::npos) << "his role as it stands: " << sent;
  EXPECT_EQ(sent.find("<activity>"), std::string::npos) << "his activity is not alice's to change: " << sent;
  Screenshot("contacts-note-edited");

  // His card: the role by its name, a link to the roles.
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->IsSelected(); }));
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] {
    const gui::ContactCard* card = RowOf("Bob Sandbox")->GetCard();
    return card && card->IsShown() && card->GetRoleLink();
  }));
  gui::LinkButton* role = RowOf("Bob Sandbox")->GetCard()->GetRoleLink();
  EXPECT_EQ(role->GetLabel(), "Sales");
  EXPECT_FALSE(role->IsPlain());
  std::vector<std::wstring> roles;
  for (const auto& entry : RowOf("Bob Sandbox")->GetCard()->RoleMenuEntries()) roles.push_back(entry.text);
  EXPECT_EQ(roles, (std::vector<std::wstring>{L"Sales", L"Support"}));
  Screenshot("contacts-role-link");
  // Picked as the user picks it: the link's menu, the second entry by the
  // keyboard.
  const MenuPick pick(*role, 2);
  ClickOn(*role);
  ASSERT_TRUE(PumpUntil([&] { return server_.RequestsTo(resource).size() == 2; })) << server_.Log();
  EXPECT_TRUE(pick.Opened());
  const std::string second = server_.RequestsTo(resource).at(1).body;
  EXPECT_NE(second.find("<role>support</role>"), std::string::npos) << second;
  EXPECT_NE(second.find("<note>At the desk</note>"), std::string::npos) << "his note as it stands: " << second;
}

// A row is its person's, not the contact object's: the server listing the
// same people again as new objects (its full state, the list subscribed
// again after the server ended it) leaves bob's row as it was, his card
// open, selected, focused, showing what the new listing says of him; a
// person the listing leaves out loses the row and the card. Before, the row
// was keyed by the object, and a new object was a new row: the card the
// user was reading closed for no reason.
TEST_F(ContactListWindowTest, AnOpenCardStaysWhileTheServerListsItsPersonAgain) {
  Serve(lists_.ListUri("alice-contacts"), "<roles><role id=\"sales\">Sales</role><role id=\"support\">Support</role></roles>");
  const auto roleDocument = [](const std::string& role) { return BobsDocument("<vx:role>" + role + "</vx:role>"); };
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"), *roleDocument("sales"), L"presence", 600,
      std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  mdl::IContactListManager* contacts = account_->GetContactListManager();
  const auto role = [&]() -> std::string {
    const gui::ContactListItem* bob = RowOf("Bob Sandbox");
    const gui::ContactCard* card = bob ? bob->GetCard() : nullptr;
    if (!card || !card->IsShown()) return "(no card)";
    return card->GetRoleLink() ? card->GetRoleLink()->GetLabel().utf8_string() : "(no role)";
  };
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->IsSelected(); }));
  // Opened and focused as the second click and the keyboard would (a click
  // now would be the first's double click).
  const auto bobKey = *list_->KeyOf(*RowOf("Bob Sandbox")->GetRow()->contact);
  list_->ExpandRow(bobKey, true);
  list_->FocusRow(bobKey);
  ASSERT_TRUE(PumpUntil([&] { return role() == "Sales"; }, 20s)) << role();
  // A search the server never answers restarts the list 10 s later (its
  // new dialog searching again); the list's answer to the next text names
  // bob and carol as new contact objects.
  const auto restartedAndListed = [&](const std::function<void()>& meanwhile) {
    return [&, meanwhile] {
      const std::size_t dialogs = EventCount("dialog presence alice-contacts");
      contacts->Search(L"zzsilent");
      if (!PumpUntil([&] { return lists_.HasEvent("unanswered presence alice-contacts zzsilent"); }, 20s)) return false;
      timers_.Advance(10000);
      if (!WaitMoving([&] { return EventCount("dialog presence alice-contacts") > dialogs; })) return false;
      if (!WaitMoving([&] { return EventCount("unanswered presence alice-contacts zzsilent") > 1; })) return false;
      meanwhile();
      contacts->Search(L"");
      return true;
    };
  };
  const struct {
    const char* what;
    std::function<bool()> relist;
    bool listed;
    std::string role;
  } cases[] = {
      {"the list restarted, the same people listed again", restartedAndListed([] {}), true, "Sales"},
      {"the list restarted, bob's role changed meanwhile", restartedAndListed([&] {
         const std::size_t news = EventCount("backend presence bob notify");
         publication->Update(*roleDocument("support"));
         ASSERT_TRUE(PumpUntil([&] { return EventCount("backend presence bob notify") > news; }, 20s));
       }),
       true, "Support"},
      {"bob left out",
       [&] {
         contacts->Search(L"carol");
         return true;
       },
       false, "(no card)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gui::ContactListItem* window = RowOf("Bob Sandbox");
    ASSERT_NE(window, nullptr);
    const boost::shared_ptr<mdl::ListContact> before = window->GetRow()->contact;
    const auto key = list_->KeyOf(*before);
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(list_->GetExpandedKey(), key);
    ASSERT_EQ(list_->GetSelectedKey(), key);
    ASSERT_TRUE(c.relist()) << ::testing::PrintToString(Names()) << lists_.Events();
    // Listed anew: bob's row shows another contact object, or is gone.
    ASSERT_TRUE(WaitMoving([&] {
      const gui::ContactRow* row = list_->FindRow(*key);
      return c.listed ? row && row->contact != before : !RowOf("Bob Sandbox");
    })) << ::testing::PrintToString(Names()) << lists_.Events();
    ASSERT_TRUE(WaitMoving([&] { return role() == c.role; })) << role();
    if (!c.listed) {
      EXPECT_EQ(RowOf("Bob Sandbox"), nullptr);
      EXPECT_EQ(list_->FindRow(*key), nullptr);
      EXPECT_EQ(list_->GetExpandedKey(), std::nullopt);
      EXPECT_EQ(list_->GetSelectedContact(), nullptr);
      continue;
    }
    const gui::ContactRow* row = list_->FindRow(*key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(list_->KeyOf(*row->contact), key);
    EXPECT_EQ(RowOf("Bob Sandbox"), window) << "his row's window";
    EXPECT_TRUE(window->IsExpanded());
    EXPECT_EQ(list_->GetExpandedKey(), key);
    EXPECT_EQ(list_->GetSelectedKey(), key);
    EXPECT_EQ(list_->GetFocusedKey(), key);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bob Sandbox", "Carol"}));
    Screenshot("contacts-card-listed-again");
  }
}

// A card opened before the contact's record has come turns its busy
// picture, which goes when the record is in.
TEST_F(ContactListWindowTest, AnOpenedCardTurnsItsBusyPictureUntilTheRecordComes) {
  Serve(lists_.ListUri("alice-contacts"));
  server_.Script("GET", "/vozerudiv/getvcard",
                 testsupport::FakeAnswer(
                     200,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rdf:RDF "
                     "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                     "xmlns:vCard=\"http://www.w3.org/2001/vcard-rdf/3.0#\"><rdf:Description "
                     "rdf:about=\"sip:bob@127.0.0.1\"><vCard:FN>Bob Sandbox</vCard:FN><vCard:ORG "
                     "rdf:parseType=\"Resource\"><vCard:Orgname>Slow Systems</vCard:Orgname></vCard:ORG>"
                     "</rdf:Description></rdf:RDF>")
                     .Header("Content-Type", "application/xml; charset=utf-8")
                     .Delay(6000));
  SignInAndShow();
  // A click selects and opens the row.
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] {
    const gui::ContactCard* card = RowOf("Bob Sandbox")->GetCard();
    return card && card->IsShown() && card->GetThrobber();
  }));
  gui::wxThrobberControl* throbber = RowOf("Bob Sandbox")->GetCard()->GetThrobber();
  EXPECT_TRUE(throbber->IsRunning());
  EXPECT_TRUE(throbber->IsShownOnScreen());
  ASSERT_TRUE(PumpUntil([&] { return throbber->GetFrame() > 2; }));
  Screenshot("contacts-card-loading");
  ASSERT_TRUE(PumpUntil(
      [&] {
        timers_.Advance(gui::ContactListWindow::kRefreshDelayMs);
        const gui::ContactCard* card = RowOf("Bob Sandbox")->GetCard();
        return !card->GetThrobber() && !card->GetLines().empty() && card->GetLines()[0].value == L"Slow Systems";
      },
      20s))
      << server_.Log();
}

// Which lines a record gives the card and what each value's menu offers:
// numbers and faxes dial, e-mail addresses write, every value is searched
// for and copied; the primary number first, the faxes by their kind and
// the IM address under its name.
TEST(ContactCardLines, EachFieldKindHasItsLabelAndMenu) {
  mdl::ContactInfo record;
  record.preferredNumber = L"+46 10 555 00 00";
  record.workNumbers = {{L"+46 10 100 00 00", L""}};
  record.mobileNumbers = {{L"+46 70 200 00 00", L""}};
  record.workFaxNumbers = {{L"+46 10 100 00 01", L""}};
  record.homeFaxNumbers = {{L"+46 40 100 00 02", L""}};
  record.otherFaxNumbers = {{L"+46 40 100 00 03", L""}};
  record.email = L"bob@brisol.example";
  record.sipAddress = L"bob@127.0.0.1";
  record.company = L"Brisol Systems";
  const std::vector<std::wstring> dial{L"Dial", L"", L"Search", L"", L"Copy to clipboard"};
  const std::vector<std::wstring> email{L"Email", L"", L"Search", L"", L"Copy to clipboard"};
  const std::vector<std::wstring> plain{L"Search", L"", L"Copy to clipboard"};
  const struct {
    std::wstring label, value;
    bool link;
    std::vector<std::wstring> menu;
  } expected[] = {
      {L"Company", L"Brisol Systems", false, plain},
      {L"primary number", L"+46 10 555 00 00", true, dial},
      {L"Work", L"+46 10 100 00 00", true, dial},
      {L"Mobile", L"+46 70 200 00 00", true, dial},
      {L"business fax", L"+46 10 100 00 01", false, dial},
      {L"home fax", L"+46 40 100 00 02", false, dial},
      {L"other fax", L"+46 40 100 00 03", false, dial},
      {L"E-mail", L"bob@brisol.example", false, email},
      {L"IM address", L"bob@127.0.0.1", false, plain},
  };
  const std::vector<gui::ContactCard::Line> lines = gui::ContactCard::LinesOf(&record);
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(brisol::WideToUtf8(expected[i].label));
    EXPECT_EQ(lines[i].label, expected[i].label);
    EXPECT_EQ(lines[i].value, expected[i].value);
    EXPECT_EQ(lines[i].callable, expected[i].link);
    std::vector<std::wstring> menu;
    for (const auto& entry : gui::ContactCard::MenuOf(lines[i])) {
      EXPECT_EQ(entry.id == gui::ContactCard::kSeparator, entry.text.empty());
      menu.push_back(entry.text);
    }
    EXPECT_EQ(menu, expected[i].menu);
  }
}

std::wstring ClipboardText() {
  wxClipboardLocker clipboard;
  if (!clipboard) return L"<no clipboard>";
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return L"<no text>";
  return data.GetText().ToStdWstring();
}

// Bob's opened card: each value's menu, opened by a right-click on the
// value, by its button or by the keyboard on its button, carries out what
// the user picks: Dial calls through the call manager, Email hands the
// address to the mail program, Search runs the contact search and Copy
// puts the value on the clipboard.
TEST_F(ContactListWindowTest, EachValueOfTheCardHasAMenuThatDialsWritesSearchesAndCopies) {
  Serve(lists_.ListUri("alice-contacts"));
  SignInAndShow();
  settings_->SetString(L"/general/e-mail-client", L"Other");
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  const auto lineOf = [&](const std::wstring& value) -> std::optional<std::size_t> {
    const gui::ContactCard* card = RowOf("Bob Sandbox") ? RowOf("Bob Sandbox")->GetCard() : nullptr;
    if (!card || !card->IsShown()) return std::nullopt;
    for (std::size_t i = 0; i < card->GetLines().size(); ++i) {
      if (card->GetLines()[i].value == value) return i;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(PumpUntil(
      [&] {
        timers_.Advance(gui::ContactListWindow::kRefreshDelayMs);
        return lineOf(L"Brisol Systems").has_value();
      },
      20s));
  // HeldAsTheRowRefreshes: the button pressed, the list binds the row again
  // (as at every refresh of it: a record's burst, the calendar), and only
  // then released. The card made itself again then, and the click was lost
  // with the button it was pressed on.
  enum class Open { RightClick, Button, HeldAsTheRowRefreshes, Keyboard };
  const struct {
    const char* what;
    std::wstring value;
    Open open;
    int downs;
    std::vector<std::string> menu;
    std::function<bool()> done;
  } cases[] = {
      {"dial the work number", L"+46 10 100 00 00", Open::RightClick, 1,
       {"(off) +46 10 100 00 00", "-", "Dial", "-", "Search", "-", "Copy to clipboard"},
       [&] { return calls_.targets == std::vector<std::string>{"+46101000000@127.0.0.1"}; }},
      {"copy the mobile number", L"+46 70 200 00 00", Open::Button, 3,
       {"(off) +46 70 200 00 00", "-", "Dial", "-", "Search", "-", "Copy to clipboard"},
       [&] { return ClipboardText() == L"+46 70 200 00 00"; }},
      {"copy the work number, the row refreshed while its button is held", L"+46 10 100 00 00",
       Open::HeldAsTheRowRefreshes, 3, {"(off) +46 10 100 00 00", "-", "Dial", "-", "Search", "-", "Copy to clipboard"},
       [&] { return ClipboardText() == L"+46 10 100 00 00"; }},
      {"write to the e-mail address", L"bob@brisol.example", Open::Button, 1,
       {"(off) bob@brisol.example", "-", "Email", "-", "Search", "-", "Copy to clipboard"},
       [&] { return mails_ == std::vector<std::wstring>{L"bob@brisol.example"}; }},
      {"copy the e-mail address by right-click", L"bob@brisol.example", Open::RightClick, 3,
       {"(off) bob@brisol.example", "-", "Email", "-", "Search", "-", "Copy to clipboard"},
       [&] { return ClipboardText() == L"bob@brisol.example"; }},
      // Last: the search changes the list.
      {"search for the company", L"Brisol Systems", Open::Keyboard, 1,
       {"(off) Brisol Systems", "-", "Search", "-", "Copy to clipboard"},
       [&] {
         timers_.Advance(20);
         return account_->GetContactListManager()->GetSearchFilter() == L"Brisol Systems";
       }},
  };
  bool shot = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::size_t> line = lineOf(c.value);
    ASSERT_TRUE(line) << brisol::WideToUtf8(c.value);
    gui::ContactCard* card = RowOf("Bob Sandbox")->GetCard();
    std::function<void()> first;
    if (!shot && c.open == Open::Button) {
      // The card with the menu open, as the user sees it (the menu is a
      // window of its own: the screen's area around the list's window).
      shot = true;
      first = [this] {
        const wxRect area(frame_->GetScreenPosition(), frame_->GetSize() + wxSize(200, 0));
        testsupport::gui::WaitForStillScreenArea(area.x, area.y, area.width, area.height);
        testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, "contacts-card-field-menu");
      };
    }
    const MenuPick pick(*card, c.downs, first);
    switch (c.open) {
      case Open::RightClick:
        ClickOn(*card->GetValueWindows()[*line], wxMOUSE_BTN_RIGHT);
        break;
      case Open::Button:
        ClickOn(*card->GetMenuButtons()[*line]);
        break;
      case Open::HeldAsTheRowRefreshes: {
        wxWindow& button = *card->GetMenuButtons()[*line];
        auto pressed = std::make_shared<bool>(false);
        button.Bind(wxEVT_LEFT_DOWN, [pressed](wxMouseEvent& event) {
          *pressed = true;
          event.Skip();
        });
        testsupport::gui::MovePointerTo(button.GetScreenRect().GetPosition() + button.GetSize() / 2);
        wxUIActionSimulator().MouseDown();
        ASSERT_TRUE(PumpUntil([&] { return *pressed; }));
        list_->RefreshRow(*list_->KeyOf(*RowOf("Bob Sandbox")->GetRow()->contact));
        testsupport::gui::PumpIdle();
        wxUIActionSimulator().MouseUp();
        break;
      }
      case Open::Keyboard:
        card->GetMenuButtons()[*line]->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return card->GetMenuButtons()[*line]->HasFocus(); }));
        testsupport::gui::PressKey(WXK_SPACE);
        break;
    }
    ASSERT_TRUE(PumpUntil([&] { return !pick.Texts().empty(); })) << "no menu";
    EXPECT_EQ(pick.Texts(), c.menu);
    ASSERT_TRUE(PumpUntil(c.done, 20s));
  }
}

// The server's names of the states, and the edit line's pictures of them.
TEST(ContactStatus, TheStatesAndTheirServerNames) {
  struct Case {
    int state;
    std::wstring server;
  };
  for (const Case& c : std::vector<Case>{{0, L"FAVORITE"}, {1, L"CONTACT"}, {2, L"VIP"}, {3, L"BLOCKED"}, {-1, L""}}) {
    EXPECT_EQ(gui::ContactStatus::ToServerStatus(c.state), c.server) << c.state;
    if (c.state >= 0) EXPECT_EQ(gui::ContactStatus::FromServerStatus(c.server), c.state);
  }
  EXPECT_EQ(gui::ContactStatus::FromServerStatus(L"vip"), -1);
  EXPECT_EQ(gui::ContactStatus::FromServerStatus(L""), -1);
  EXPECT_EQ(gui::ContactStatus::ButtonImageFor(L"VIP", false), L"heart");
  EXPECT_EQ(gui::ContactStatus::ButtonImageFor(L"", true), L"favorite");
  EXPECT_EQ(gui::ContactStatus::ButtonImageFor(L"odd", false), L"favorite_hollow");
}

// An opened row of a favourite the server lets the user change: its edit
// line shows the state, and the state menu (VIP), the editor (one window
// for bob however often asked) and the deletion (after the question) reach
// the server, each answered by a notice.
TEST_F(ContactListWindowTest, TheEditLineChangesTheStateEditsAndDeletes) {
  Serve(lists_.ListUri("alice-contacts"),
        "<features><feature><name>contactStatus</name><enabled>true</enabled></feature></features>");
  {
    mdl::SettingsBatch batch(*settings_, false);
    batch.SetBool(L"/configuration/personalcontactapi", true);
  }
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"), *EditableDocument("FAVORITE"),
      L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "available"; }, 20s));

  // A click opens the row.
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] {
    gui::ContactListItem* bob = RowOf("Bob Sandbox");
    return bob->IsExpanded() && bob->GetContactStatusButton() && bob->GetContactStatusButton()->IsShownOnScreen();
  })) << [&] {
    auto presentity = list_->GetShownContacts().front()->GetPresentity();
    return presentity ? brisol::WideToUtf8(L"status " + presentity->GetContactStatus() + L" addable " +
                                           std::to_wstring(presentity->IsAddable()) + L" removable " +
                                           std::to_wstring(presentity->IsRemovable()))
                      : std::string("no presence");
  }();
  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  EXPECT_EQ(bob->GetContactStatusImage(), L"favorite");
  EXPECT_TRUE(bob->GetEditButton()->IsShownOnScreen());
  EXPECT_TRUE(bob->GetDeleteButton()->IsShownOnScreen());
  Screenshot("contacts-edit-line");

  // The state menu, as the user picks its third entry with the keyboard.
  const MenuPick pick(*bob, 3);
  ClickOn(*bob->GetContactStatusButton());
  ASSERT_TRUE(PumpUntil([&] { return HasNotice(L"Bob Sandbox is now VIP"); }, 20s))
      << ::testing::PrintToString(Notices());
  std::vector<testsupport::RecordedRequest> set;
  for (const auto& request : server_.Requests()) {
    if (request.method == "POST" && request.path.rfind("/api/contacts/update/", 0) == 0) set.push_back(request);
  }
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set.front().path, "/api/contacts/update/127.0.0.1/alice/bob%40127.0.0.1");
  EXPECT_NE(set.back().body.find(">VIP<"), std::string::npos) << set.back().body;

  // The editor, once for bob.
  server_.Script("GET", "/api/personal_contacts/phone_labels/127.0.0.1",
                 testsupport::FakeAnswer(200, "<phone_labels><phoneLabels><labelValue>WORK</labelValue><labelName>Work"
                                              "</labelName></phoneLabels></phone_labels>")
                     .Header("Content-Type", "application/xml"));
  ClickOn(*RowOf("Bob Sandbox")->GetEditButton());
  const mdl::RemoteId bobId = list_->GetShownContacts().front()->GetRemoteId();
  ASSERT_TRUE(PumpUntil([&] { return editors_->FindFrame(bobId) != nullptr; }));
  gui::PersonalContactFrame* editor = editors_->FindFrame(bobId);
  EXPECT_EQ(editor->GetStateChoice()->GetStringSelection(), "Favourite");
  // bob's stored personal contact fills the form.
  ASSERT_TRUE(PumpUntil([&] { return editor->GetField(gui::PersonalContactFrame::FirstName)->GetValue() == "Bob"; }, 20s))
      << editor->GetMessageText();
  testsupport::gui::SaveScreenshot(*editor, "contacts-editor-from-row");
  ClickOn(*RowOf("Bob Sandbox")->GetEditButton());
  PumpUntil([&] { return editor->IsActive(); }, 2s);
  EXPECT_EQ(editors_->GetFrameCount(), 1u);
  editor->Close();
  ASSERT_TRUE(PumpUntil([&] { return editors_->GetFrameCount() == 0; }));

  // Deleting asks first; "No" sends nothing, "Yes" deletes.
  ClickOn(*RowOf("Bob Sandbox")->GetDeleteButton());
  ASSERT_TRUE(PumpUntil([&] { return list_->Operations().GetOpenConfirmation() != nullptr; }));
  MessageDialog* question = list_->Operations().GetOpenConfirmation();
  EXPECT_EQ(question->GetTitle(), "Delete Contact?");
  testsupport::gui::SaveScreenshot(*question, "contacts-delete-question");
  ClickOn(*wxWindow::FindWindowById(wxID_NO, question));
  ASSERT_TRUE(PumpUntil([&] { return list_->Operations().GetOpenConfirmation() == nullptr; }));
  ClickOn(*RowOf("Bob Sandbox")->GetDeleteButton());
  ASSERT_TRUE(PumpUntil([&] { return list_->Operations().GetOpenConfirmation() != nullptr; }));
  ClickOn(*wxWindow::FindWindowById(wxID_YES, list_->Operations().GetOpenConfirmation()));
  ASSERT_TRUE(PumpUntil([&] { return HasNotice(L"Bob Sandbox was deleted"); }, 20s))
      << ::testing::PrintToString(Notices());
  std::size_t deletes = 0;
  for (const auto& request : server_.Requests()) {
    if (request.method == "DELETE") ++deletes;
  }
  EXPECT_EQ(deletes, 1u);
}

// The calendar's look as the clock moves towards, past and away from an
// event, with the threshold read as at least 10 minutes.
TEST(ContactListRules, TheCalendarButtonFollowsTheClock) {
  using Look = gui::contact_rules::CalendarLook;
  const auto now = boost::posix_time::ptime(boost::gregorian::date(2030, 1, 1), boost::posix_time::hours(9));
  struct Case {
    const char* what;
    std::optional<std::pair<std::wstring, std::wstring>> event;
    int exchange;
    int threshold;
    Look::Kind kind;
    std::optional<std::int64_t> recheck;
  };
  const std::vector<Case> cases = {
      {"two hours away", std::pair{L"2030-01-01T11:00:00Z", L"BUSY"}, 0, 3600, Look::kHidden, 3600000},
      {"half an hour away", std::pair{L"2030-01-01T09:30:00Z", L"BUSY"}, 0, 3600, Look::kSoonBusy, 1800000},
      {"exactly a threshold away", std::pair{L"2030-01-01T10:00:00Z", L"BUSY"}, 0, 3600, Look::kSoonBusy, 3600000},
      {"starting now", std::pair{L"2030-01-01T09:00:00Z", L"BUSY"}, 0, 3600, Look::kBusy, std::nullopt},
      {"ongoing and free", std::pair{L"2030-01-01T08:55:00Z", L"fREE"}, 0, 3600, Look::kSoonBusy, std::nullopt},
      {"milliseconds", std::pair{L"2030-01-01T09:30:00.250Z", L"BUSY"}, 0, 3600, Look::kSoonBusy, 1800000},
      {"threshold 300 is 600", std::pair{L"2030-01-01T09:15:00Z", L"BUSY"}, 0, 300, Look::kHidden, 300000},
      {"unreadable start", std::pair{L"tomorrow", L"BUSY"}, 1, 3600, Look::kHidden, std::nullopt},
      {"Exchange busy", std::nullopt, 1, 3600, Look::kBusy, std::nullopt},
      {"Exchange soon busy", std::nullopt, 2, 3600, Look::kSoonBusy, std::nullopt},
      {"Exchange nothing", std::nullopt, 0, 3600, Look::kHidden, std::nullopt},
  };
  for (const Case& c : cases) {
    const Look look = gui::contact_rules::DecideCalendar(c.event, c.exchange, now, c.threshold);
    EXPECT_EQ(look.kind, c.kind) << c.what;
    EXPECT_EQ(look.recheckMs, c.recheck) << c.what;
  }
  EXPECT_EQ(gui::contact_rules::SoonBusyText(3600),
            L"Exchange: The user will be busy within 60 minutes.\nClick to open today's calendar.");
}

// bob's meeting in half an hour: his row's calendar button says so, turns
// busy when the meeting starts and opens his calendar.
TEST_F(ContactListWindowTest, TheCalendarButtonShowsAComingMeetingAndOpensTheCalendar) {
  Serve(lists_.ListUri("alice-contacts"),
        "<features><feature><name>calendarIntegration</name><enabled>true</enabled></feature></features>");
  const std::string start = brisol::WideToUtf8(mdl::ToIsoDateTimeString(now_ + boost::posix_time::minutes(30)));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"),
      *BobsDocument("<vx:calendar-event start-time=\"" + start + "\" busy-type=\"BUSY\"/>"), L"presence", 600,
      std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] {
    gui::ContactListItem* bob = RowOf("Bob Sandbox");
    return bob && bob->GetCalendarButton()->IsShownOnScreen();
  }, 20s));
  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  EXPECT_EQ(bob->GetCalendarLook().kind, gui::contact_rules::CalendarLook::kSoonBusy);
  EXPECT_EQ(bob->GetCalendarButton()->GetToolTipText(),
            "Exchange: The user will be busy within 60 minutes.\nClick to open today's calendar.");
  EXPECT_FALSE(RowOf("Carol")->GetCalendarButton()->IsShown());
  Screenshot("contacts-calendar-soon-busy");

  now_ += boost::posix_time::minutes(30);
  timers_.Advance(30 * 60 * 1000);
  ASSERT_TRUE(PumpUntil([&] {
    return RowOf("Bob Sandbox")->GetCalendarLook().kind == gui::contact_rules::CalendarLook::kBusy;
  }));
  EXPECT_EQ(RowOf("Bob Sandbox")->GetCalendarButton()->GetToolTipText(),
            "Exchange: The user is busy.\nClick to open today's calendar.");

  ClickOn(*RowOf("Bob Sandbox")->GetCalendarButton());
  ASSERT_TRUE(PumpUntil([&] {
    gui::CalendarPopupOpener* opener = RowOf("Bob Sandbox")->GetCalendarOpener();
    return opener && opener->GetPopup() && opener->GetPopup()->IsShownOnScreen();
  })) << [&] {
    gui::CalendarPopupOpener* opener = RowOf("Bob Sandbox")->GetCalendarOpener();
    exchange::ExchangeSettings found;
    return !opener ? std::string("no opener") : "source " + std::to_string(static_cast<int>(opener->ChooseSource(
        {L"bob@127.0.0.1", L"Bob", L"", L""}, found))) + (opener->GetPopup() ? " popup" : " none");
  }();
  testsupport::gui::SaveScreenshot(*RowOf("Bob Sandbox")->GetCalendarOpener()->GetPopup(), "contacts-calendar-popup");
}


// bob's presence with an intercom device beside the one he chats with.
std::unique_ptr<mdl::PidfContents> IntercomDocument() {
  auto document = ChattyDocument(L"available", L"");
  mdl::PidfTuple intercom(L"2");
  intercom.SetOpen(true);
  intercom.SetContact(resip::Uri(resip::Data("sip:bob-desk@127.0.0.1;intercom=true")));
  document->AddTuple(L"2", intercom);
  return document;
}

// bob's presence names an intercom device: his row's intercom button calls
// it, to be answered at once; carol, who names none, has no such button. The
// dial buttons show the device calls are made with and follow a new choice.
TEST_F(ContactListWindowTest, TheIntercomButtonCallsTheIntercomDeviceAndDialShowsTheDevice) {
  Serve(lists_.ListUri("alice-contacts"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"), *IntercomDocument(), L"presence", 600,
      std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "available"; }, 20s));

  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->AreButtonsShown(); }));
  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  ASSERT_TRUE(bob->GetIntercomButton()->IsShownOnScreen());
  EXPECT_EQ(bob->GetIntercomButton()->GetToolTipText(), "Start Intercom");
  EXPECT_FALSE(RowOf("Carol")->GetIntercomButton()->IsShown());
  EXPECT_EQ(bob->GetDialImage(), L"phone_small_n.png");
  EXPECT_NE(bob->GetDialButton()->GetToolTipText().Find("(Call Using Vozerudiv)"), wxNOT_FOUND)
      << bob->GetDialButton()->GetToolTipText();
  Screenshot("contacts-row-intercom");

  ClickOn(*bob->GetIntercomButton());
  ASSERT_TRUE(PumpUntil([&] { return !localCalls_.outgoing.empty(); }));
  ASSERT_EQ(localCalls_.outgoing.size(), 1u);
  const std::string& intercom = localCalls_.outgoing.front();
  EXPECT_NE(intercom.find("sip:bob-desk@127.0.0.1;intercom=true"), std::string::npos) << intercom;
  EXPECT_NE(intercom.find("Bob Sandbox"), std::string::npos) << intercom;
  EXPECT_EQ(intercom.substr(intercom.size() - 12), " auto-answer") << intercom;
  EXPECT_TRUE(calls_.targets.empty());

  // Calls made with the desk phone from now on: the dial buttons say so.
  settings_->SetString(L"/advanced-call-options/answer-place-type", L"desktop");
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetDialImage() == L"device_deskphone_shadow_n.png"; }))
      << brisol::WideToUtf8(RowOf("Bob Sandbox")->GetDialImage());
  EXPECT_EQ(RowOf("Carol")->GetDialImage(), L"device_deskphone_shadow_n.png");
  EXPECT_NE(RowOf("Bob Sandbox")->GetDialButton()->GetToolTipText().Find("(Call Using Desktop phone)"), wxNOT_FOUND)
      << RowOf("Bob Sandbox")->GetDialButton()->GetToolTipText();
  Screenshot("contacts-dial-with-deskphone");
}

// The server turns CTI version 5 on: the dial buttons show the device
// chosen for calls at once (not only at the next change of that choice),
// and follow the choice from then on; turned off, the answer place again.
TEST_F(ContactListWindowTest, ANewConfigurationWithCtiV5ShowsTheChosenDeviceOnTheDialButtons) {
  Serve(lists_.ListUri("alice-contacts"));
  for (const auto& [id, type, name] : {std::tuple{L"desk-7", L"DESKPHONE", L"Desk 7"},
                                       std::tuple{L"mobile-2", L"MOBILE", L"Work mobile"}}) {
    auto device = boost::make_shared<mdl::CTIDeviceInfo>();
    device->deviceId = id;
    device->deviceType = type;
    device->deviceName = name;
    devices_.list.push_back(device);
  }
  settings_->SetString(L"/advanced-call-options/device-info-device-id", L"desk-7");
  SignInAndShow();
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->AreButtonsShown(); }));
  EXPECT_EQ(RowOf("Bob Sandbox")->GetDialImage(), L"phone_small_n.png");
  const auto tip = [&](const char* name) { return RowOf(name)->GetDialButton()->GetToolTipText().utf8_string(); };

  const auto before = boost::make_shared<mdl::RemoteSettings>();
  configurations_.current = boost::make_shared<mdl::RemoteSettings>(
      R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>alice</user-id>)"
      R"(<features><feature><name>ctiv5</name><enabled>true</enabled></feature></features>)"
      R"(</user-settings><sip-server-settings><domain>127.0.0.1</domain></sip-server-settings></user-info>)");
  ASSERT_TRUE(configurations_.current->IsCtiv5Enabled());
  configurations_.changed(*configurations_.current, *before, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetDialImage() == L"device_deskphone_shadow_n.png"; }))
      << brisol::WideToUtf8(RowOf("Bob Sandbox")->GetDialImage());
  EXPECT_EQ(RowOf("Carol")->GetDialImage(), L"device_deskphone_shadow_n.png");
  EXPECT_NE(tip("Bob Sandbox").find("(Call Using Desk 7)"), std::string::npos) << tip("Bob Sandbox");
  Screenshot("contacts-dial-with-cti-device");

  // The user picks the mobile.
  settings_->SetString(L"/advanced-call-options/device-info-device-id", L"mobile-2");
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetDialImage() == L"device_mobile_shadow_n.png"; }))
      << brisol::WideToUtf8(RowOf("Bob Sandbox")->GetDialImage());
  EXPECT_NE(tip("Carol").find("(Call Using Work mobile)"), std::string::npos) << tip("Carol");

  // Off again: the answer place ("soft": this program).
  const auto ctiv5 = configurations_.current;
  configurations_.current = before;
  configurations_.changed(*before, *ctiv5, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetDialImage() == L"phone_small_n.png"; }))
      << brisol::WideToUtf8(RowOf("Bob Sandbox")->GetDialImage());
  EXPECT_NE(tip("Bob Sandbox").find("(Call Using Vozerudiv)"), std::string::npos) << tip("Bob Sandbox");
}

// With the compact layout each contact is one line (presence mark, name,
// activity, note) without the picture; an opened row shows everything, and
// closed it is one line again. The list follows the setting as it changes.
TEST_F(ContactListWindowTest, TheCompactLayoutShowsAContactOnOneLineAndAnOpenedRowInFull) {
  Serve(lists_.ListUri("alice-contacts"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"), *ChattyDocument(L"available", L"At the desk"),
      L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "available"; }, 20s));
  const int fullHeight = RowOf("Bob Sandbox")->GetSize().y;
  const int carolHeight = RowOf("Carol")->GetSize().y;
  EXPECT_TRUE(RowOf("Bob Sandbox")->GetAvatar()->IsShownOnScreen());
  EXPECT_FALSE(RowOf("Bob Sandbox")->GetCompactNameText()->IsShownOnScreen());

  settings_->SetString(L"/general/compact-contact-list", L"1");
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox") && RowOf("Bob Sandbox")->IsCompact(); }));
  for (const char* name : {"Bob Sandbox", "Carol"}) {
    gui::ContactListItem* row = RowOf(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_TRUE(row->IsCompact()) << name;
    EXPECT_FALSE(row->GetAvatar()->IsShownOnScreen()) << name;
    EXPECT_FALSE(row->GetNameText()->IsShownOnScreen()) << name;
    EXPECT_TRUE(row->GetCompactNameText()->IsShownOnScreen()) << name;
    EXPECT_EQ(row->GetCompactNameText()->GetLabel().utf8_string(), name);
  }
  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  EXPECT_EQ(bob->GetCompactActivityText()->GetLabel(), "available");
  EXPECT_TRUE(bob->GetCompactActivityText()->IsShownOnScreen());
  EXPECT_EQ(bob->GetCompactNoteText()->GetLabel(), "At the desk");
  EXPECT_TRUE(bob->GetCompactNoteText()->IsShownOnScreen());
  EXPECT_FALSE(bob->GetNoteText()->IsShown());
  EXPECT_TRUE(bob->GetCompactStatusImage()->IsShownOnScreen());
  // One line: shorter than the picture's row, and the rows in view sit one
  // under the other at that height.
  EXPECT_LT(bob->GetSize().y, fullHeight);
  EXPECT_LT(RowOf("Carol")->GetSize().y, carolHeight);
  EXPECT_EQ(RowOf("Carol")->GetPosition().y, bob->GetPosition().y + bob->GetSize().y);
  // The name, the activity and the note side by side.
  const wxRect nameRect = bob->GetCompactNameText()->GetScreenRect();
  const wxRect activityRect = bob->GetCompactActivityText()->GetScreenRect();
  const wxRect noteRect = bob->GetCompactNoteText()->GetScreenRect();
  EXPECT_LT(nameRect.GetRight(), activityRect.GetLeft());
  EXPECT_LT(activityRect.GetRight(), noteRect.GetLeft());
  EXPECT_LE(std::abs((nameRect.GetTop() + nameRect.GetBottom()) - (activityRect.GetTop() + activityRect.GetBottom())), 6);
  Screenshot("contacts-compact");

  // His presence changes: the compact line follows.
  publication->Update(*ChattyDocument(L"away", L"In the lab"));
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetCompactNoteText()->GetLabel() == "In the lab"; }, 20s));
  EXPECT_EQ(RowOf("Bob Sandbox")->GetCompactActivityText()->GetLabel(), "away");
  EXPECT_TRUE(RowOf("Bob Sandbox")->IsCompact());

  // Opened by a click on the name: the whole row.
  ClickOn(*RowOf("Bob Sandbox")->GetCompactNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->IsExpanded(); }));
  bob = RowOf("Bob Sandbox");
  EXPECT_FALSE(bob->IsCompact());
  EXPECT_TRUE(bob->GetAvatar()->IsShownOnScreen());
  EXPECT_TRUE(bob->GetNameText()->IsShownOnScreen());
  EXPECT_FALSE(bob->GetCompactNameText()->IsShownOnScreen());
  EXPECT_TRUE(RowOf("Carol")->IsCompact());
  Screenshot("contacts-compact-opened");
  ClickOn(*bob->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return !RowOf("Bob Sandbox")->IsExpanded(); }));
  EXPECT_TRUE(RowOf("Bob Sandbox")->IsCompact());
  EXPECT_FALSE(RowOf("Bob Sandbox")->GetAvatar()->IsShownOnScreen());

  // Back to the full layout.
  settings_->SetString(L"/general/compact-contact-list", L"0");
  ASSERT_TRUE(PumpUntil([&] { return !RowOf("Bob Sandbox")->IsCompact() && !RowOf("Carol")->IsCompact(); }));
  EXPECT_TRUE(RowOf("Carol")->GetAvatar()->IsShownOnScreen());
  EXPECT_EQ(RowOf("Carol")->GetSize().y, carolHeight);
}

// The "Transfer to here" menu: the contact's own entry, the record's
// numbers once each (mobile ones only for the user's own contacts), the
// voicemail entry only when asked for.
TEST(ContactListRules, TheTransferMenuListsEachNumberOnce) {
  mdl::ContactInfo record;
  record.preferredNumber = L"100";
  record.workNumbers = {{L"100", L"work"}, {L"200", L"work"}};
  record.homeNumbers = {{L"300", L"home"}};
  record.mobileNumbers = {{L"400", L"mobile"}};
  record.otherNumbers = {{L"500", L"other"}, {L"300", L"other"}};
  using Entry = rules::TransferEntry;
  struct Case {
    const char* what;
    std::wstring own;
    const mdl::ContactInfo* record;
    bool mobile;
    std::wstring voicemail;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"no record: the contact itself", L"bob@127.0.0.1", nullptr, false, L"",
       {{1001, L"bob@127.0.0.1 (Preferred)", L"bob@127.0.0.1"}}},
      {"the record's numbers, the preferred first", L"bob@127.0.0.1", &record, false, L"",
       {{1001, L"bob@127.0.0.1 (Preferred)", L"bob@127.0.0.1"},
        {1002, L"100", L"100"},
        {1003, L"200", L"200"},
        {1004, L"300", L"300"},
        {1005, L"500", L"500"}}},
      {"the own number is not repeated; mobiles of a personal contact", L"200", &record, true, L"To voicemail",
       {{1001, L"200 (Preferred)", L"200"},
        {1002, L"100", L"100"},
        {1003, L"300", L"300"},
        {1004, L"400", L"400"},
        {1005, L"500", L"500"},
        {1000, L"To voicemail", L""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules::TransferMenuEntries(c.own, c.record, c.mobile, L" (Preferred)", c.voicemail), c.entries) << c.what;
  }
  // Twenty numbers at most: the ids up to 1021.
  mdl::ContactInfo many;
  for (int i = 0; i < 30; ++i) many.otherNumbers.push_back({std::to_wstring(1000 + i), L"other"});
  const auto entries = rules::TransferMenuEntries(L"", &many, false, L" (Preferred)", L"");
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries.back().id, rules::kLastTransferNumberId);
  EXPECT_FALSE(rules::HasVoicemail(L"internal"));
  EXPECT_FALSE(rules::HasVoicemail(L"fnr"));
  EXPECT_TRUE(rules::HasVoicemail(L"127.0.0.1"));
}

// A call waits for its target: bob's "Transfer to here" (his record known)
// opens the menu of his numbers, and the one picked gets the call; a call
// that came as a camp-on is placed on bob's queue instead once he is in a
// call, by the button that then stands in for the transfer.
TEST_F(ContactListWindowTest, TheTransferMenuHandsTheCallToANumberAndABusyContactTakesACampOn) {
  Serve(lists_.ListUri("alice-contacts"));
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"), *ChattyDocument(L"available", L""),
      L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] { return Activity("Bob Sandbox") == "available"; }, 20s));
  // Opened, his record comes.
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->IsSelected(); }));
  ClickOn(*RowOf("Bob Sandbox")->GetNameText());
  const auto bobContact = list_->GetShownContacts().at(0);
  ASSERT_TRUE(WaitMoving([&] { return list_->TransferEntries(*bobContact).size() > 1; }));
  const auto entries = list_->TransferEntries(*bobContact);
  EXPECT_EQ(entries.front().id, rules::kTransferToPreferredId);
  EXPECT_EQ(entries.at(1).label, L"+46 10 100 00 00");

  auto waiting = boost::make_shared<CallChannel>();
  ASSERT_TRUE(appState_.SetTransferStarted(waiting.get()));
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetTransferButton()->IsShownOnScreen(); }));
  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  EXPECT_FALSE(bob->GetCampOnButton()->IsShown());
  ASSERT_TRUE(testsupport::gui::WaitPlaced(*bob->GetTransferButton()));
  std::vector<std::string> shown;
  bool opened = false;
  bob->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    if (opened || !event.GetMenu()) return;
    opened = true;
    for (const wxMenuItem* item : event.GetMenu()->GetMenuItems()) shown.push_back(item->GetItemLabelText().utf8_string());
    wxTheApp->CallAfter([] {
      // The second entry: bob's first number.
      for (int i = 0; i < 2; ++i) testsupport::gui::PressKey(WXK_DOWN);
      testsupport::gui::PressKey(WXK_RETURN);
    });
  });
  ClickOn(*bob->GetTransferButton());
  ASSERT_TRUE(PumpUntil([&] { return !waiting->actions.empty(); }, 20s));
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.at(1), "+46 10 100 00 00");
  EXPECT_EQ(waiting->actions.front().rfind(L"TransferTo:+46101000000", 0), 0u)
      << brisol::WideToUtf8(waiting->actions.front());
  appState_.SetTransferFinished();

  // A call that came as a camp-on, while bob is in a call.
  auto campOn = boost::make_shared<CallChannel>();
  campOn->campOnCall = true;
  ASSERT_TRUE(appState_.SetTransferStarted(campOn.get()));
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetTransferButton()->IsShown(); }));
  EXPECT_FALSE(RowOf("Bob Sandbox")->GetCampOnButton()->IsShown());
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("subscribe dialog alice-contacts"); }, 20s)) << lists_.Events();
  const auto lamp = PublishBobInACall();
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox")->GetCampOnButton()->IsShownOnScreen(); }, 20s))
      << lists_.Events();
  EXPECT_FALSE(RowOf("Bob Sandbox")->GetTransferButton()->IsShown());
  // carol, not in a call, still takes a transfer.
  EXPECT_TRUE(RowOf("Carol")->GetTransferButton()->IsShown());
  Screenshot("contacts-camp-on");
  ASSERT_TRUE(testsupport::gui::WaitPlaced(*RowOf("Bob Sandbox")->GetCampOnButton()));
  ClickOn(*RowOf("Bob Sandbox")->GetCampOnButton());
  ASSERT_TRUE(PumpUntil([&] { return !campOn->actions.empty(); }));
  EXPECT_EQ(campOn->actions, std::vector<std::wstring>{L"CampOnTo:bob@127.0.0.1:1"});
  EXPECT_EQ(appState_.GetTransferChannel(), nullptr);
}

// A compact row takes the note of a colleague whose presence lets alice
// change it, as the full row does: typed in place, sent with Enter.
TEST_F(ContactListWindowTest, ACompactRowTakesANoteAliceMayChange) {
  Serve(lists_.ListUri("alice-contacts"),
        "<features><feature><name>presenceUntilNextWorkingDay</name><enabled>true</enabled></feature></features>");
  const auto publication = colleagues_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("bob")), colleagues_.Profile("bob"),
      *BobsDocument("<vx:update type=\"note\"/><dm:note>At the desk</dm:note>"), L"presence", 600, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("backend presence bob notify"); }, 20s)) << lists_.Events();
  activityMenus_ = [this](const std::wstring&) {
    gui::ActivityMenuServices menu;
    menu.remoteSettings = [this] { return account_->GetRemoteSettings(); };
    menu.presenceSetter = std::make_unique<gui::PresenceSetter>(*account_);
    return menu;
  };
  settings_->SetString(L"/general/compact-contact-list", L"1");
  SignInAndShow();
  ASSERT_TRUE(PumpUntil([&] {
    const gui::ContactListItem* bob = RowOf("Bob Sandbox");
    return bob->GetCompactNoteEdit()->IsShownOnScreen() && bob->GetCompactNoteEdit()->GetValue() == "At the desk";
  }, 20s));
  EXPECT_TRUE(RowOf("Bob Sandbox")->IsCompact());
  EXPECT_FALSE(RowOf("Bob Sandbox")->GetNoteEdit()->IsShown());
  EXPECT_FALSE(RowOf("Bob Sandbox")->GetCompactNoteText()->IsShown());
  EXPECT_FALSE(RowOf("Carol")->GetCompactNoteEdit()->IsShown());

  const std::string resource = "/api/contacts/info/127.0.0.1/bob@127.0.0.1/presence";
  server_.Script("PUT", resource, testsupport::FakeAnswer(200));
  gui::TextEditControl* note = RowOf("Bob Sandbox")->GetCompactNoteEdit();
  ClickOn(*note);
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == note; }));
  note->SelectAll();
  testsupport::gui::TypeText("Lunch");
  ASSERT_TRUE(PumpUntil([&] { return note->GetValue() == "Lunch"; })) << note->GetValue();
  testsupport::gui::PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !server_.RequestsTo(resource).empty(); })) << server_.Log();
  const std::string sent = server_.RequestsTo(resource).at(0).body;
  EXPECT_NE(sent.find("<note>Lunch</note>"), std::string::npos) << sent;
  Screenshot("contacts-compact-note");
}

// "Transfer to here" at carol, who is not in a call, for a call that came
// as a camp-on: the attendant view camps it on at her (it waits again
// there), unless that view keeps blind-transferred calls until they
// complete; elsewhere it is handed over blind.
TEST_F(ContactListWindowTest, TransferToHereCampsACampOnCallOnAtAFreeContactInTheAttendantView) {
  struct Case {
    const char* what;
    std::wstring view;
    bool keep;
    std::wstring action;
  };
  const std::vector<Case> cases = {
      {"attendant view: camped on, not held", L"Attendant", false, L"CampOnTo:carol@127.0.0.1:0"},
      {"attendant view keeping transfers: blind, kept", L"Attendant", true, L"TransferTo:carol@127.0.0.1:00100"},
      {"another view: blind, held until it is done", L"Standard", false, L"TransferTo:carol@127.0.0.1:00110"},
  };
  // The keyboard helper's blind transfer reads the same setting.
  struct HelperServices {
    explicit HelperServices(mdl::ISettingsManager* settings) {
      services.settings = settings;
      gui::MenuKeyboardHelper::SetServices(&services);
    }
    ~HelperServices() { gui::MenuKeyboardHelper::SetServices(nullptr); }
    gui::MenuKeyboardHelper::Services services;
  } helper(settings_.get());
  Serve(lists_.ListUri("alice-contacts"));
  InView(L"Attendant");
  SignInAndShow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view_->name = c.view;
    settings_->SetString(L"/general/keep-blind-transferred-calls-in-attendant-view-until-completed",
                         c.keep ? L"1" : L"0");
    auto waiting = boost::make_shared<CallChannel>();
    waiting->campOnCall = true;
    ASSERT_TRUE(appState_.SetTransferStarted(waiting.get()));
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Carol")->GetTransferButton()->IsShownOnScreen(); }));
    EXPECT_FALSE(RowOf("Carol")->GetCampOnButton()->IsShown());
    if (c.view == L"Attendant" && !c.keep) Screenshot("contacts-transfer-to-here-camp-on");
    // The button shows as the transfer starts, and takes a click once the
    // toolkit has placed it there too (its row's buttons grew by it).
    ASSERT_TRUE(testsupport::gui::WaitPlaced(*RowOf("Carol")->GetTransferButton()));
    // Her own entry when her numbers are there.
    const MenuPick pick(*RowOf("Carol"), 1);
    ClickOn(*RowOf("Carol")->GetTransferButton());
    ASSERT_TRUE(PumpUntil([&] { return !waiting->actions.empty(); }, 20s));
    EXPECT_EQ(waiting->actions, std::vector<std::wstring>{c.action});
    if (appState_.GetTransferChannel()) appState_.SetTransferFinished();
    ASSERT_TRUE(PumpUntil([&] { return !RowOf("Carol")->GetTransferButton()->IsShown(); }));
  }
}

// In the attendant view the Attendant menu's blind transfer (keypad *) hands
// the one call in progress to the contact selected in the Contacts tab.
TEST_F(ContactListWindowTest, TheAttendantsBlindTransferGoesToTheContactSelectedInTheView) {
  Serve(lists_.ListUri("alice-contacts"));
  SignInAndShow();
  auto call = boost::make_shared<CallChannel>();
  call->SetState(mdl::ILocalCallChannel::StateConnected, L"Ongoing");
  doubles::LocalCallManagerDouble talking;
  talking.known = {call};
  gui::MenuKeyboardHelper::Services helper;
  helper.localCallManager = &talking;
  helper.settings = settings_.get();
  gui::MenuKeyboardHelper::SetServices(&helper);
  struct Unset {
    ~Unset() { gui::MenuKeyboardHelper::SetServices(nullptr); }
  } unset;

  gui::FrameServices services;
  services.settings = settings_.get();
  services.account = account_.get();
  services.localCalls = &talking;
  services.timers = &timers_;
  auto* view = new gui::StandardView2(services, gui::StandardViewServices());
  struct Close {
    gui::StandardView2* view;
    ~Close() { view->Destroy(); }
  } close{view};
  view->Construct();
  view->SetLayout(gui::StandardView2::LayoutAttendant);
  view->SetSize(view->FromDIP(wxSize(1100, 700)));
  view->Show();
  view->OnUserAccountEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedIn));
  view->OnRemoteSettingsUpdated(*account_->GetRemoteSettings(), mdl::RemoteSettings());
  gui::ContactListWindow* contacts = view->GetContactListWindow();
  ASSERT_NE(nullptr, contacts);
  const auto carol = [&]() -> gui::ContactListItem* {
    for (gui::ListItem* window : contacts->GetVisibleRowWindows()) {
      auto* row = dynamic_cast<gui::ContactListItem*>(window);
      if (row && row->GetNameText()->GetLabel() == "Carol") return row;
    }
    return nullptr;
  };
  ASSERT_TRUE(WaitMoving([&] { return carol() && carol()->IsShownOnScreen(); }));
  EXPECT_EQ(nullptr, view->GetSelectedContact()) << "nobody picked yet";

  ClickOn(*carol()->GetNameText());
  ASSERT_TRUE(PumpUntil([&] { return view->GetSelectedContact() != nullptr; }));
  EXPECT_EQ(L"Carol", view->GetSelectedContact()->GetDisplayName());
  testsupport::gui::SaveScreenshot(*view, "attendant-view-contact-picked-for-blind-transfer");
  wxCommandEvent key(wxEVT_MENU, gui::cmd::kAttendantBlindTransfer);
  view->ProcessWindowEvent(key);
  ASSERT_TRUE(PumpUntil([&] { return !call->actions.empty(); }));
  EXPECT_EQ(call->actions, std::vector<std::wstring>{L"TransferTo:carol@127.0.0.1:00000"});
}

// The attendant's keys move the focus through the contacts, past the
// headings, and start at the first contact when none has it.
TEST_F(ContactListWindowTest, TheAttendantKeysMoveThroughTheContacts) {
  Serve(lists_.ListUri("alice-contacts"));
  SignInAndShow();
  const auto focused = [&] {
    const auto contact = list_->GetFocusedContact();
    return contact ? brisol::WideToUtf8(contact->GetDisplayName()) : std::string("(none)");
  };
  struct Step {
    gui::MenuAttendantOperation key;
    std::string focused;
  };
  using Key = gui::MenuAttendantOperation;
  for (const Step& step : std::vector<Step>{{Key::ContactsUp, "Bob Sandbox"},
                                            {Key::ContactsDown, "Carol"},
                                            {Key::ContactsDown, "Carol"},
                                            {Key::ContactsUp, "Bob Sandbox"},
                                            {Key::ContactsUp, "Bob Sandbox"},
                                            {Key::CallsDown, "Bob Sandbox"}}) {
    list_->OnAttendantOperation(step.key);
    EXPECT_TRUE(PumpUntil([&] { return focused() == step.focused; })) << focused();
  }
  ASSERT_TRUE(PumpUntil([&] { return RowOf("Bob Sandbox") && RowOf("Bob Sandbox")->HasFocus(); }));
}

// A window that drags a call of this device, as a call row does.
class CallSource : public wxWindow {
 public:
  CallSource(wxWindow* parent, std::wstring callId)
      : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(160, 60)), callId_(std::move(callId)) {
    SetBackgroundColour(wxColour(220, 235, 250));
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
      pressed_ = true;
      event.Skip();
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
      event.Skip();
      if (!pressed_ || !event.LeftIsDown()) return;
      pressed_ = false;
      gui::TransferDataObject data(callId_);
      wxDropSource source(data, this);
      dragging = true;
      source.DoDragDrop(wxDrag_DefaultMove);
      dragging = false;
    });
  }
  bool dragging = false;

 private:
  std::wstring callId_;
  bool pressed_ = false;
};

// A call dragged onto bob's row is handed to him (blind) with a notice; one
// that came as a camp-on is placed on his queue while he is in a call; an
// ended call is not. bob's row dragged into an SMS window makes him one of
// its recipients.
TEST_F(ContactListWindowTest, ACallDroppedOnARowGoesToTheContactAndARowDroppedOnAnSmsWindowIsARecipient) {
  Serve(lists_.ListUri("alice-contacts"));
  SignInAndShow();
  auto call = boost::make_shared<CallChannel>();
  call->id = L"call-7";
  call->SetRemote(L"Anna Berg", L"anna@example.com");
  call->Move(mdl::ILocalCallChannel::StateConnected, L"Connected");
  localCalls_.known = {call};
  auto* calls = new wxFrame(nullptr, wxID_ANY, "Calls", wxPoint(510, 30), wxSize(200, 120));
  auto* source = new CallSource(calls, L"call-7");
  calls->SetSizer(new wxBoxSizer(wxVERTICAL));
  calls->GetSizer()->Add(source, 1, wxEXPAND);
  calls->Layout();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*calls));
  gui::ContactListItem* bob = RowOf("Bob Sandbox");
  const wxPoint from = source->GetScreenRect().GetPosition() + wxPoint(40, 30);
  const wxPoint onto = bob->GetNameText()->GetScreenRect().GetPosition() + wxPoint(10, 5);
  EXPECT_TRUE(testsupport::gui::DragPointer(from, onto, testsupport::gui::ScreenScale(*source),
                                            [source] { return source->dragging; }));
  ASSERT_TRUE(PumpUntil([&] { return !call->actions.empty(); }));
  EXPECT_EQ(call->actions.front().rfind(L"TransferTo:bob@127.0.0.1:", 0), 0u)
      << brisol::WideToUtf8(call->actions.front());
  EXPECT_TRUE(HasNotice(L"Blind transfer: Anna Berg to Bob Sandbox")) << ::testing::PrintToString(Notices());
  calls->Destroy();

  // Through the drop's own entry: a camp-on call at a busy bob, an ended call.
  const auto bobContact = list_->GetShownContacts().at(0);
  call->actions.clear();
  call->campOnCall = true;
  ASSERT_TRUE(PumpUntil([&] { return lists_.HasEvent("subscribe dialog alice-contacts"); }, 20s)) << lists_.Events();
  const auto lamp = PublishBobInACall();
  ASSERT_TRUE(PumpUntil([&] { return bobContact->HasActiveDialogs(); }, 20s)) << lists_.Events();
  EXPECT_TRUE(list_->TakeDroppedCall(*bobContact, L"call-7"));
  EXPECT_EQ(call->actions, std::vector<std::wstring>{L"CampOnTo:bob@127.0.0.1:1"});
  call->actions.clear();
  call->Move(mdl::ILocalCallChannel::StateTerminated, L"Ended");
  EXPECT_FALSE(list_->TakeDroppedCall(*bobContact, L"call-7"));
  EXPECT_FALSE(list_->TakeDroppedCall(*bobContact, L"no-such-call"));
  EXPECT_TRUE(call->actions.empty());

  // bob's row into an SMS window that has no recipient yet.
  smsFrames_->OpenSmsGroupFrame({});
  gui::SmsFrame* window = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (wxWindow* top : wxTopLevelWindows) {
      if (auto* sms = dynamic_cast<gui::SmsFrame*>(top)) window = sms;
    }
    return window && window->IsShownOnScreen();
  }));
  window->Move(510, 30);
  ASSERT_TRUE(PumpUntil([&] { return window->GetPosition() == wxPoint(510, 30); }));
  EXPECT_TRUE(window->GetRows().empty());
  bob = RowOf("Bob Sandbox");
  const wxPoint name = bob->GetNameText()->GetScreenRect().GetPosition() + wxPoint(10, 5);
  const wxPoint into = window->GetScreenRect().GetPosition() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2);
  EXPECT_TRUE(testsupport::gui::DragPointer(name, into, testsupport::gui::ScreenScale(*bob), {}));
  ASSERT_TRUE(PumpUntil([&] { return window->GetRows().size() == 1; }));
  EXPECT_EQ(window->GetTitle(), "SMS Bob Sandbox");
  EXPECT_NE(window->GetRows().front()->GetRowText().find(L"Bob Sandbox"), std::wstring::npos);
  testsupport::gui::SaveScreenshot(*window, "contacts-dragged-into-sms");
  // Not a click: bob's row was neither opened nor selected by the drag.
  EXPECT_FALSE(RowOf("Bob Sandbox")->IsExpanded());
}

}  // namespace contact_list_window_test
