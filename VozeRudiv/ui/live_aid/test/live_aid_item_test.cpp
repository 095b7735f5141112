// The live aid notices and their manager: what a poster relies on.
#include "ui/live_aid/live_aid_item.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gui/pump.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

using mdl::ILiveAidItem;
using mdl::LiveAidItem;
using testsupport::gui::PumpUntil;

// A manager of the test's own, its signals recorded.
struct ManagerRig {
  // The slots capture this, so a rig must stay where it was built: a copied or moved one would go
  // on recording into the first. The false leaves messages and states announced too.
  ManagerRig() {
    created = manager->ConnectOnItemCreated([this](ILiveAidItem* item) { createdItems.push_back(item); }, false);
    terminated = manager->ConnectOnItemTerminated([this](ILiveAidItem* item) { terminatedItems.push_back(item); });
    activities = manager->ConnectOnActivities([this](bool on) { activityEdges.push_back(on); });
  }
  // The notice belongs to the caller and is not on the manager's list until Show. Declare the rig
  // before its notices, so that they are destroyed first and can still report their end into its
  // vectors.
  std::unique_ptr<LiveAidItem> Make(int type, int closeMode = LiveAidItem::CloseByType) {
    return std::make_unique<LiveAidItem>(manager, type, closeMode);
  }

  std::shared_ptr<mdl::LiveAidManager> manager = std::make_shared<mdl::LiveAidManager>();
  std::vector<ILiveAidItem*> createdItems;
  std::vector<ILiveAidItem*> terminatedItems;
  // Holds changes, not posts: true when a first activity appears, false when the last one goes.
  std::vector<bool> activityEdges;
  mdl::ILiveAidManager::ItemSignal::Connection created;
  mdl::ILiveAidManager::ItemSignal::Connection terminated;
  // The connections come last in the struct, so they are destroyed before the vectors their slots
  // write to.
  mdl::ILiveAidManager::ActivitiesSignal::Connection activities;
};

TEST(LiveAidItem, WhoMayCloseANoticeFollowsItsTypeAndCloseMode) {
  struct Row {
    int type;
    int closeMode;
    bool closable;
  };
  // By type, only a message can be closed; the two explicit modes overrule the type in either
  // direction. A mode outside the known values, such as 7, counts as not closable even for a
  // message.
  const Row rows[] = {
      {ILiveAidItem::MessageType, LiveAidItem::CloseByType, true},
      {ILiveAidItem::NormalType, LiveAidItem::CloseByType, false},
      {ILiveAidItem::ActivityType, LiveAidItem::CloseByType, false},
      {ILiveAidItem::StateType, LiveAidItem::CloseByType, false},
      {ILiveAidItem::StateType, LiveAidItem::AlwaysClosable, true},
      {ILiveAidItem::MessageType, LiveAidItem::NeverClosable, false},
      {ILiveAidItem::MessageType, 7, false},
  };
  ManagerRig rig;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "type " << row.type << " mode " << row.closeMode);
    auto notice = rig.Make(row.type, row.closeMode);
    // Shown first, because a notice never posted would report IsShown as false in each row and
    // hide a Close that did nothing.
    notice->Show();
    EXPECT_EQ(notice->IsClosable(), row.closable);
    notice->Close();
    EXPECT_EQ(notice->IsShown(), !row.closable) << "Close does nothing on a notice that cannot be closed";
  }
}

TEST(LiveAidItem, ChangesReachTheRowOnlyThroughALaterShow) {
  ManagerRig rig;
  auto notice = rig.Make(ILiveAidItem::MessageType);
  int changes = 0;
  const auto connection = notice->ConnectOnChanged([&] { ++changes; });
  notice->AddMember(L"first");
  notice->SetIcon(LiveAidItem::ExclamationIcon);
  notice->Show();
  EXPECT_EQ(changes, 0) << "the first Show only posts";
  EXPECT_EQ(rig.createdItems.size(), 1u);
  // This also proves that the first Show used up the member and the icon set before it: had they
  // stayed pending, the signal would come now.
  notice->Show();
  EXPECT_EQ(changes, 0) << "nothing changed";
  notice->SetIcon(LiveAidItem::NoIcon);
  EXPECT_EQ(changes, 0) << "a change alone raises nothing";
  notice->Show();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(rig.createdItems.size(), 1u) << "a shown notice is not posted twice";
}

