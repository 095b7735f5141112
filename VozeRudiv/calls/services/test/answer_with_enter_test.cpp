// Enter answers the ringing call, typed through the X server into a
// focused field of a window.
#include "calls/services/answer_with_enter.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"

namespace {

using doubles::LocalCallChannelDouble;
using State = mdl::ILocalCallChannel::State;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

struct Desk {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Dial", wxPoint(40, 40), wxSize(320, 120));
  wxPanel* panel = new wxPanel(frame);
  wxTextCtrl* field = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  int entersInField = 0;
  doubles::LocalCallManagerDouble calls;
  bool returnAnswers = true;
  gui::AnswerWithEnter answer{calls, [this] { return returnAnswers; }};

  Desk() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(field, 0, wxEXPAND | wxALL, 8);
    panel->SetSizer(sizer);
    field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { ++entersInField; });
  }

  bool Show() {
    if (!testsupport::gui::ShowAndActivate(*frame)) return false;
    field->SetFocus();
    return PumpUntil([&] { return field->HasFocus(); });
  }

  boost::shared_ptr<LocalCallChannelDouble> Ring(const std::wstring& id) {
    auto call = boost::make_shared<LocalCallChannelDouble>();
    call->id = id;
    call->SetState(State::StateIdle, L"Idle");
    calls.AddChannel(call);
    call->Move(State::StateRinging, L"Ringing");
    return call;
  }

  void Press(int key) {
    testsupport::gui::PressKey(key);
    PumpIdle();
  }
};

int Answers(const LocalCallChannelDouble& call) {
  int n = 0;
  for (const auto& a : call.actions) n += a == L"AnswerClickWithText:";
  return n;
}

TEST(AnswerWithEnter, WhichKeysAnswerTheRingingCall) {
  struct Case {
    const char* what;
    bool returnAnswers;
    std::vector<int> keysBefore;  // typed after the ring starts
    bool clickFirst;
    int key;
    bool answers;
  };
  const std::vector<Case> cases = {
      {"Return with the setting", true, {}, false, WXK_RETURN, true},
      {"NumPad Enter with the setting", true, {}, false, WXK_NUMPAD_ENTER, true},
      {"Return without the setting", false, {}, false, WXK_RETURN, false},
      {"NumPad Enter without the setting", false, {}, false, WXK_NUMPAD_ENTER, true},
      {"a letter typed first", true, {'A'}, false, WXK_RETURN, false},
      {"a click first", true, {}, true, WXK_RETURN, false},
  };
  for (const Case& c : cases) {
    Desk desk;
    desk.returnAnswers = c.returnAnswers;
    ASSERT_TRUE(desk.Show()) << c.what;
    auto call = desk.Ring(L"call-1");
    for (int key : c.keysBefore) desk.Press(key);
    if (c.clickFirst) {
      testsupport::gui::ClickOn(*desk.field);
      PumpIdle();
    }
    desk.Press(c.key);
    PumpIdle();
    EXPECT_EQ(Answers(*call), c.answers ? 1 : 0) << c.what;
    if (c.answers) {
      EXPECT_EQ(desk.entersInField, 0) << c.what << ": the key that answered is not the field's";
    } else if (c.key == WXK_RETURN && c.keysBefore.empty() && !c.clickFirst) {
      EXPECT_TRUE(PumpUntil([&] { return desk.entersInField == 1; })) << c.what << ": the field has its Return";
    }
    desk.frame->Destroy();
    PumpIdle();
  }
}

TEST(AnswerWithEnter, EachNewRingEnablesItAgainAndAnEndedCallIsNeverAnswered) {
  Desk desk;
  ASSERT_TRUE(desk.Show());
  auto first = desk.Ring(L"call-1");
  desk.Press(WXK_RETURN);
  ASSERT_EQ(Answers(*first), 1);
  first->Move(State::StateConnected, L"Connected");

  desk.Press(WXK_RETURN);
  EXPECT_EQ(Answers(*first), 1) << "answered once; Enter is off until the next ring";
  EXPECT_FALSE(desk.answer.IsEnabled());

  auto second = desk.Ring(L"call-2");
  EXPECT_TRUE(desk.answer.IsEnabled());
  desk.Press(WXK_RETURN);
  EXPECT_EQ(Answers(*second), 1) << "the second ringing call";

  // A caller who gives up: Enter after the call left finds nothing to answer.
  auto third = desk.Ring(L"call-3");
  third->Move(State::StateTerminated, L"Terminated");
  desk.calls.removed(third);
  third.reset();
  EXPECT_TRUE(desk.answer.IsEnabled()) << "an ended call enables it again";
  const int entersBefore = desk.entersInField;
  desk.Press(WXK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return desk.entersInField == entersBefore + 1; })) << "the key goes to the field";
  desk.frame->Destroy();
  PumpIdle();
}

}  // namespace
