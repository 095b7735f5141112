// The message box answers every question exactly once, whichever way the
// user ends it, and goes away afterwards.
#include "ui/controls/message_dialog.h"

#include <gtest/gtest.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/frame.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "test_look.h"

namespace {

using testsupport::gui::PumpUntil;

enum class End { Ok, Cancel, Yes, No, CloseBox, Escape };

struct Answers {
  int ok = 0;
  int cancel = 0;
  int closed = 0;
};

// ok and cancel are the exact counts expected once the dialog has ended, so each row says which
// signal fires and that the other stays silent.
struct Case {
  const char* name;
  long style;
  End end;
  int ok, cancel;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MessageDialogEnds : public testing::TestWithParam<Case> {};

TEST_P(MessageDialogEnds, OneAnswerThenClosedOnce) {
  const Case& c = GetParam();
  // Declared before the dialog is built, because the controls take their pictures and colours from
  // the installed look.
  testlook::TestLook look;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 40), wxSize(300, 200));
  frame->Show();
  Answers answers;
  auto* dialog = new MessageDialog(frame, "Delete", "Delete the history for good?", c.style | wxICON_QUESTION,
                                   wxART_QUESTION);
  dialog->okSignal.connect([&] { ++answers.ok; });
  dialog->cancelSignal.connect([&] { ++answers.cancel; });
  dialog->closedSignal.connect([&] { ++answers.closed; });
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));

  // Finds the button by its standard id, so its label doesn't matter. ASSERT_NE returns only from
  // this lambda: after a missing button the test goes on and also reports the wait for closed
  // below.
  auto click = [&](wxWindowID id) {
    auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    testsupport::gui::ClickOn(*button);
  };
  switch (c.end) {
    case End::Ok: click(wxID_OK); break;
    case End::Cancel: click(wxID_CANCEL); break;
    case End::Yes: click(wxID_YES); break;
    case End::No: click(wxID_NO); break;
    case End::CloseBox: dialog->Close(); break;  // what the title bar's close box sends
    case End::Escape: testsupport::gui::PressKey(WXK_ESCAPE); break;
  }
  ASSERT_TRUE(PumpUntil([&] { return answers.closed == 1; })) << "the dialog was not destroyed";
  // Runs the events still queued after the first closed signal. Without this a second answer or a
  // second closed could arrive after the checks, and "exactly once" would not be tested.
  testsupport::gui::PumpIdle();
  EXPECT_EQ(answers.ok, c.ok);
  EXPECT_EQ(answers.cancel, c.cancel);
  EXPECT_EQ(answers.closed, 1);
}

// Yes reports through okSignal and No through cancelSignal. The close box takes its meaning from
// the style: with wxOK alone it counts as ok (1, 0), and adding wxCANCEL turns the same close into
// cancel (0, 1). The names become test name suffixes, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageDialogEnds,
    testing::Values(Case{"OkButton", wxOK, End::Ok, 1, 0},
                    Case{"OkCloseBox", wxOK, End::CloseBox, 1, 0},
                    Case{"OkCancelCancel", wxOK | wxCANCEL, End::Cancel, 0, 1},
                    Case{"OkCancelCloseBox", wxOK | wxCANCEL, End::CloseBox, 0, 1},
                    Case{"OkCancelEscape", wxOK | wxCANCEL, End::Escape, 0, 1},
                    Case{"YesNoYes", wxYES_NO, End::Yes, 1, 0},
                    Case{"YesNoNo", wxYES_NO, End::No, 0, 1},
                    // A question closed by its title bar is answered No.
                    Case{"YesNoCloseBox", wxYES_NO, End::CloseBox, 0, 1},
                    Case{"YesNoEscape", wxYES_NO, End::Escape, 0, 1}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MessageDialogButtons, StyleBitsChooseTheButtons) {
  testlook::TestLook look;
  struct {
    long style;
    std::vector<wxWindowID> present;
    std::vector<wxWindowID> absent;
  } cases[] = {
      {wxYES_NO | wxICON_QUESTION, {wxID_YES, wxID_NO}, {wxID_OK, wxID_CANCEL}},
      {wxOK | wxICON_INFORMATION, {wxID_OK}, {wxID_CANCEL, wxID_YES, wxID_NO}},
      {wxOK | wxCANCEL, {wxID_OK, wxID_CANCEL}, {wxID_YES, wxID_NO}},
  };
  for (const auto& c : cases) {
    auto* dialog = new MessageDialog(nullptr, "Caption", "Message", c.style, wxART_INFORMATION);
    for (wxWindowID id : c.present) EXPECT_NE(dialog->FindWindow(id), nullptr) << c.style << " " << id;
    for (wxWindowID id : c.absent) EXPECT_EQ(dialog->FindWindow(id), nullptr) << c.style << " " << id;
    dialog->Destroy();
    // Destroy() on a top-level window only queues the deletion. An idle pass carries it out, so
    // one case's dialog is gone before the next is built.
    testsupport::gui::PumpIdle();
  }
}

TEST(MessageDialogLook, TextTakesTheThemeColour) {
  testlook::TestLook look;
  look.colours[L"message-dialog-text"] = wxColour(200, 10, 10);
  auto* dialog = new MessageDialog(nullptr, "Caption", "Message", wxOK, wxART_INFORMATION);
  // No events run between construction and this check, so the colour must be applied by the time
  // the constructor returns. The text is found by wxID_STATIC and has to keep that id.
  EXPECT_EQ(dialog->FindWindow(wxID_STATIC)->GetForegroundColour(), wxColour(200, 10, 10));
  dialog->Destroy();
}

}  // namespace