TEST(LiveAidItem, RemovalRaisesTheNoticesSignalBeforeTheManagers) {
  ManagerRig rig;
  // A notice that was never posted has nobody to tell, so its removal must stay silent on both
  // signals.
  auto never = rig.Make(ILiveAidItem::MessageType);
  int neverEnded = 0;
  const auto neverConnection = never->ConnectOnTerminated([&] { ++neverEnded; });
  never->RemoveFromManager();
  EXPECT_EQ(neverEnded, 0) << "a notice never shown ends without a signal";
  EXPECT_TRUE(rig.terminatedItems.empty());

  auto notice = rig.Make(ILiveAidItem::MessageType);
  std::vector<std::string> order;
  const auto own = notice->ConnectOnTerminated([&] { order.push_back("notice"); });
  // Both slots write into one vector, which is what makes their relative order visible. A listener
  // of the manager can therefore count on the notice's own listeners having run already.
  const auto managers = rig.manager->ConnectOnItemTerminated([&](ILiveAidItem*) { order.push_back("manager"); });
  notice->Show();
  notice->Hide();
  EXPECT_EQ(order, (std::vector<std::string>{"notice", "manager"}));
  EXPECT_TRUE(rig.manager->GetItems().empty());
  // Hide took the notice off the list but left the object with its owner, so this Show posts it
  // anew.
  notice->Show();
  EXPECT_EQ(rig.manager->GetItems().size(), 1u) << "a removed notice can be shown again";
  notice.reset();
  EXPECT_TRUE(rig.manager->GetItems().empty()) << "destroying a kept notice takes it off the list";
}

TEST(LiveAidItem, AHandedOverNoticeEndsWithItsLifetimeOrWhenClosed) {
  ManagerRig rig;
  auto timed = rig.Make(ILiveAidItem::MessageType);
  timed->AddMember(L"timed");
  // The last argument counts with CustomLifetime, here 20. Nothing in the test holds the notice
  // any more, so only its lifetime can empty the list.
  LiveAidItem::LeaveOwnership(std::move(timed), LiveAidItem::CustomLifetime, 20);
  ASSERT_EQ(rig.manager->GetItems().size(), 1u);
  EXPECT_TRUE(PumpUntil([&] { return rig.manager->GetItems().empty(); }));

  auto closed = rig.Make(ILiveAidItem::MessageType);
  int ended = 0;
  const auto connection = closed->ConnectOnTerminated([&] { ++ended; });
  // Taken before the move, which leaves the unique_ptr empty. The pointer is good for the one
  // Close below and dangles after it, since that call deletes the notice.
  LiveAidItem* raw = closed.get();
  LiveAidItem::LeaveOwnership(std::move(closed), LiveAidItem::ShortLifetime);
  raw->Close();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(rig.manager->GetItems().empty()) << "closing an owned notice deletes it at once";

  // A lifetime of no known kind schedules nothing: the notice stays.
  auto kept = rig.Make(ILiveAidItem::MessageType);
  // 3 matches none of the lifetime kinds.
  LiveAidItem::LeaveOwnership(std::move(kept), 3);
  // There is no event to wait for when nothing should happen, so the test lets a fixed time pass
  // and then looks.
  testsupport::gui::PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(rig.manager->GetItems().size(), 1u);
  // Takes down notices that were handed over and would otherwise stay on the list, as this one
  // does.
  rig.manager->DropAdopted();
  EXPECT_TRUE(rig.manager->GetItems().empty());
}

TEST(LiveAidItem, TheTimeTextDependsOnTheCalendarDaysSinceTheStamp) {
  // A fixed now keeps the rows independent of the day the test runs.
  const wxDateTime now(18, wxDateTime::Dec, 2026, 14, 30, 0);
  struct Row {
    wxDateTime stamp;
    const char* format;
  };
  // Days are counted by date, not by hours: 23:59 on the 17th is under 15 hours before now, yet
  // already gets the weekday. The 11th, 7 days back, is the last with a weekday; the 10th, 8 days
  // back, gets the full date, as does the same day a year earlier. A stamp one day ahead is
  // treated like one a day back.
  const Row rows[] = {
      {wxDateTime(18, wxDateTime::Dec, 2026, 9, 5, 0), "%H:%M"},
      {wxDateTime(17, wxDateTime::Dec, 2026, 23, 59, 0), "%a %H:%M"},
      {wxDateTime(15, wxDateTime::Dec, 2026, 9, 5, 0), "%a %H:%M"},
      {wxDateTime(11, wxDateTime::Dec, 2026, 9, 5, 0), "%a %H:%M"},
      {wxDateTime(10, wxDateTime::Dec, 2026, 9, 5, 0), "%Y-%m-%d"},
      {wxDateTime(18, wxDateTime::Dec, 2025, 9, 5, 0), "%Y-%m-%d"},
      {wxDateTime(19, wxDateTime::Dec, 2026, 9, 5, 0), "%a %H:%M"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stamp.FormatISOCombined().ToStdString());
    // The expected text is formatted from the same stamp, so weekday names match in whatever
    // language the test runs.
    EXPECT_EQ(LiveAidItem::TimeStampText(row.stamp, now), row.stamp.Format(row.format).ToStdWstring());
  }
  // One literal result, so that the check does not rest on Format alone; it also pins the leading
  // zero.
  EXPECT_EQ(LiveAidItem::TimeStampText(wxDateTime(18, wxDateTime::Dec, 2026, 9, 5, 0), now), L"09:05");
}

