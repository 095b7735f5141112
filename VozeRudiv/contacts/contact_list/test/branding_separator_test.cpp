// The contact list's branding row among contact rows, on a screen.
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "contacts/contact_list/branding_contacts_separator_item.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/controls/tileable_bitmap.h"
#include "ui/lists/list_window.h"

namespace {

using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// A minimal focusable neighbour for the branding row: one label, and a row kind (1) that differs
// from the branding row's 1000.
class ContactRow : public gui::ContactListItemBase {
 public:
  ContactRow(gui::ListWindow* list, const std::wstring& name) : gui::ContactListItemBase(list, list, wxVERTICAL), name_(name) {
    GetSizer()->Add(new wxStaticText(this, wxID_ANY, name), 0, wxALL, 8);
    Fit();
  }
  int GetRowKind() const override { return 1; }
  std::wstring GetRowText() const override { return name_; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  std::wstring name_;
};

// A frame with a button above a list of three rows: Alice, branding, Bob. `look` is declared
// first, so it exists before the windows are built and outlives them.
struct ContactListStage {
  testlook::TestLook look;
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Contacts", wxPoint(40, 40), wxSize(360, 260));
  wxPanel* panel = new wxPanel(frame);
  wxButton* before = new wxButton(panel, wxID_ANY, "Before");
  gui::PlainListWindow* list = new gui::PlainListWindow(panel);
  std::map<gui::ListItem*, int> order;
  ContactRow* alice = nullptr;
  ContactRow* bob = nullptr;
  gui::BrandingContactsSeparatorItem* branding = nullptr;

  ContactListStage() {
    // The pictures must be loaded before the branding row is built below, as its constructor fails
    // without its own.
    testlook::LoadPictures(look, VOZERUDIV_IMAGES);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(before, 0, wxALL, 4);
    sizer->Add(list, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    list->SetBackgroundColour(wxColour(240, 240, 240));
    // The lookup inserts 0 for a row it does not know, which would tie with Alice, so a new row
    // needs its own entry in `order`.
    list->SetSortFunction([this](gui::ListItem* a, gui::ListItem* b) { return order[a] < order[b]; });
    alice = new ContactRow(list, L"Alice Example");
    branding = new gui::BrandingContactsSeparatorItem(list, list, 4, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                      wxTAB_TRAVERSAL);
    bob = new ContactRow(list, L"Bob Example");
    // Filled before AddItems, so that the sort function finds every row's place.
    order = {{alice, 0}, {branding, 1}, {bob, 2}};
    list->AddItems({alice, branding, bob});
  }
  ~ContactListStage() {
    // Destroy only schedules a top-level window for deletion. Pumping to idle lets it go while
    // `look` and `order` are still alive. This also runs when a failed ASSERT leaves a test early.
    frame->Destroy();
    PumpIdle();
  }
};

TEST(BrandingSeparator, IsAWhiteStripAsTallAsItsPictureWithThePictureAtTheRight) {
  ContactListStage stage;
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*stage.frame));
  const wxBitmap& picture = stage.look.GetBitmap(gui::BrandingContactsSeparatorItem::kPictureName);
  auto* row = stage.branding;
  EXPECT_EQ(row->GetRowKind(), 1000);
  EXPECT_EQ(row->GetRowText(), L"");
  EXPECT_EQ(row->GetName(), "brandingcontactseparatoritem");
  EXPECT_EQ(row->GetSize().y, picture.GetHeight());
  EXPECT_EQ(row->GetSize().x, stage.list->GetClientSize().x) << "across the list";
  EXPECT_EQ(row->GetSizerSize(), row->GetSizer()->GetSize()) << "the row reports its own sizer";
  const wxRect pic = row->GetPicture()->GetRect();
  // wxRect's right edge is the last pixel inside, hence the + 1: a picture at x 300, 60 wide, has
  // its right at 359 and ends flush in a row 360 wide.
  EXPECT_EQ(pic.GetRight() + 1, row->GetClientSize().x) << "flush with the right edge";
  EXPECT_EQ(row->GetStrip()->GetRect().GetRight() + 1, pic.GetLeft()) << "the strip takes the rest";
  EXPECT_EQ(row->GetBackgroundColour(), *wxWHITE);
  // On the screen: white at the strip's middle, the picture's blue mark.
  testsupport::gui::SaveScreenshot(*stage.frame, "contact-list-branding-row");
  // Only the row's own area is captured, so the row's child coordinates serve directly as pixel
  // coordinates in the image.
  const wxPoint at = row->GetScreenPosition();
  wxImage shot;
  ASSERT_TRUE(shot.LoadFile(testsupport::gui::SaveScreenArea(at.x, at.y, row->GetSize().x, row->GetSize().y,
                                                             "contact-list-branding-row-alone")
                                .string(),
                            wxBITMAP_TYPE_PNG));
  const auto pixel = [&](int x, int y) { return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)); };
  EXPECT_EQ(pixel(row->GetStrip()->GetRect().GetWidth() / 2, row->GetSize().y / 2), *wxWHITE);
  // The offset and the colour belong to the current picture; replacing it means choosing a new
  // point here.
  EXPECT_EQ(pixel(pic.GetLeft() + 53, pic.GetTop() + 12), wxColour(0, 114, 188));
}

TEST(BrandingSeparator, TakesNoFocusAndNoHoverColour) {
  ContactListStage stage;
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*stage.frame));
  // Focus starts on the button ahead of the list, so that one Tab enters the list at its first
  // row.
  stage.before->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return stage.before->HasFocus(); }));
  PressKey(WXK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return stage.list->GetFocusedItem() == stage.alice; }));
  PressKey(WXK_DOWN);
  // From place 0 the focus must land on place 2, skipping the branding row at 1.
  EXPECT_TRUE(PumpUntil([&] { return stage.list->GetFocusedItem() == stage.bob; })) << "Down passes over it";
  PressKey(WXK_UP);
  EXPECT_TRUE(PumpUntil([&] { return stage.list->GetFocusedItem() == stage.alice; })) << "and so does Up";

  // A focus set by the program: not the focused row, no focus frame.
  stage.branding->SetFocus();
  // Nothing is expected to change, so there is no condition to wait for; the pending events are
  // run instead.
  PumpIdle();
  EXPECT_FALSE(stage.branding->IsFocused());
  EXPECT_NE(stage.list->GetFocusedItem(), stage.branding);

  const wxColour before = stage.branding->GetBackgroundColour();
  testsupport::gui::MovePointerTo(stage.branding->GetScreenPosition() + wxPoint(20, 10));
  // The hover must have registered first, otherwise an unchanged colour would prove nothing.
  ASSERT_TRUE(PumpUntil([&] { return stage.branding->IsHovered(); }));
  EXPECT_EQ(stage.branding->GetBackgroundColour(), before);
  testsupport::gui::SaveScreenshot(*stage.frame, "contact-list-branding-row-hovered");
}

// Builds its own frame, since the stage would already construct a branding row with the picture
// present.
TEST(BrandingSeparator, AMissingPictureLeavesTheConstructor) {
  testlook::TestLook look;
  // Marked missing before the row is built, because the constructor is what asks for the picture.
  look.missing.insert(gui::BrandingContactsSeparatorItem::kPictureName);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Contacts");
  auto* list = new gui::PlainListWindow(frame);
  // EXPECT rather than ASSERT, so that the frame below is destroyed even if nothing is thrown.
  EXPECT_ANY_THROW(new gui::BrandingContactsSeparatorItem(list, list, 4));
  frame->Destroy();
  PumpIdle();
}

}  // namespace
