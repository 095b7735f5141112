// The contact list's heading row on a screen: its caption whole, whichever
// caption it showed before and whether a notice shows under it.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "contacts/contact_list/contacts_separator_item.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/lists/virtual_list_window.h"

namespace {

struct Heading {
  std::wstring caption;
  std::wstring message;
  bool searching = false;
};

struct HeadingStage : gui::IVirtualListSource {
  testlook::TestLook look;
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Contacts", wxPoint(40, 40), wxSize(460, 300));
  wxPanel* panel = new wxPanel(frame);
  gui::VirtualListWindow* list = new gui::VirtualListWindow(panel, *this);
  Heading shown;

  HeadingStage() {
    testlook::LoadPictures(look, VOZERUDIV_IMAGES);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
  }
  ~HeadingStage() {
    frame->Destroy();
    testsupport::gui::PumpIdle();
  }
  gui::ListItem* CreateRow(gui::VirtualListWindow& l, int) override { return new gui::ContactsSeparatorItem(l); }
  void BindRow(gui::ListItem& row, Key) override {
    static_cast<gui::ContactsSeparatorItem&>(row).ShowHeading(shown.caption, shown.message, shown.searching, {});
  }
  gui::ContactsSeparatorItem* Row() const { return static_cast<gui::ContactsSeparatorItem*>(list->GetRowWindow(0)); }
  // The caption's own text control (the notice's sits in a panel below).
  wxStaticText* Caption() const {
    for (wxWindow* child : Row()->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return text;
    }
    return nullptr;
  }
};

// Each heading in turn in the one row window, as the list binds it: the
// first shown at once (a user without a list sees "No favourites" before
// anything else), then the others over it.
TEST(ContactsHeading, TheCaptionIsWholeWithOrWithoutANotice) {
  HeadingStage stage;
  const std::vector<Heading> headings = {
      {L"Favourites", L"No favourites"},
      {L"Favourites", L"", true},
      {L"Contacts", L"Sorry, no match found for your search 'car'"},
      {L"Favourites", L""},
      {L"Evolution Search Result", L""},
      {L"Contacts", L""},
      {L"Favourites", L"No favourites"},
  };
  bool first = true;
  for (const Heading& heading : headings) {
    stage.shown = heading;
    if (first) {
      // Bound before the window is on the screen, as at sign-in.
      stage.panel->SetSize(stage.frame->GetClientSize());
      stage.panel->Layout();
      stage.list->SetRows({{0, 0}});
      ASSERT_NE(stage.Row(), nullptr) << "bound at once";
      ASSERT_TRUE(testsupport::gui::ShowAndActivate(*stage.frame));
      first = false;
    } else {
      stage.list->RefreshRow(0);
    }
    testsupport::gui::PumpIdle();
    ASSERT_NE(stage.Row(), nullptr);
    wxStaticText* caption = stage.Caption();
    ASSERT_NE(caption, nullptr);
    const std::string what = wxString(heading.caption).utf8_string() + " / " + wxString(heading.message).utf8_string();
    EXPECT_EQ(stage.Row()->GetCaption(), heading.caption) << what;
    EXPECT_EQ(stage.Row()->GetMessage(), heading.message) << what;
    const int needed = caption->GetTextExtent(heading.caption).x;
    EXPECT_GE(caption->GetSize().x, needed) << what << ": the caption is cut";
    EXPECT_LE(caption->GetRect().GetRight(), stage.Row()->GetClientSize().x) << what;
  }
  testsupport::gui::SaveScreenshot(*stage.frame, "contacts-heading-no-favourites");
}

}  // namespace
