// The contact list's subscription notices in the live aid panel: a real
// contact list manager over played list subscriptions tells the standard
// handler, which posts the rows the user reads; the manager subscribes again.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "engine/contactlistmanager/test/list_rig.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/controls/abstract_panel.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_panel.h"
#include "ui/live_aid/live_aid_window.h"
#include "ui/live_aid/standard_live_aid_handler.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

class ContactListNoticesTest : public ::testing::Test, protected listtest::ListRig {
 protected:
  void SetUp() override {
    testlook::LoadPictures(look_, VOZERUDIV_IMAGES);
    frame_ = new wxFrame(nullptr, wxID_ANY, "contact list notices", wxPoint(0, 0), wxSize(700, 200));
    auto* content = new gui::AbstractPanel(frame_, nullptr, wxVERTICAL, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    panel_ = new gui::LiveAidPanel(manager_, content, nullptr, wxHORIZONTAL);
    frame_->Show();
    testsupport::gui::ShowAndActivate(*frame_);
    frame_->Layout();

    gui::StandardLiveAidServices services;
    services.manager = manager_;
    services.remoteSettings = []() -> boost::shared_ptr<const mdl::IRemoteSettings> {
      return boost::make_shared<mdl::RemoteSettings>("<user-info/>");
    };
    services.showDetail = [this](const std::wstring& text) {
      details_.push_back(text);
      return mdl::LiveAidDetailCloser();
    };
    services.contactList = &manager;
    handler_ = std::make_unique<gui::StandardLiveAidHandler>(std::move(services));

    tree.Start();
    Notify(0, {{"bob", "Bob Sandbox"}});
    Take();
  }
  void TearDown() override {
    handler_.reset();
    frame_->Destroy();
    PumpIdle();
  }
  std::vector<std::wstring> Rows() const {
    std::vector<std::wstring> rows;
    for (auto* row : panel_->GetLiveAidWindow()->GetRows()) rows.push_back(row->GetShownText());
    return rows;
  }
  // Clicks the newest row's "more..." with the pointer; the detail it shows.
  std::wstring More() {
    wxWindow* more = panel_->GetLiveAidWindow()->GetRows().front()->FindLink(L"more...");
    if (!more) return L"no link";
    const std::size_t before = details_.size();
    ClickOn(*more);
    if (!PumpUntil([&] { return details_.size() > before; })) return L"nothing shown";
    return details_.back();
  }

  testlook::TestLook look_;
  std::shared_ptr<mdl::LiveAidManager> manager_ = std::make_shared<mdl::LiveAidManager>();
  wxFrame* frame_ = nullptr;
  gui::LiveAidPanel* panel_ = nullptr;
  std::vector<std::wstring> details_;
  std::unique_ptr<gui::StandardLiveAidHandler> handler_;
};

// Every end of the line states is told, with or without a code; the
// contact list subscribes to them again on its own steps (30 s, then 60 s),
// never at once from the notice: a server that refused each new SUBSCRIBE
// was asked again in a loop, and one that fell silent never again.
TEST_F(ContactListNoticesTest, ALostLineStateIsToldAndSubscribedAgainOnItsSteps) {
  struct Case {
    long code;
    unsigned stepMs;
    const wchar_t* detail;
  };
  const Case cases[] = {
      {503, 30000, L"Line state: The request failed: 503"},
      {0, 60000, L"Line state: The request failed: no notify"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_NE(uacs.DialogList(), nullptr);
    uacs.DialogList()->End(c.code);
    PumpIdle();
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"Failed to read incall information. Retrying... [more...]"});
    for (const std::string& line : Take()) EXPECT_NE(line.rfind("subscribe", 0), 0u) << "subscribed again at once";
    if (c.code == 503) {
      EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "contact_list_line_state_notice")));
    }
    EXPECT_EQ(More(), c.detail);
    timers.Advance(c.stepMs);
    EXPECT_EQ(Take(), (std::vector<std::string>{"stop", "subscribe dialog sip:alice-dialogs@example.org"}));
    ClickOn(*panel_->GetLiveAidWindow()->GetRows().front()->GetCloseButton());
    ASSERT_TRUE(PumpUntil([&] { return Rows().empty(); }));
  }
}

// Every end of the contact list is told: the user stays signed in while the
// list is subscribed again (before, a server that lost the dialog restarted
// the account's services, and the user saw a sign-out instead).
TEST_F(ContactListNoticesTest, AContactListThatEndsIsToldWhateverTheCode) {
  struct Case {
    long code;
    const wchar_t* detail;
  };
  const Case cases[] = {
      {481, L"PresenceList Subscription failed: 481"},
      {504, L"PresenceList Subscription failed: 504"},
      {403, L"PresenceList Subscription failed: 403"},
      {0, L"PresenceList Subscription failed: no notify"},
  };
  for (const Case& c : cases) {
    const std::size_t before = Rows().size();
    manager.OnPresenceListTerminated(c.code);
    PumpIdle();
    ASSERT_EQ(Rows().size(), before + 1) << c.code;
    EXPECT_EQ(Rows().front(), L"Failed to read your contact list. Retrying... [more...]");
    EXPECT_EQ(More(), c.detail) << c.code;
    // Closed, as the user does, before the next.
    ClickOn(*panel_->GetLiveAidWindow()->GetRows().front()->GetCloseButton());
    ASSERT_TRUE(PumpUntil([&] { return Rows().empty(); }));
  }
  EXPECT_EQ(account.serviceNodeRestarts, 0);
}

}  // namespace