TEST(LiveAidItem, OnlyTheNewestMoreLinkShowsItsDetail) {
  ManagerRig rig;
  std::vector<std::wstring> detail;
  rig.manager->SetMoreInfoPresenter([&](const std::wstring& text) {
    detail.push_back(text);
    return mdl::LiveAidDetailCloser();
  });
  auto notice = rig.Make(ILiveAidItem::MessageType);
  notice->AddMember(L"Failed");
  notice->SetMoreInfoUrl(L"");
  EXPECT_EQ(notice->GetMembers().size(), 1u) << "an empty detail adds no link";
  notice->SetMoreInfoUrl(L"first");
  notice->SetMoreInfoUrl(L"second");
  // The text plus two links: a second detail adds a link and leaves the old one in place, but the
  // old one no longer answers a click.
  ASSERT_EQ(notice->GetMembers().size(), 3u);
  static_cast<mdl::LiveAidItemMember&>(*notice->GetMembers()[1]).Click();
  static_cast<mdl::LiveAidItemMember&>(*notice->GetMembers()[2]).Click();
  EXPECT_EQ(detail, std::vector<std::wstring>{L"second"});
}

// The detail a notice's "more..." showed goes with the notice, however it
// goes; a notice still there keeps it.
TEST(LiveAidItem, TheDetailOfMoreGoesWithItsNotice) {
  using End = std::function<void(std::unique_ptr<LiveAidItem>&)>;
  // Each end takes the unique_ptr by reference because some of them empty it; after the call the
  // test may not touch the notice.
  const struct {
    const char* what;
    End end;
  } rows[] = {
      {"hidden", [](std::unique_ptr<LiveAidItem>& notice) { notice->Hide(); }},
      {"closed", [](std::unique_ptr<LiveAidItem>& notice) { notice->Close(); }},
      {"destroyed", [](std::unique_ptr<LiveAidItem>& notice) { notice.reset(); }},
      {"handed over, then closed",
       [](std::unique_ptr<LiveAidItem>& notice) {
         LiveAidItem* raw = notice.get();
         LiveAidItem::LeaveOwnership(std::move(notice), LiveAidItem::LongLifetime);
         raw->Close();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ManagerRig rig;
    int shown = 0;
    int gone = 0;
    // The function returned here is the closer, which the notice's end must run exactly once. It
    // captures gone by reference because it outlives this call.
    rig.manager->SetMoreInfoPresenter([&](const std::wstring&) {
      ++shown;
      return [&gone] { ++gone; };
    });
    auto notice = rig.Make(ILiveAidItem::MessageType, LiveAidItem::AlwaysClosable);
    notice->AddMember(L"Failed");
    notice->SetMoreInfoUrl(L"why");
    notice->Show();
    notice->FindMember(L"more...")->Click();
    ASSERT_EQ(shown, 1);
    notice->Show();
    EXPECT_EQ(gone, 0) << "shown again, the notice is still there";
    row.end(notice);
    EXPECT_EQ(gone, 1);
    EXPECT_TRUE(rig.manager->GetShown().empty());
  }
}

TEST(LiveAidItem, AClickReachesThePosterLaterAndHidesOnlyWhenAsked) {
  ManagerRig rig;
  for (const bool hide : {true, false}) {
    SCOPED_TRACE(hide);
    auto notice = rig.Make(ILiveAidItem::StateType);
    // A state notice cannot be closed by the user under CloseByType, so the hide seen below comes
    // from the flag given with the slot, not from Close.
    auto& member = static_cast<mdl::LiveAidItemMember&>(notice->AddMember(L"Resume"));
    bool shownWhenClicked = false;
    int clicks = 0;
    member.ConnectOnClicked(
        [&, raw = notice.get()] {
          ++clicks;
          shownWhenClicked = raw->IsShown();
        },
        hide);
    notice->Show();
    // OnClick is the control's entry and defers the slot to the event loop, whereas Click, used in
    // the tests above, runs it before returning.
    member.OnClick();
    EXPECT_EQ(clicks, 0) << "not inside the control's event";
    ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }));
    EXPECT_TRUE(shownWhenClicked) << "the poster's slot runs before the hide";
    if (hide) {
      // Pumped separately, as the hide may still be pending when the slot has run.
      EXPECT_TRUE(PumpUntil([&] { return !notice->IsShown(); }));
    } else {
      testsupport::gui::PumpFor(std::chrono::milliseconds(50));
      EXPECT_TRUE(notice->IsShown());
    }
  }
}

