// "Move this call to: " of a call of this client under the older call
// control: the configuration's answer places but this client's own, and a
// blind transfer of the call to the chosen place's address.
#include <wx/choice.h>

#include "call_row_fixture.h"
#include "engine/remote_settings/remote_settings.h"

namespace {

using namespace calltest;

// Four places, of which the tests expect two to be offered: the soft one and the one with an empty
// uri drop out. That leaves "Desk phone" at index 0 and "Mobile" at index 1, and the transfer test
// picks by these positions, so reordering the places changes its results.
const char kPlaces[] =
    R"(<answerplaces><answerplace type="soft" label="This computer" uri="sip:ann@example.org;aptype=soft"/>)"
    R"(<answerplace type="desktop" label="Desk phone" uri="sip:ann@example.org;aptype=desktop"/>)"
    R"(<answerplace type="desktop" label="Old desk phone" uri=""/>)"
    R"(<answerplace type="mobile" label="Mobile" uri="sip:+4917000000001@example.org"/></answerplaces>)";

// The places go into the XML as they are, so the caller passes a whole answerplaces element,
// already escaped, or an empty string for a configuration without one. With ctiv5 false the
// features element is left out altogether rather than set to false. The display name is the one
// expected again in the transfer target.
boost::shared_ptr<mdl::RemoteSettings> Configuration(const std::string& places, bool ctiv5 = false) {
  const std::string features =
      ctiv5 ? "<features><feature><name>ctiv5</name><enabled>true</enabled></feature></features>" : "";
  return boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><display-name>Ann Example</display-name><user-id>ann</user-id>" + features +
      places + "</user-settings></user-info>");
}

class AnswerPlaceMoveTest : public LocalCallRowTest {
 protected:
  void Configure(const std::string& places, bool ctiv5 = false) {
    remote_ = Configuration(places, ctiv5);
    // Only a bare pointer is handed over, so remote_ has to own the settings for as long as a row
    // may use them. The looping tests remove the old row before they configure the next case.
    services_.remoteSettings = remote_.get();
  }
  std::vector<std::wstring> Offered() {
    std::vector<std::wstring> labels;
    auto& choice = Find<wxChoice>("MoveToChoice");
    for (unsigned i = 0; i < choice.GetCount(); ++i) labels.push_back(choice.GetString(i).ToStdWstring());
    return labels;
  }
  // Reads the log of whichever double channel_ points to at the moment, so a test that replaces
  // the channel counts the new call's transfers alone.
  std::vector<std::wstring> Transfers() const {
    std::vector<std::wstring> found;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const auto& action : channel_->actions)
      if (action.rfind(L"TransferTo", 0) == 0) found.push_back(action);
    return found;
  }

  boost::shared_ptr<mdl::RemoteSettings> remote_;
};

// Every place with an address, in the configuration's order, but this
// client's own; the first is chosen.
TEST_F(AnswerPlaceMoveTest, TheChoiceOffersTheAnswerPlacesButThisClientsOwn) {
  Configure(kPlaces);
  channel_->SetState(State::StateConnected, L"Connected");
  MakeRow();
  EXPECT_TRUE(Find("MoveToChoice").IsShownOnScreen());
  EXPECT_EQ(Offered(), (std::vector<std::wstring>{L"Desk phone", L"Mobile"}))
      << "neither this computer nor a place without an address";
  EXPECT_EQ(Find<wxChoice>("MoveToChoice").GetSelection(), 0);
  testsupport::gui::SaveScreenshot(*frame_, "call-row-answer-place-move-to");
}

