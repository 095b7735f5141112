/*
 * Puts one call row into a real window for each test, with a live aid list above it and doubles
 * behind it for the call, the managers, the alerts and the timers. SetUp registers the services
 * before a row exists; MakeRow then builds the row on whatever channel_ holds, so a test that
 * needs another call replaces channel_ first. Tests fire the channel's signals and read the result
 * from the row's controls, the recorded actions and the live aid manager. That manager is shared
 * by the whole process, so TearDown clears the notices left with it.
 */
#pragma once
// The call row's tests share this: a frame with a plain list, the row's
// services as doubles, and the program's own pictures.
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include <boost/date_time/posix_time/posix_time_duration.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "calls/call_list/icall_list_host.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/monitored_call_row/monitored_call_list_item.h"
#include "engine/app_state_manager.h"
#include "engine/media/test/memory_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "program_pictures.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/recording_alert_handler.h"
#include "support/manual_timer_source.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/bitmap_gauge.h"
#include "ui/controls/message_dialog.h"
#include "ui/dial_pad/dial_pad_view.h"
#include "ui/lists/list_window.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_window.h"

namespace calltest {

using doubles::LocalCallChannelDouble;
using State = mdl::ILocalCallChannel::State;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

using testlook::LoadProgramPictures;

class LocalCallRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgramPictures(look_);
    services_.localCallManager = &calls_;
    services_.appStateManager = &appState_;
    services_.settings = &settings_;
    services_.alertHandler = alerts_;
    services_.callManager = &callManager_;
    services_.timers = &timers_;
    frame_ = new wxFrame(nullptr, wxID_ANY, "Calls", wxDefaultPosition, wxSize(640, 400));
    services_.mainWindow = frame_;
    // Stands in for the main window's handler of "Log in again": tests count the commands that
    // arrive here.
    frame_->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++logInAgainCommands_; },
                 gui::LocalCallListItem::kLogInAgainCommand);
    list_ = new gui::PlainListWindow(frame_, wxID_ANY);
    // The live aid list of the program's window, on the program's manager.
    liveAid_ = new gui::LiveAidWindow(mdl::LiveAidManager::GetShared(), frame_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(liveAid_, 0, wxEXPAND);
    sizer->Add(list_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    // The services are registered by address and live inside the fixture, so TearDown has to
    // unregister them before this object goes.
    gui::SetCallRowServices(&services_);
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    frame_->Show();
  }

  void TearDown() override {
    // Destroying a frame only schedules it; the windows go while events are pumped. That has to
    // happen before the services are taken away, as the row may still use them while it is being
    // destroyed.
    frame_->Destroy();
    PumpIdle();
    gui::SetCallRowServices(nullptr);
    // Notices given away through LeaveOwnership do not go with the row. Left here, they would turn
    // up in the next test's counts.
    mdl::LiveAidManager::Get().DropAdopted();
  }

  gui::LocalCallListItem& MakeRow(bool monitored = false) {
    if (monitored) return ShowRow(new gui::MonitoredCallListItem(list_, list_, channel_, true));
    return ShowRow(new gui::LocalCallListItem(list_, list_, channel_, false));
  }

  // The row in the list, open and laid out.
  gui::LocalCallListItem& ShowRow(gui::LocalCallListItem* row) {
    row_ = row;
    list_->AddItem(row_);
    list_->ExpandItem(row_, true);
    frame_->Layout();
    PumpIdle();
    return *row_;
  }

  template <typename T = wxWindow>
  T& Find(const char* name) {
    wxWindow* found = row_->FindWindow(name);
    EXPECT_NE(found, nullptr) << name;
    // Casting to a reference throws when the control is of another type, so a wrong T ends the
    // test instead of giving a bad object.
    return dynamic_cast<T&>(*found);
  }

  // The notices posted, texts only, in posting order. The live aid list
  // on the screen must show the same ones, read from its rows' controls:
  // while a call's activity notice exists, only normal and activity notices.
  std::vector<std::wstring> ShownNotices() const {
    std::vector<std::wstring> texts;
    // Multisets compare the texts regardless of order, yet still count duplicates: a notice posted
    // once but shown twice is a mismatch.
    std::multiset<std::wstring> expected;
    const bool activities = mdl::LiveAidManager::Get().HasActivities();
    for (const mdl::LiveAidItem* item : mdl::LiveAidManager::Get().GetShown()) {
      texts.push_back(item->GetText());
      const int type = item->GetType();
      if (!activities || type == mdl::ILiveAidItem::NormalType || type == mdl::ILiveAidItem::ActivityType) {
        expected.insert(item->GetText());
      }
    }
    std::multiset<std::wstring> onScreen;
    for (const gui::LiveAidListItem* row : liveAid_->GetRows()) onScreen.insert(row->GetShownText());
    EXPECT_EQ(onScreen, expected) << "the live aid list shows what was posted";
    return texts;
  }

  // The server recording's buttons on the screen, in their order, each
  // marked when disabled.
  std::vector<std::string> ServerRecordingButtons() {
    std::vector<std::string> shown;
    for (const char* name : {"UCDiscardButton", "UCSaveButton", "UCResumeButton", "UCPauseButton"}) {
      auto& button = Find(name);
      // Hidden buttons are left out, so a shown but disabled save button gives "UCSaveButton
      // (disabled)".
      if (button.IsShownOnScreen()) shown.push_back(std::string(name) + (button.IsEnabled() ? "" : " (disabled)"));
    }
    return shown;
  }

  // The notice stays with its owner: the pointer is good only while that notice exists, and is
  // null when none is shown.
  static const mdl::LiveAidItem* LastNotice() {
    const auto& shown = mdl::LiveAidManager::Get().GetShown();
    return shown.empty() ? nullptr : shown.back();
  }

  // Sends the signal without touching channel_->duration, so a later state change shows the
  // double's own duration, not these seconds.
  void Tick(int seconds) { channel_->durationChanged(channel_, boost::posix_time::seconds(seconds)); }

  testlook::TestLook look_;
  doubles::LocalCallManagerDouble calls_;
  doubles::CallManagerDouble callManager_;
  testsupport::ManualTimerSource timers_;
  // The real state manager, not a double: starting a transfer on it reaches the row as it does in
  // the program.
  mdl::AppStateManager appState_;
  mediatest::MemorySettings settings_;
  boost::shared_ptr<calltest::RecordingAlertHandler> alerts_ = boost::make_shared<calltest::RecordingAlertHandler>();
  // Declared after the objects it points to, so it is destroyed before them.
  gui::CallRowServices services_;
  // The windows are plain pointers because wxWidgets owns them: the children go with the frame.
  wxFrame* frame_ = nullptr;
  gui::ListWindow* list_ = nullptr;
  gui::LiveAidWindow* liveAid_ = nullptr;
  gui::LocalCallListItem* row_ = nullptr;
  boost::shared_ptr<LocalCallChannelDouble> channel_;
  int logInAgainCommands_ = 0;
};

}  // namespace calltest
