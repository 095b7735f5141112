// The call rows' shared look: status words and colours of call states, and
// the heading row in a list on a screen.
#include "calls/call_row/call_list_item.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "calls/call_row/call_list_heading_item.h"
#include "engine/call/iintercom_channel.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/doubles/local_call_channel_double.h"
#include "test_look.h"
#include "ui/lists/list_window.h"

namespace {

using doubles::LocalCallChannelDouble;
using gui::CallListItem;
using State = mdl::ILocalCallChannel::State;

const wxColour kGrey(63, 63, 61), kYellow(245, 202, 17), kGreen(93, 169, 46), kRed(255, 0, 0);

TEST(CallStateColours, EachStateHasItsFillAndTextColour) {
  struct Case {
    int state;
    bool heldLocally;
    bool intercom;
    wxColour background;
    wxColour text;
  };
  const std::vector<Case> cases = {
      {0, false, false, kGrey, *wxWHITE},    {1, false, false, kGrey, *wxWHITE},
      {2, false, false, kGrey, *wxWHITE},    {3, false, false, kGrey, *wxWHITE},
      {4, false, false, kGrey, *wxWHITE},    {12, false, false, kGrey, *wxWHITE},
      {5, false, false, kGreen, *wxWHITE},   {5, true, false, kYellow, *wxBLACK},
      {14, false, false, kGreen, *wxWHITE},  {14, true, false, kYellow, *wxBLACK},
      {6, false, false, kYellow, *wxBLACK},  {7, false, false, kYellow, *wxBLACK},
      {8, false, false, kYellow, *wxBLACK},  {9, false, false, kGrey, *wxWHITE},
      {10, false, false, kRed, *wxWHITE},    {11, false, false, kRed, *wxWHITE},
      {16, false, false, kRed, *wxWHITE},    {13, false, false, kYellow, *wxBLACK},
      {13, false, true, kGreen, *wxBLACK},   {15, false, false, kGreen, *wxWHITE},
      {17, false, false, kGrey, *wxWHITE},   {-1, false, false, kGrey, *wxWHITE},
  };
  for (const Case& c : cases) {
    boost::shared_ptr<LocalCallChannelDouble> channel =
        c.intercom ? boost::make_shared<doubles::IntercomChannelDouble>() : boost::make_shared<LocalCallChannelDouble>();
    channel->state = static_cast<State>(c.state);
    channel->localHold = c.heldLocally;
    EXPECT_EQ(CallListItem::GetStateBackgroundColour(channel), c.background)
        << "state " << c.state << " held " << c.heldLocally << " intercom " << c.intercom;
    EXPECT_EQ(CallListItem::GetStateTextColour(channel), c.text)
        << "state " << c.state << " held " << c.heldLocally << " intercom " << c.intercom;
  }
  EXPECT_EQ(CallListItem::GetStateBackgroundColour(nullptr), kGrey) << "no call is drawn as an idle one";
}

// A catalogue built in memory: wx reads the bytes of a compiled .mo file.
class MemoryCatalogueLoader : public wxTranslationsLoader {
 public:
  explicit MemoryCatalogueLoader(std::vector<std::pair<std::string, std::string>> entries) {
    entries.insert(entries.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
    std::sort(entries.begin(), entries.end());
    const std::uint32_t n = entries.size();
    const std::uint32_t tables = 28, translations = tables + 8 * n, strings = translations + 8 * n;
    std::vector<std::uint32_t> words = {0x950412de, 0, n, tables, translations, 0, strings};
    std::string text;
    std::vector<std::uint32_t> originals, translated;
    for (const auto& [key, value] : entries) {
      originals.insert(originals.end(), {std::uint32_t(key.size()), std::uint32_t(strings + text.size())});
      text += key + '\0';
    }
    for (const auto& [key, value] : entries) {
      translated.insert(translated.end(), {std::uint32_t(value.size()), std::uint32_t(strings + text.size())});
      text += value + '\0';
    }
    words.insert(words.end(), originals.begin(), originals.end());
    words.insert(words.end(), translated.begin(), translated.end());
    data_.assign(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    data_ += text;
  }

  wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override {
    return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(data_.data(), data_.size()), domain);
  }
  wxArrayString GetAvailableTranslations(const wxString&) const override {
    wxArrayString languages;
    languages.Add("nb");
    return languages;
  }

 private:
  std::string data_;
};

TEST(CallStatusText, StateTextsBecomeTheRowsWordsAndAreTranslated) {
  const std::vector<std::pair<wxString, wxString>> words = {
      {"Ringing", "Incoming..."},
      {"Calling", "Outgoing..."},
      {"Disconnecting", "Disconnecting..."},
      {"Connected", "Ongoing"},
      {"connected", "connected"},
      {"Connected ", "Connected "},
      {"On Hold", "On Hold"},
      {"", ""},
  };
  for (const auto& [state, shown] : words) EXPECT_EQ(CallListItem::TranslateStatusText(state), shown) << state;

  auto* translations = new wxTranslations;
  wxTranslations::Set(translations);
  translations->SetLoader(new MemoryCatalogueLoader({{"Ongoing", "Pågående"}, {"Ringing", "Ringer"}}));
  translations->SetLanguage("nb");
  ASSERT_TRUE(translations->AddCatalog("vozerudiv"));
  EXPECT_EQ(CallListItem::TranslateStatusText("Connected"), wxString::FromUTF8("Pågående"));
  EXPECT_EQ(CallListItem::TranslateStatusText("Ringing"), "Incoming...")
      << "the row's word is looked up, not the state's";
  EXPECT_EQ(CallListItem::TranslateStatusText("Calling"), "Outgoing...") << "no translation: as it is";
  wxTranslations::Set(nullptr);
}

// A call row as the rows of the list are: vertical, a label, selectable.
class PlainCallRow : public CallListItem {
 public:
  explicit PlainCallRow(gui::ListWindow* list) : CallListItem(list, 3, list, wxVERTICAL) {
    GetSizer()->Add(new wxStaticText(this, wxID_ANY, "Anna Berg"), 0, wxALL, 8);
  }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}
};

struct CallListFrame {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Calls", wxPoint(40, 40), wxSize(360, 300));
  wxPanel* panel = new wxPanel(frame);
  wxButton* before = new wxButton(panel, wxID_ANY, "Before");
  gui::PlainListWindow* list = new gui::PlainListWindow(panel);
  std::vector<gui::ListItem*> selections;
  boost::signals2::scoped_connection selection;

