// The keyboard's transfers over a window that reports its selection, focus
// and contact search as the test sets them, and calls of a manager double.
#include "ui/menu_keyboard/menu_keyboard_helper.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "engine/contact/contact.h"
#include "engine/contact/icontact.h"
#include "gui/pump.h"
#include "settings/settings_manager.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/view_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/controls/control_look.h"
#include "window/frame/abstract_view.h"

namespace {

using doubles::LocalCallChannelDouble;
using State = mdl::ILocalCallChannel::State;
using ContactPtr = boost::shared_ptr<mdl::IContact>;
using CallPtr = boost::shared_ptr<LocalCallChannelDouble>;

using TestView = doubles::ViewDouble;

ContactPtr Person(const std::wstring& name, const std::wstring& number) {
  return boost::make_shared<mdl::IContact>(
      boost::make_shared<mdl::Contact>(mdl::RemoteId(number, L"", name, L"", false)));
}

CallPtr Call(const std::wstring& id, State state) {
  auto call = boost::make_shared<LocalCallChannelDouble>();
  call->id = id;
  call->sipCallId = id + L"@host";
  call->SetState(state, L"state");
  return call;
}

class KeyboardTransferTest : public testing::Test {
 protected:
  KeyboardTransferTest() {
    gui::SetControlLook(&look);
    helperServices.localCallManager = &calls;
    helperServices.settings = &settings;
    gui::MenuKeyboardHelper::SetServices(&helperServices);
  }
  ~KeyboardTransferTest() override {
    for (TestView* view : views) view->Destroy();
    testsupport::gui::PumpIdle();
    gui::MenuKeyboardHelper::SetServices(nullptr);
    gui::SetControlLook(nullptr);
  }
  TestView& View(const std::wstring& name = L"Standard") {
    gui::FrameServices services;
    services.settings = &settings;
    services.applicationName = L"VozeRudiv";
    services.timers = &timers;
    views.push_back(new TestView(services, name));
    return *views.back();
  }

  static void Command(TestView& view, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    view.ProcessWindowEvent(event);
  }

  testsupport::TempDir temp;
  mdl::SettingsManager settings{mdl::SettingsLocation{temp.Path() / "config.dat", temp.Path() / "data"}, nullptr};
  testlook::TestLook look;
  testsupport::ManualTimerSource timers;
  doubles::LocalCallManagerDouble calls;
  gui::MenuKeyboardHelper::Services helperServices;
  std::vector<TestView*> views;
};

// Which contact a blind transfer goes to: the typed number while the search
// is not ambiguous, then focus, selection, and an unambiguous search result.
TEST_F(KeyboardTransferTest, TargetContactRules) {
  const ContactPtr typed = Person(L"", L"5551"), focused = Person(L"Fay", L"201"), selected = Person(L"Sam", L"202"),
                   local = Person(L"Lou", L"203"), directory = Person(L"Dee", L"204"),
                   sameAsLocal = Person(L"Lou D", L"203");
  struct Case {
    const char* what;
    gui::ContactSearchResults search;
    ContactPtr focused, selected, expected;
  };
  const Case cases[] = {
      {"typed number, one local match, a focused row", {typed, {local}, {}}, focused, selected, typed},
      {"typed number, two local matches", {typed, {local, directory}, {}}, focused, selected, focused},
      {"typed number, a directory match", {typed, {}, {directory}}, nullptr, selected, selected},
      {"only one directory match", {nullptr, {}, {directory}}, nullptr, nullptr, directory},
      {"one in each, the same identity", {nullptr, {local}, {sameAsLocal}}, nullptr, nullptr, local},
      {"one in each, different", {nullptr, {local}, {directory}}, nullptr, nullptr, nullptr},
      {"nothing", {}, nullptr, nullptr, nullptr},
  };
  TestView& view = View();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.search = c.search;
    view.focusedContact = c.focused;
    view.selectedContact = c.selected;
    EXPECT_EQ(gui::MenuKeyboardHelper::GetTransferTargetContact(&view), c.expected);
  }
}

TEST_F(KeyboardTransferTest, CallToTransferAndCandidates) {
  TestView& view = View();
  const CallPtr talking = Call(L"1", State::StateConnected), held = Call(L"2", State::StateOnHold),
                ringing = Call(L"3", State::StateRinging), hidden = Call(L"4", State::StateConnected);
  hidden->hidden = true;
  EXPECT_FALSE(gui::MenuKeyboardHelper::IsTransferCandidate(ringing));
  EXPECT_FALSE(gui::MenuKeyboardHelper::IsTransferCandidate(hidden));

  // One candidate wins over the selected row.
  calls.known = {talking, ringing, hidden};
  view.selectedCall = ringing;
  EXPECT_EQ(gui::MenuKeyboardHelper::GetCallToTransfer(&view), talking);
  // Two: only a selected candidate counts.
  calls.known = {talking, held};
  view.selectedCall = nullptr;
  EXPECT_EQ(gui::MenuKeyboardHelper::GetCallToTransfer(&view), nullptr);
  view.selectedCall = held;
  EXPECT_EQ(gui::MenuKeyboardHelper::GetCallToTransfer(&view), held);
}

