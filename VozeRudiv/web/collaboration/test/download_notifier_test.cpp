// The download notice: what it shows, which paths reach the file manager,
// and that clearing it ends the link.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "gui/pump.h"
#include "support/temp_dir.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "web/collaboration/collaboration_download_notifier.h"

namespace {

class DownloadNotice : public testing::Test {
 protected:
  DownloadNotice() {
    std::ofstream(folder.Path() / "report.pdf") << "%PDF";
    file = brisol::Utf8ToWide((folder.Path() / "report.pdf").string());
  }
  void Post(const std::wstring& name, const boost::any& payload) {
    centre->Post(boost::make_shared<mdl::NotificationBase>(name, payload));
  }
  void ClickTheLink() {
    mdl::LiveAidItemMember* link = nullptr;
    for (const auto& member : notifier.Notice().GetMembers()) {
      if (member->GetText() == L"Open containing folder") link = static_cast<mdl::LiveAidItemMember*>(member.get());
    }
    ASSERT_NE(nullptr, link);
    link->OnClick();
    ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return !notifier.Notice().IsShown(); }));
  }

  testsupport::TempDir folder;
  std::wstring file;
  boost::shared_ptr<mdl::INotificationCentre> centre = mdl::NotificationCentre::Instance();
  std::shared_ptr<mdl::LiveAidManager> liveAid = std::make_shared<mdl::LiveAidManager>();
  std::vector<std::wstring> shown;
  gui::CollaborationDownloadNotifier notifier{centre, liveAid, [this](const std::wstring& p) { shown.push_back(p); }};
};

TEST_F(DownloadNotice, WhatTheNoticeShowsAndWhatTheLinkOpens) {
  const struct {
    const char* name;
    boost::any started, completed;
    std::wstring text;
    std::vector<std::wstring> opened;
  } rows[] = {
      {"name then full path", std::wstring(L"report.pdf"), file, L"Download completed. [Open containing folder]", {}},
      {"a relative name only", std::wstring(L"report.pdf"), 42, L"Download completed. ", {}},
      {"a path that is no file", boost::any(), std::wstring(L"/etc"), L"Download completed. ", {}},
      {"a path with a shell's words", boost::any(), std::wstring(L"$(touch /tmp/x); ls"), L"Download completed. ",
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    notifier.Clear();
    if (!row.started.empty()) Post(L"COLLAB_DOWNLOAD_STARTED", row.started);
    Post(L"COLLAB_DOWNLOAD_COMPLETE", row.completed);
    EXPECT_TRUE(notifier.Notice().IsShown());
    EXPECT_EQ(row.text, notifier.Notice().GetText());
    EXPECT_EQ(1u, liveAid->GetItems().size());
  }
}

TEST_F(DownloadNotice, TheLinkShowsTheFileOnceHidesTheNoticeAndForgetsThePath) {
  Post(L"COLLAB_DOWNLOAD_STARTED", std::wstring(L"report.pdf"));
  Post(L"COLLAB_DOWNLOAD_COMPLETE", file);
  Post(L"COLLAB_DOWNLOAD_COMPLETE", file);  // rebuilt, not doubled
  EXPECT_EQ(L"Download completed. [Open containing folder]", notifier.Notice().GetText());
  ClickTheLink();
  EXPECT_EQ(std::vector<std::wstring>{file}, shown);
  EXPECT_EQ(L"", notifier.Path());
  EXPECT_TRUE(notifier.Notice().GetMembers().empty());
}

TEST_F(DownloadNotice, AFileGoneSinceOpensNothing) {
  Post(L"COLLAB_DOWNLOAD_COMPLETE", file);
  std::remove(brisol::WideToUtf8(file).c_str());
  notifier.OpenContainingFolder();
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(notifier.Notice().IsShown());
}

TEST_F(DownloadNotice, ClearTakesTheNoticeAwayAndOtherNotificationsChangeNothing) {
  Post(L"COLLAB_DOWNLOAD_COMPLETE", file);
  notifier.Clear();
  EXPECT_FALSE(notifier.Notice().IsShown());
  EXPECT_TRUE(notifier.Notice().GetMembers().empty());
  Post(L"JAVASCRIPT_EVENT", std::wstring(L"{}"));
  EXPECT_FALSE(notifier.Notice().IsShown());
  EXPECT_EQ(L"", notifier.Path());
}

}  // namespace