  CallListFrame() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(before, 0, wxALL, 4);
    sizer->Add(list, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    list->SetBackgroundColour(*wxWHITE);
    list->SetSortFunction([](gui::ListItem* a, gui::ListItem* b) {
      return static_cast<CallListItem*>(a)->GetSortKey() < static_cast<CallListItem*>(b)->GetSortKey();
    });
    selection = list->ConnectSelectionChanged([this](gui::ListItem* row) { selections.push_back(row); });
  }
};

TEST(CallListHeading, TitlesAGroupWithoutTakingSelectionFocusOrStripes) {
  testlook::TestLook look;
  CallListFrame ui;
  auto* heading = new gui::CallListHeadingItem(ui.list, ui.list, 2, "Local calls");
  heading->GetTextControl()->SetFont(wxFont(wxFontInfo(4)));
  auto* row = new PlainCallRow(ui.list);
  const wxColour rowColour(250, 250, 250);
  row->SetNormalBackgroundColour(rowColour);
  row->SetBackgroundColour(rowColour);
  ui.list->SetZebraMode(true);
  ui.list->AddItems({row, heading});
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  testsupport::gui::PumpIdle();

  EXPECT_EQ(ui.list->GetItemIndex(heading), 0) << "sorted by group key";
  EXPECT_GE(heading->GetSize().GetHeight(), gui::CallListHeadingItem::kMinHeight) << "even with a tiny font";
  EXPECT_EQ(heading->GetBackgroundColour(), wxColour(225, 228, 233));
  EXPECT_EQ(row->GetBackgroundColour(), rowColour) << "zebra mode leaves call rows as they are";
  EXPECT_EQ(heading->GetChannel(), nullptr);
  EXPECT_EQ(row->GetChannel(), nullptr) << "the base has no call";

  testsupport::gui::ClickOn(*heading);
  testsupport::gui::PumpIdle();
  EXPECT_FALSE(heading->IsSelected());
  EXPECT_TRUE(ui.selections.empty()) << "a click on a heading selects nothing";

  ui.before->SetFocus();
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return ui.before->HasFocus(); }));
  testsupport::gui::PressKey(WXK_TAB);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return row->IsFocused(); })) << "Tab moves past the heading";
  EXPECT_FALSE(heading->IsFocused());
  testsupport::gui::SaveScreenshot(*ui.frame, "call-list-heading-and-row");
}

}  // namespace