// The blind transfer's options depend on the view and the user's choice
// to keep such calls in the attendant view.
TEST_F(KeyboardTransferTest, BlindTransferOptionsByView) {
  struct Case {
    const wchar_t* view;
    bool keep;
    const wchar_t* action;
  };
  const Case cases[] = {
      {L"Attendant", true, L"TransferTo:201:00100"},
      {L"Attendant", false, L"TransferTo:201:00000"},
      {L"Standard", true, L"TransferTo:201:00110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keep);
    settings.SetString(L"/general/keep-blind-transferred-calls-in-attendant-view-until-completed",
                       c.keep ? L"true" : L"false");
    const CallPtr call = Call(L"1", State::StateConnected);
    calls.known = {call, Call(L"2", State::StateRinging)};
    TestView& view = View(c.view);
    gui::MenuKeyboardHelper helper(&view);
    view.focusedContact = Person(L"Fay", L"201");
    bool campOn = true;
    EXPECT_TRUE(gui::MenuKeyboardHelper::CanDoBlindTransfer(&view, campOn));
    EXPECT_FALSE(campOn);
    // The Attendant menu's command, checked by the window, reaches the helper.
    Command(view, gui::cmd::kAttendantBlindTransfer);
    EXPECT_EQ(call->actions, std::vector<std::wstring>{c.action});
  }
}

TEST_F(KeyboardTransferTest, BlindTransferNeedsAContactAndACall) {
  TestView& view = View();
  gui::MenuKeyboardHelper helper(&view);
  const CallPtr first = Call(L"1", State::StateConnected), second = Call(L"2", State::StateConnected);
  calls.known = {first, second};
  bool campOn = false;
  struct Case {
    const char* what;
    ContactPtr contact;
    boost::shared_ptr<mdl::ILocalCallChannel> selected;
  };
  for (const Case& c : {Case{"no contact", nullptr, first},
                        Case{"two calls, none selected", Person(L"Fay", L"201"), nullptr}}) {
    SCOPED_TRACE(c.what);
    view.focusedContact = c.contact;
    view.selectedCall = c.selected;
    EXPECT_FALSE(gui::MenuKeyboardHelper::CanDoBlindTransfer(&view, campOn));
    Command(view, gui::cmd::kAttendantBlindTransfer);
    helper.OnMenuAttendantHandling(gui::MenuAttendantOperation::BlindTransfer);
    EXPECT_TRUE(first->actions.empty());
    EXPECT_TRUE(second->actions.empty());
  }
}

// A colleague of the contact list has a SIP address and no phone number:
// the address is the target.
TEST_F(KeyboardTransferTest, BlindTransferGoesToAContactsAddressWhenItHasNoNumber) {
  TestView& view = View(L"Attendant");
  gui::MenuKeyboardHelper helper(&view);
  const CallPtr call = Call(L"1", State::StateConnected);
  calls.known = {call};
  view.selectedContact = boost::make_shared<mdl::IContact>(
      boost::make_shared<mdl::Contact>(mdl::RemoteId(L"", L"fay@example.com", L"Fay", L"", false)));
  bool campOn = true;
  EXPECT_TRUE(gui::MenuKeyboardHelper::CanDoBlindTransfer(&view, campOn));
  Command(view, gui::cmd::kAttendantBlindTransfer);
  EXPECT_EQ(call->actions, std::vector<std::wstring>{L"TransferTo:fay@example.com:00000"});
}

TEST_F(KeyboardTransferTest, ConsultativeTransferJoinsTheHeldCallToTheOther) {
  TestView& view = View();
  gui::MenuKeyboardHelper helper(&view);
  const CallPtr a = Call(L"1", State::StateConnected), b = Call(L"2", State::StateConnected);
  calls.known = {a, b};
  // Neither held: nothing.
  EXPECT_FALSE(gui::MenuKeyboardHelper::CanDoConsultativeTransfer(&view));
  helper.OnMenuAttendantHandling(gui::MenuAttendantOperation::ConsultativeTransfer);
  EXPECT_TRUE(a->actions.empty() && b->actions.empty());

  b->SetState(State::StateOnHold, L"On Hold");
  EXPECT_TRUE(gui::MenuKeyboardHelper::CanDoConsultativeTransfer(&view));
  helper.OnMenuAttendantHandling(gui::MenuAttendantOperation::ConsultativeTransfer);
  EXPECT_TRUE(a->actions.empty());
  EXPECT_EQ(b->actions, std::vector<std::wstring>{L"TransferToCall"});

  // Three calls: the focused one goes to the selected one.
  const CallPtr c = Call(L"3", State::StateConnected);
  calls.known = {a, b, c};
  b->actions.clear();
  view.selectedCall = a;
  view.focusedCall = a;
  EXPECT_FALSE(gui::MenuKeyboardHelper::CanDoConsultativeTransfer(&view)) << "the same call";
  view.focusedCall = c;
  EXPECT_TRUE(gui::MenuKeyboardHelper::CanDoConsultativeTransfer(&view));
  helper.OnMenuAttendantHandling(gui::MenuAttendantOperation::ConsultativeTransfer);
  EXPECT_EQ(c->actions, std::vector<std::wstring>{L"TransferToCall"});
  EXPECT_TRUE(a->actions.empty());
}

}  // namespace
