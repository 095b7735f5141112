// The contact list's subscription notices in the live aid panel: a real
// contact list manager over played list subscriptions tells the standard
// handler, which posts the rows the user reads and restarts the line states.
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

TEST_F(ContactListNoticesTest, ALostLineStateIsToldAndSubscribedAgain) {
  ASSERT_NE(uacs.DialogList(), nullptr);
  // An end without a code is not told, and not restarted: the list's own
  // end stops it.
  uacs.DialogList()->End(0);
  PumpIdle();
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Take(), std::vector<std::string>{"force-stop"});

  uacs.DialogList()->End(503);
  PumpIdle();
  EXPECT_EQ(Rows(), std::vector<std::wstring>{L"Failed to read incall information. Retrying... [more...]"});
  EXPECT_EQ(Take(), (std::vector<std::string>{"stop", "subscribe dialog sip:alice-dialogs@example.org"}));
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "contact_list_line_state_notice")));
  EXPECT_EQ(More(), L"Line state: The request failed: 503");
}

TEST_F(ContactListNoticesTest, AContactListThatEndsIsToldUnlessTheServerLostIt) {
  struct Case {
    long code;
    const wchar_t* detail;  // empty: no notice
  };
  const Case cases[] = {
      {481, L""},
      {504, L""},
      {403, L"PresenceList Subscription failed: 403"},
      {0, L"PresenceList Subscription failed: no notify"},
  };
  for (const Case& c : cases) {
    const std::size_t before = Rows().size();
    manager.OnPresenceListTerminated(c.code);
    PumpIdle();
    if (!*c.detail) {
      EXPECT_EQ(Rows().size(), before) << c.code;
      continue;
    }
    ASSERT_EQ(Rows().size(), before + 1) << c.code;
    EXPECT_EQ(Rows().front(), L"Failed to read your contact list. Retrying... [more...]");
    EXPECT_EQ(More(), c.detail) << c.code;
    // Closed, as the user does, before the next.
    ClickOn(*panel_->GetLiveAidWindow()->GetRows().front()->GetCloseButton());
    ASSERT_TRUE(PumpUntil([&] { return Rows().empty(); }));
  }
}

}  // namespace