// Where the line shows and whether its button may be pressed.
TEST_F(AnswerPlaceMoveTest, TheLineShowsWhileTheCallRunsAndHasAPlaceToGoTo) {
  // The desk phone is not a soft place and has an address, yet as the only place listed it is not
  // enough for the line to show.
  const std::string deskOnly =
      R"(<answerplaces><answerplace type="desktop" label="Desk phone" uri="sip:ann@example.org"/></answerplaces>)";
  const std::string softAndDesk =
      R"(<answerplaces><answerplace type="soft" label="This computer" uri="sip:ann@example.org;aptype=soft"/>)"
      R"(<answerplace type="desktop" label="Desk phone" uri="sip:ann@example.org"/></answerplaces>)";
  // Two places are listed, but once the soft one is left out the other has no address, so nothing
  // remains to choose.
  const std::string softAndEmpty =
      R"(<answerplaces><answerplace type="soft" label="This computer" uri="sip:ann@example.org;aptype=soft"/>)"
      R"(<answerplace type="desktop" label="Desk phone" uri=""/></answerplaces>)";
  // shown and enabled are separate expectations: during a transfer the button stays visible but
  // cannot be pressed.
  struct Case {
    const char* title;
    std::string places;
    bool ctiv5;
    State state;
    bool recording;
    bool shown;
    bool enabled;
  };
  const Case cases[] = {
      {"connected", kPlaces, false, State::StateConnected, false, true, true},
      {"held here", kPlaces, false, State::StateOnHold, false, true, true},
      {"held there", kPlaces, false, State::StateRemoteHold, false, true, true},
      {"this computer and the desk phone", softAndDesk, false, State::StateConnected, false, true, true},
      {"transferring", kPlaces, false, State::StateTransferring, false, true, false},
      {"blind transferring", kPlaces, false, State::StateBlindTransferring, false, true, false},
      {"ringing", kPlaces, false, State::StateRinging, false, false, false},
      {"calling", kPlaces, false, State::StateCalling, false, false, false},
      {"recorded", kPlaces, false, State::StateConnected, true, false, false},
      {"one place only", deskOnly, false, State::StateConnected, false, false, false},
      {"nowhere else to go", softAndEmpty, false, State::StateConnected, false, false, false},
      {"no places", "", false, State::StateConnected, false, false, false},
      {"the server's CTI call control", kPlaces, true, State::StateConnected, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Settings, recording state and call state are all in place before MakeRow, so each case tests
    // the row as it is first built.
    Configure(c.places, c.ctiv5);
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    channel_->recordState = c.recording ? 1 : 0;
    channel_->SetState(c.state, L"state");
    MakeRow();
    // Looked up by pointer because a missing button is a valid outcome here: null counts as
    // neither shown nor enabled.
    wxWindow* button = row_->FindWindow("MoveToButton");
    EXPECT_EQ(button != nullptr && button->IsShownOnScreen(), c.shown);
    EXPECT_EQ(button != nullptr && button->IsEnabled() && button->IsShownOnScreen(), c.enabled);
    list_->RemoveItem(row_);
    PumpIdle();
  }
}

// The button sends the call blind to the chosen place's address, under
// the user's name; no diversion bypass, not to voicemail, waiting for the
// final NOTIFY, held first with music.
TEST_F(AnswerPlaceMoveTest, TheButtonTransfersTheCallBlindToThePlacesAddress) {
  Configure(kPlaces);
  channel_->SetState(State::StateConnected, L"Connected");
  MakeRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  ClickOn(Find("MoveToButton"));
  ASSERT_TRUE(PumpUntil([&] { return !Transfers().empty(); }));
  // The logged address has neither the scheme nor the aptype parameter, so this line alone could
  // not tell whether the parameter was kept; the check of transferTarget below does that.
  EXPECT_EQ(Transfers(), (std::vector<std::wstring>{L"TransferTo:ann@example.org:00110"}));
  // Stops the test here if no target was recorded, since the next check dereferences the optional.
  ASSERT_TRUE(channel_->transferTarget.has_value());
  // The place's URI whole, its parameters too, under the user's name.
  EXPECT_EQ(resip::Data::from(channel_->transferTarget->GetNameAddr()),
            resip::Data("\"Ann Example\" <sip:ann@example.org;aptype=desktop>"));
  // SetSelection sends no selection event in wxWidgets, so the second move has to follow the
  // choice's actual selection, not a remembered event.
  Find<wxChoice>("MoveToChoice").SetSelection(1);
  ClickOn(Find("MoveToButton"));
  // The channel is the same as before, so its log still holds the first transfer and the count
  // goes from one to two.
  ASSERT_TRUE(PumpUntil([&] { return Transfers().size() == 2; }));
  EXPECT_EQ(Transfers().back(), L"TransferTo:+4917000000001@example.org:00110");
  EXPECT_FALSE(row_->GetFeedbackText()->IsShownOnScreen());
}

// A move that cannot start says so on the row's feedback line: an address
// that does not parse (nothing is transferred), a call that refuses.
TEST_F(AnswerPlaceMoveTest, AMoveThatCannotStartSaysSoOnTheRow) {
  // result is what the double answers to a transfer; transfers is how many attempts must have
  // reached it.
  struct Case {
    const char* title;
    std::string places;
    mdl::ICallControl::OperationResult result;
    std::size_t transfers;
  };
  // In the first case the uri unescapes to "<sip:ann@", which is not empty, so the place is still
  // offered and the move fails only on the click. Its OperationPending is never returned, as no
  // transfer is attempted.
  const Case cases[] = {
      {"an address that does not parse",
       R"(<answerplaces><answerplace type="soft" label="This computer" uri="sip:ann@example.org"/>)"
       R"(<answerplace type="desktop" label="Desk phone" uri="&lt;sip:ann@"/></answerplaces>)",
       mdl::ICallControl::OperationPending, 0},
      {"a call that refuses", kPlaces, mdl::ICallControl::OperationNotPossible, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Configure(c.places);
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    channel_->transferResult = c.result;
    channel_->SetState(State::StateConnected, L"Connected");
    MakeRow();
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
    ClickOn(Find("MoveToButton"));
    ASSERT_TRUE(PumpUntil([&] { return row_->GetFeedbackText()->IsShownOnScreen(); }));
    EXPECT_EQ(row_->GetFeedbackText()->GetLabel(), "Move failed");
    // Both failures show the same text, so the count is what tells them apart: 0 when the move
    // stopped before the call, 1 when the call itself refused.
    EXPECT_EQ(Transfers().size(), c.transfers);
    list_->RemoveItem(row_);
    PumpIdle();
  }
}

}  // namespace
