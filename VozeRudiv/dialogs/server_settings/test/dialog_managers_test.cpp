// The managers keep one dialog of their kind and close it when the account
// changes.
#include "dialogs/server_settings/dialog_managers.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include "brisolutils/text_conversions.h"
#include "dialogs/call_diversion/call_diversion_dialog.h"
#include "dialogs/caller_id/caller_id_dialog.h"
#include "gui/pump.h"
#include "server_dialog_rig.h"

namespace {

// Lists the open dialogs of one class. A destroyed window stays in wxTopLevelWindows until an idle
// round deletes it, so those already waiting in wxPendingDelete are left out.
template <class Dialog>
std::vector<Dialog*> Open() {
  std::vector<Dialog*> found;
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && !wxPendingDelete.Member(window)) {
      found.push_back(dialog);
    }
  }
  return found;
}

TEST(DialogManagersTest, TheDiversionDialogIsReusedWhileItIsOpen) {
  servertest::ServerDialogRig rig;
  auto manager = gui::CreateCallDiversionDialogManager(&rig.settings, [&] { return rig.Services(); });
  manager->CloseDialog();  // none yet: nothing happens
  manager->ShowDialog();
  manager->ShowDialog();
  ASSERT_EQ(1u, Open<gui::CallDiversionDialog>().size());
  EXPECT_EQ("Activity diversions", Open<gui::CallDiversionDialog>()[0]->GetTitle());
  // Had the second call made a second dialog, passing the fetch delay would have logged a second
  // request.
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  EXPECT_EQ(1u, rig.mappings.log.size()) << "the second call only raised it";

  // The user closes it: the next call makes a new one.
  Open<gui::CallDiversionDialog>()[0]->Close();
  testsupport::gui::PumpIdle();
  EXPECT_TRUE(Open<gui::CallDiversionDialog>().empty());
  manager->ShowDialog();
  EXPECT_EQ(1u, Open<gui::CallDiversionDialog>().size());
  // Ending the manager takes its open dialog along. No idle round is needed before the check, as
  // Open leaves out dialogs that wait for deletion.
  manager.reset();
  EXPECT_TRUE(Open<gui::CallDiversionDialog>().empty());
  // No word of the change reaches the manager that is gone.
  rig.settings.SetString(L"/server/user-name", L"bob");
}

// Unlike the diversion dialog, this one is replaced by a second call. The first is gone before its
// fetch delay has passed, so its request is not sent and the log holds one entry.
TEST(DialogManagersTest, TheCallerIdDialogIsNewAtEveryOpening) {
  servertest::ServerDialogRig rig;
  auto manager = gui::CreateCallerIdDialogManager(&rig.settings, [&] { return rig.Services(); });
  manager->ShowDialog();
  gui::CallerIdDialog* first = Open<gui::CallerIdDialog>()[0];
  manager->ShowDialog();
  const auto open = Open<gui::CallerIdDialog>();
  ASSERT_EQ(1u, open.size());
  EXPECT_EQ("Caller Id", open[0]->GetTitle());
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  EXPECT_EQ(1u, rig.routing.log.size()) << "only the new one fetches";
  (void)first;
}

// Both managers must react to either key. Each round has a rig and managers of its own, so a
// dialog closed by one key cannot pass for one closed by the other.
TEST(DialogManagersTest, AChangeOfServerOrUserClosesTheDialogs) {
  for (const wchar_t* key : {L"/server/user-name", L"/server/address"}) {
    SCOPED_TRACE(brisol::WideToUtf8(key));
    servertest::ServerDialogRig rig;
    auto diversion = gui::CreateCallDiversionDialogManager(&rig.settings, [&] { return rig.Services(); });
    auto callerId = gui::CreateCallerIdDialogManager(&rig.settings, [&] { return rig.Services(); });
    diversion->ShowDialog();
    callerId->ShowDialog();
    // The value only has to differ from the stored one, so the same text serves as address and as
    // user name.
    rig.settings.SetString(key, L"https://other.example.org");
    EXPECT_TRUE(Open<gui::CallDiversionDialog>().empty());
    EXPECT_TRUE(Open<gui::CallerIdDialog>().empty());
    // A manager whose dialog was closed by the change must still be able to open a new one.
    diversion->ShowDialog();
    EXPECT_EQ(1u, Open<gui::CallDiversionDialog>().size());
  }
  testsupport::gui::PumpIdle();
}

}  // namespace
