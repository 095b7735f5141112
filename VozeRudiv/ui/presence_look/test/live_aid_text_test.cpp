// The one-line notice of the look helpers.
#include "ui/live_aid/live_aid_text.h"

#include <gtest/gtest.h>

#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

// The manager is one instance for the whole process, so the test first makes sure that nothing is
// shown, and leaves it empty again for whatever runs next.
TEST(LiveAidText, PostsOneClosableWarningTheManagerOwns) {
  mdl::LiveAidManager& manager = mdl::LiveAidManager::Get();
  ASSERT_TRUE(manager.GetShown().empty());
  gui::ShowLiveAidText(L"The headset was disconnected.");
  ASSERT_EQ(manager.GetShown().size(), 1u);
  const mdl::LiveAidItem& item = *manager.GetShown().front();
  EXPECT_EQ(item.GetText(), L"The headset was disconnected.");
  EXPECT_EQ(item.GetMembers().size(), 1u);
  EXPECT_EQ(item.GetType(), mdl::LiveAidItem::MessageType);
  EXPECT_TRUE(item.IsClosable());
  EXPECT_EQ(item.GetIcon(), mdl::LiveAidItem::ExclamationIcon);
  // `item` refers to an object the manager owns and must not be used from here on.
  manager.DropAdopted();
  EXPECT_TRUE(manager.GetShown().empty());
}

}  // namespace
