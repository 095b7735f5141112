// The two notices about the user's call-control devices, on a screen: the
// real CTI device list fetched from the fake server tells the standard
// handler whether its fetch worked and whether the device saved for call
// control is still offered; the panel's rows say so, or nothing.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "brisolutils/text_conversions.h"
#include "engine/cti/cti_device_info_manager.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/doubles/account_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/controls/abstract_panel.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_panel.h"
#include "ui/live_aid/live_aid_window.h"
#include "ui/live_aid/standard_live_aid_handler.h"

namespace {

using testsupport::FakeAnswer;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

constexpr char kList[] = "/api/device/info/v1/shortlist/example.org/alice";
const std::wstring kUnavailable =
    L"The previously device selected for call management, is not available now. Please select another one.";
const std::wstring kNotFetched = L"Failed to fetch information about available devices for call management.";

// An account signed in or not as the test says, whose requests reach the
// fake server.
struct Account : doubles::AccountDouble {
  Account(mdl::ISettingsManager& settings, mdl::IEngine& engine) : AccountDouble(settings), engine_(engine) {}
  mdl::IEngine* GetEngine() override { return &engine_; }
  mdl::IEngine& engine_;
};

class LiveAidDeviceNoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlook::LoadPictures(look_, VOZERUDIV_IMAGES);
    settings_.values[L"/server/address"] = brisol::Utf8ToWide(server_.Url(""));
    settings_.values[L"/server/user-name"] = L"alice";
    settings_.values[L"/server/user-pwd"] = L"pw";
    account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>alice</user-id></user-settings><sip-server-settings><domain>example.org"
        "</domain></sip-server-settings><configuration-settings><device-id>own-1</device-id>"
        "</configuration-settings></user-info>");
    frame_ = new wxFrame(nullptr, wxID_ANY, "device notices", wxPoint(0, 0), wxSize(900, 200));
    auto* content = new gui::AbstractPanel(frame_, nullptr, wxVERTICAL, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    panel_ = new gui::LiveAidPanel(manager_, content, nullptr, wxHORIZONTAL);
    testsupport::gui::ShowAndActivate(*frame_);
    frame_->Layout();
    gui::StandardLiveAidServices services;
    services.manager = manager_;
    services.account = &account_;
    services.ctiDevices = &devices_;
    handler_ = std::make_unique<gui::StandardLiveAidHandler>(std::move(services));
    account_.Fire(mdl::UserAccountEvent::SignedIn);
  }
  void TearDown() override {
    handler_.reset();
    frame_->Destroy();
    PumpIdle();
  }

  // Fetches the list as the server answers it, until it is read.
  void Fetch(const FakeAnswer& answer) {
    server_.Script("GET", kList, answer);
    bool told = false;
    const auto c = devices_.ConnectOnSelectedDeviceValidity([&](bool) { told = true; });
    devices_.FetchDeviceInfoList();
    ASSERT_TRUE(PumpUntil([&] { return told; }));
    timers_.Advance(0);
    PumpIdle();
  }
  std::vector<std::wstring> Rows() const {
    std::vector<std::wstring> rows;
    for (auto* row : panel_->GetLiveAidWindow()->GetRows()) {
      // The account's own state notices are not these.
      const std::wstring text = row->GetShownText();
      if (text == kUnavailable || text == kNotFetched) rows.push_back(text);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  testlook::TestLook look_;
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  testsupport::ManualTimerSource timers_;
  httptest::FakeSettings settings_;
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine_{http_};
  Account account_{settings_, engine_};
  mdl::CTIDeviceInfoManager devices_{account_, timers_};
  std::shared_ptr<mdl::LiveAidManager> manager_ = std::make_shared<mdl::LiveAidManager>();
  wxFrame* frame_ = nullptr;
  gui::LiveAidPanel* panel_ = nullptr;
  std::unique_ptr<gui::StandardLiveAidHandler> handler_;
};

// Each fetch's outcome on the panel: a failed fetch and a saved device no
// longer offered each say so until a later fetch clears them.
TEST_F(LiveAidDeviceNoticesTest, TheRowsFollowEachFetch) {
  const std::string desk = R"([{"deviceId": "desk-1", "deviceType": "DESKPHONE", "deviceName": "Desk"}])";
  struct Row {
    const char* name;
    std::wstring saved;
    FakeAnswer answer;
    std::vector<std::wstring> rows;
  };
  const std::vector<Row> rows = {
      {"the saved device is offered", L"desk-1", FakeAnswer().Json(desk), {}},
      {"the server fails", L"", FakeAnswer(500), {kNotFetched}},
      {"the saved device is gone", L"desk-2", FakeAnswer().Json(desk), {kUnavailable}},
      {"the server fails and the saved device is not in the list left", L"desk-1", FakeAnswer(503),
       {kNotFetched, kUnavailable}},
      {"all well again", L"", FakeAnswer().Json(desk), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    settings_.values[L"/advanced-call-options/device-info-device-id"] = row.saved;
    Fetch(row.answer);
    EXPECT_EQ(Rows(), row.rows);
    if (row.rows.size() == 2) {
      EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "live_aid_device_notices")));
    }
  }
}

// Signed out, neither notice is shown, and signing in again brings none
// back until the next fetch tells.
TEST_F(LiveAidDeviceNoticesTest, SignedOutNothingIsSaid) {
  settings_.values[L"/advanced-call-options/device-info-device-id"] = L"gone";
  Fetch(FakeAnswer(500));
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{kNotFetched, kUnavailable}));
  account_.Fire(mdl::UserAccountEvent::SignedOut);
  Fetch(FakeAnswer(500));
  EXPECT_TRUE(Rows().empty());
  account_.Fire(mdl::UserAccountEvent::SignedIn);
  PumpIdle();
  EXPECT_TRUE(Rows().empty());
  Fetch(FakeAnswer(500));
  EXPECT_EQ(Rows().size(), 2u);
}

}  // namespace
