// The launch button of the call row: the real launcher of the user's
// applications (its desktop's opening recorded), shown while an
// application has a shortcut, one launched at once, several offered in a
// menu, a failure told in a notice.
#include "call_row_fixture.h"
#include "calls/external_apps/external_application.h"
#include "calls/external_apps/external_application_launcher.h"

namespace {

using namespace calltest;

mdl::ExternalApplication App(const std::wstring& name, const std::wstring& uri, bool shortcut) {
  mdl::ExternalApplication app;
  app.description = name;
  app.launchUri = uri;
  app.showShortcut = shortcut;
  return app;
}

class LaunchButtonTest : public LocalCallRowTest {
 protected:
  void Configure(const mdl::ExternalApplications& apps) {
    settings_.SetString(L"/general/external-launch-parameter", mdl::SerializeExternalApplications(apps));
    mdl::ExternalApplicationLauncher::Desktop desktop;
    desktop.open = [this](const std::wstring& uri) {
      opened_.push_back(uri);
      return opens_;
    };
    launcher_ = std::make_unique<mdl::ExternalApplicationLauncher>(settings_, nullptr, desktop);
    services_.externalApplications = launcher_.get();
  }

  std::unique_ptr<mdl::ExternalApplicationLauncher> launcher_;
  std::vector<std::wstring> opened_;
  bool opens_ = true;
};

const std::wstring kCrm = L"crm://call?number=$CALLINGNUMBER";
const std::wstring kTickets = L"tickets://new?name=$CALLINGNAME";

// What the button offers for each list of applications, and what it opens.
TEST_F(LaunchButtonTest, TheButtonLaunchesTheOneShortcutOrOffersSeveralInAMenu) {
  struct Case {
    const char* title;
    mdl::ExternalApplications apps;
    bool shown;
    // Opened by a click on the button (one shortcut only).
    std::vector<std::wstring> clicked;
    std::vector<std::wstring> menu;
  };
  const std::wstring crmUri = L"crm://call?number=anna%40example.com";
  const Case cases[] = {
      {"no applications", {}, false, {}, {}},
      {"none with a shortcut", {App(L"CRM", kCrm, false)}, false, {}, {}},
      {"one with a shortcut", {App(L"Tickets", kTickets, false), App(L"CRM", kCrm, true)}, true, {crmUri}, {L"CRM"}},
      {"two with a shortcut",
       {App(L"CRM", kCrm, true), App(L"Tickets & Notes", kTickets, true)},
       true,
       {},
       {L"CRM", L"Tickets & Notes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Configure(c.apps);
    opened_.clear();
    channel_->Move(State::StateConnected, L"Connected");
    MakeRow();
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
    auto& button = Find("LaunchApplicationButton");
    EXPECT_EQ(button.IsShownOnScreen(), c.shown);
    EXPECT_EQ(button.GetToolTipText(), "Launch application");
    if (c.clicked.size() == 1) {
      ClickOn(button);
      ASSERT_TRUE(PumpUntil([&] { return !opened_.empty(); }));
      EXPECT_EQ(opened_, c.clicked);
    }
    wxMenu menu;
    row_->FillLaunchMenu(menu);
    std::vector<std::wstring> labels;
    for (std::size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
      const wxMenuItem* item = menu.FindItemByPosition(i);
      EXPECT_EQ(item->GetId(), gui::LocalCallListItem::kFirstLaunchEntry + static_cast<int>(i));
      labels.push_back(item->GetItemLabelText().ToStdWstring());
    }
    EXPECT_EQ(labels, c.menu);
    list_->RemoveItem(row_);
    PumpIdle();
  }
}

// An entry of the menu launches its application by its name: the second
// of two opens the tickets, with the caller's name in its address.
TEST_F(LaunchButtonTest, AMenuEntryLaunchesItsApplication) {
  Configure({App(L"CRM", kCrm, true), App(L"Tickets & Notes", kTickets, true)});
  channel_->Move(State::StateConnected, L"Connected");
  MakeRow();
  wxMenu menu;
  row_->FillLaunchMenu(menu);
  wxCommandEvent choice(wxEVT_MENU, gui::LocalCallListItem::kFirstLaunchEntry + 1);
  row_->GetEventHandler()->ProcessEvent(choice);
  EXPECT_EQ(opened_, std::vector<std::wstring>{L"tickets://new?name=Anna%20Berg"});
  testsupport::gui::SaveScreenshot(*frame_, "call-row-launch-button");
}

// A launch that fails (no program takes the address) is told in a notice
// that the user may close; the call goes on.
TEST_F(LaunchButtonTest, AFailedLaunchIsToldInANotice) {
  Configure({App(L"CRM", kCrm, true)});
  opens_ = false;
  channel_->Move(State::StateConnected, L"Connected");
  MakeRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  ClickOn(Find("LaunchApplicationButton"));
  ASSERT_TRUE(PumpUntil([&] { return !opened_.empty(); }));
  const mdl::LiveAidItem* notice = LastNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->GetText(), L"Failed to launch the application named CRM. Please check the URI");
  EXPECT_EQ(notice->GetIcon(), mdl::LiveAidItem::ExclamationIcon);
  EXPECT_TRUE(channel_->actions.empty()) << "nothing asked of the call";
  testsupport::gui::SaveScreenshot(*frame_, "call-row-launch-failed");
}

}  // namespace