TEST(LiveAidItem, MembersFallBackToTheirNormalPictureAndAnEmptyMenu) {
  ManagerRig rig;
  auto notice = rig.Make(ILiveAidItem::MessageType);
  auto& button = notice->AddButton(L"transfer.png");
  EXPECT_EQ(button.GetType(), mdl::ILiveAidItemMember::ImageType);
  EXPECT_EQ(button.GetPressedImage(), L"transfer.png");
  EXPECT_EQ(button.GetFocusedImage(), L"transfer.png");
  EXPECT_TRUE(button.GetMenuContent().empty());
  // Each picture falls back on its own: giving a focused one leaves hover on the normal picture.
  auto& focused = notice->AddButton(L"a.png", L"a_f.png");
  EXPECT_EQ(focused.GetFocusedImage(), L"a_f.png");
  EXPECT_EQ(focused.GetHoverImage(), L"a.png");
}

TEST(LiveAidManager, ActivitiesAreSignalledAtTheirFirstPostAndLastRemoval) {
  ManagerRig rig;
  auto first = rig.Make(ILiveAidItem::ActivityType);
  auto second = rig.Make(ILiveAidItem::ActivityType);
  first->Show();
  second->Show();
  EXPECT_TRUE(rig.manager->HasActivities());
  // One activity is still posted, so this removal must add no edge; the second Show above added
  // none either.
  first.reset();
  EXPECT_TRUE(rig.manager->HasActivities());
  second.reset();
  EXPECT_EQ(rig.activityEdges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(rig.manager->HasActivities());
}

TEST(LiveAidManager, TheSkipFlagHidesMessagesAndStatesFromEveryListener) {
  ManagerRig rig;
  std::vector<ILiveAidItem*> second;
  // The flag belongs to the manager, not to the connection: this true replaces the false the rig
  // passed when it connected.
  auto connection = rig.manager->ConnectOnItemCreated([&](ILiveAidItem* item) { second.push_back(item); }, true);
  std::vector<std::unique_ptr<LiveAidItem>> notices;
  for (int type : {ILiveAidItem::MessageType, ILiveAidItem::NormalType, ILiveAidItem::StateType,
                   ILiveAidItem::NormalType, ILiveAidItem::ActivityType}) {
    notices.push_back(rig.Make(type));
    notices.back()->Show();
  }
  EXPECT_EQ(rig.manager->GetItems().size(), 5u);
  // Of the five, the message (0) and the state (2) are skipped, leaving 1, 3 and 4. The skip
  // concerns the announcement only, as all five are on the list.
  EXPECT_EQ(rig.createdItems, (std::vector<ILiveAidItem*>{notices[1].get(), notices[3].get(), notices[4].get()}))
      << "the last caller's flag holds for the first listener too";
  EXPECT_EQ(second, rig.createdItems);
  EXPECT_EQ(rig.manager->GetNormalItems(), (std::vector<ILiveAidItem*>{notices[1].get(), notices[3].get()}));
  EXPECT_EQ(rig.manager->GetActivityItems(), std::vector<ILiveAidItem*>{notices[4].get()});
  notices[0].reset();
  EXPECT_EQ(rig.terminatedItems.size(), 1u) << "an unannounced notice still reports its end";
  // After the reset above this pointer is null, which the manager must take as simply not listed.
  rig.manager->RemoveItem(notices[0].get());
  EXPECT_EQ(rig.terminatedItems.size(), 1u) << "a pointer not in the list raises nothing";

  // Connected only for its false, which lifts the skip again; the slot itself does nothing, and
  // the rig's listener is the one that hears the next message.
  auto clearing = rig.manager->ConnectOnItemCreated([](ILiveAidItem*) {}, false);
  auto message = rig.Make(ILiveAidItem::MessageType);
  message->Show();
  EXPECT_EQ(rig.createdItems.back(), message.get());
}

}  // namespace
