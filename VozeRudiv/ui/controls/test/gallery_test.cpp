// Every control in its states, on screenshots for a person to look at:
// <build>/screenshots/controls-gallery*.png.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/controls/badge_bitmap_ex.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/bitmap_dropdown_button.h"
#include "ui/controls/bitmap_gauge.h"
#include "ui/controls/border_box.h"
#include "ui/controls/check_box.h"
#include "ui/controls/link_button.h"
#include "ui/controls/static_bitmap_ex.h"
#include "ui/controls/static_text.h"
#include "ui/controls/text_ctrl_ex.h"
#include "ui/controls/text_edit_control.h"
#include "ui/controls/throbber_control.h"
#include "ui/controls/tileable_bitmap.h"
#include "ui/controls/volume_slider.h"

namespace {

// A round picture with a letter, so that states and badges can be told apart.
wxBitmap Disc(int side, const wxColour& colour, const wxString& letter) {
  wxBitmap bitmap = testlook::TestLook::Solid(side, side, *wxWHITE);
  wxImage image = bitmap.ConvertToImage();
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) image.SetAlpha(x, y, 0);
  wxBitmap canvas(side, side, 24);
  {
    // The DC has a block of its own because the canvas must no longer be selected into it when
    // ConvertToImage reads the drawing.
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawEllipse(0, 0, side, side);
    dc.SetTextForeground(*wxWHITE);
    const wxSize t = dc.GetTextExtent(letter);
    dc.DrawText(letter, (side - t.x) / 2, (side - t.y) / 2);
  }
  wxImage drawn = canvas.ConvertToImage();
  // SetAlpha needs an alpha channel, and the image from the 24-bit canvas comes without one.
  drawn.InitAlpha();
  const double r = side / 2.0;
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) {
      // The 0.5 measures from the pixel's centre. With side 24, r * r is 144: pixel (0, 0) has 2 *
      // 11.5 * 11.5 = 264.5 and turns transparent, while (5, 5) has 84.5 and stays opaque.
      const double dx = x + 0.5 - r, dy = y + 0.5 - r;
      drawn.SetAlpha(x, y, dx * dx + dy * dy <= r * r ? 255 : 0);
    }
  return wxBitmap(drawn);
}

// Registers each picture under its full name, such as "call_n.png" from base, state suffix and
// extension. This has to run before a Gallery is built, since that constructor already fetches
// bitmaps from look.
void Pictures(testlook::TestLook& look) {
  const struct {
    const char* suffix;
    wxColour colour;
  } states[] = {{"_n", {0, 114, 188}}, {"_o", {40, 150, 230}}, {"_p", {0, 70, 120}},
                {"_f", {255, 127, 0}}, {"_d", {180, 180, 180}}};
  for (const auto& s : states) {
    for (const wchar_t* base : {L"call", L"favorite", L"tab_calls"}) {
      look.Set(std::wstring(base) + wxString(s.suffix).ToStdWstring() + L".png",
               Disc(24, s.colour, wxString(base).Left(1).Upper()));
    }
  }
  look.Set(L"dropdown_n.png", Disc(24, wxColour(90, 90, 90), "v"));
  // The badge for ten and more is wider than the one for 3.
  for (auto [n, left] : {std::pair{L"tab_badge-red-3.png", 16}, std::pair{L"tab_badge-red-9plus.png", 8}}) {
    // The badge is as large as the tab_calls disc, 24 by 24, but only a block at its top right is
    // opaque: 8 wide for left = 16, 16 wide for left = 8, both 9 high.
    wxImage badge = testlook::TestLook::Solid(24, 24, *wxRED).ConvertToImage();
    for (int x = 0; x < 24; ++x)
      for (int y = 0; y < 24; ++y) badge.SetAlpha(x, y, x >= left && y < 9 ? 255 : 0);
    look.Set(n, wxBitmap(badge));
  }
  look.Set(L"volume_slider_dark_n.png", Disc(12, wxColour(46, 46, 46), ""));
  look.Set(L"volume_slider_dark_p.png", Disc(12, wxColour(0, 114, 188), ""));
  // Red rises from 20 to 240, so the frames can be told apart; a thirteenth would reach 260 and no
  // longer fit a colour byte.
  for (int i = 1; i <= 12; ++i) {
    look.Set(L"throbber_" + std::to_wstring(i) + L".png", Disc(20, wxColour(20 * i, 100, 200), ""));
  }
}

// The raw pointers do not own the windows: controls belong to their parents, and the sizers to the
// panel once SetSizer has run. The frame must stay declared before the panel, because members are
// initialised in that order and the panel takes the frame as its parent.
struct Gallery {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Controls", wxPoint(20, 20), wxSize(760, 520));
  wxPanel* panel = new wxPanel(frame);
  wxFlexGridSizer* grid = new wxFlexGridSizer(2, wxSize(12, 10));
  gui::TextEditControl* edit = nullptr;
  wxStaticBitmapEx* hoverIcon = nullptr;

  explicit Gallery(testlook::TestLook& look) {
    panel->SetBackgroundColour(*wxWHITE);
    // Each call fills two cells, the title and the line of windows, which keeps the rows in step
    // with the two-column grid.
    auto row = [&](const char* title, std::initializer_list<wxWindow*> windows) {
      grid->Add(new wxStaticText(panel, wxID_ANY, title), 0, wxALIGN_CENTER_VERTICAL);
      auto* line = new wxBoxSizer(wxHORIZONTAL);
      for (wxWindow* w : windows) line->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
      grid->Add(line, 1, wxEXPAND);
    };
    auto label = [&](const char* text) { return new wxStaticText(panel, wxID_ANY, text); };

    auto* normal = new wxBitmapButtonEx(panel, wxID_ANY, look.GetBitmap(L"call_n.png"));
    normal->SetBitmapName(L"call");
    auto* disabled = new wxBitmapButtonEx(panel, wxID_ANY, look.GetBitmap(L"call_n.png"));
    disabled->SetBitmapName(L"call");
    disabled->Disable();
    auto* byDefault = new wxBitmapButtonEx(panel, wxID_ANY, look.GetBitmap(L"call_n.png"));
    byDefault->SetBitmapNormal(look.GetBitmap(L"call_f.png"));
    byDefault->SetIsDefault(true);
    std::vector<gui::MenuContent> entries(1);
    entries[0].text = L"Blind transfer";
    auto* split = new wxBitmapDropdownButton(panel, wxID_ANY, look.GetBitmap(L"call_n.png"),
                                             look.GetBitmap(L"dropdown_n.png"), entries);
    row("Image buttons", {label("normal"), normal, label("disabled"), disabled, label("default"), byDefault,
                          label("split"), split});

    hoverIcon = new wxStaticBitmapEx(panel, wxID_ANY, wxNullBitmap);
    // The name goes in without state suffix or extension; the hover test expects this same control
    // to end up with "favorite_o.png".
    hoverIcon->SetBitmapName(L"favorite");
    auto* selected = new wxStaticBitmapEx(panel, wxID_ANY, wxNullBitmap);
    selected->SetBitmapName(L"favorite");
    selected->SetSelected(true);
    auto* off = new wxStaticBitmapEx(panel, wxID_ANY, wxNullBitmap);
    off->SetBitmapName(L"favorite");
    off->SetDisabled(true);
    auto* three = new gui::wxBadgeBitmapEx(panel, wxID_ANY, wxNullBitmap);
    three->SetBitmapName(L"tab_calls");
    // 3 and 12 need "tab_badge-red-3.png" and "tab_badge-red-9plus.png", the two badges that
    // Pictures sets. Another count below ten needs its own picture added there.
    three->SetBadge(3);
    auto* many = new gui::wxBadgeBitmapEx(panel, wxID_ANY, wxNullBitmap);
    many->SetBitmapName(L"tab_calls");
    many->SetBadge(12);
    row("Pictures", {label("normal"), hoverIcon, label("selected"), selected, label("disabled"), off,
                     label("badge 3"), three, label("badge 12"), many});

    auto* badge = new gui::StaticText(panel, wxID_ANY, wxString());
    badge->SetLabel("Busy");
    badge->SetBackgroundColour(*wxWHITE);
    badge->SetForegroundColour(wxColour(255, 234, 234));
    auto* marked = new wxStaticTextEx(panel, wxID_ANY, "Anne Marie Berg");
    // Characters 0 to 3 of the text are "Anne" and 11 to 14 are "Berg", both ends counted; another
    // name needs other numbers.
    marked->SetHighlight(true, 0, 3, true);
    marked->SetHighlight(true, 11, 14, false);
    auto* cut = new wxStaticTextEx(panel, wxID_ANY, "A contact name far too long for its place");
    // Equal minimum and maximum pin the width at 140, so the sizer cannot widen the label to its
    // text; -1 leaves the height open.
    cut->SetMinSize(wxSize(140, -1));
    cut->SetMaxSize(wxSize(140, -1));
    auto* copyable = new wxStaticTextEx2(panel, wxID_ANY, "+47 12 34 56 78");
    row("Labels", {badge, marked, cut, copyable});

    edit = new gui::TextEditControl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(160, -1));
    auto* named = new gui::TextEditControl(panel, wxID_ANY, "Reception", wxDefaultPosition, wxSize(160, -1));
    auto* dial = new gui::TextCtrlEx(panel, 6026, wxString(), wxDefaultPosition, wxSize(160, -1), 0,
                                     wxDefaultValidator, wxString(), "Enter name or number");
    row("Entry fields", {edit, named, dial});

    auto* link = new gui::LinkButton(panel, "Resend code");
    auto* greyed = new gui::LinkButton(panel, "Call Options");
    greyed->Enable(false);
    auto* plain = new gui::LinkButton(panel, "Receptionist");
    plain->SetHoverEffect(true);
    row("Links", {label("normal"), link, label("disabled"), greyed, label("plain"), plain});

    auto* slider = new gui::VolumeSlider(panel, wxID_ANY);
    slider->SetValue(180);
    auto* gauge = new wxBitmapGauge(panel, wxID_ANY, 18, testlook::TestLook::Solid(36, 12, wxColour(93, 169, 46)),
                                    testlook::TestLook::Solid(36, 12, wxColour(220, 220, 220)));
    gauge->SetValue(9);
    auto* throbber = new gui::wxThrobberControl(panel, false);
    auto* box = new gui::BorderBox(panel, wxID_ANY);
    // The check box and the radio button are children of the box, not of the panel, because the
    // box's content sizer arranges them. The row then gets the box alone.
    auto* check = gui::CreateCheckBox(box, wxID_ANY, "Answer with Enter");
    check->SetValue(true);
    auto* radio = gui::CreateRadioButton(box, wxID_ANY);
    box->GetContentSizer()->Add(check, 0, wxALL, 2);
    box->GetContentSizer()->Add(radio, 0, wxALL, 2);
    row("Others", {slider, gauge, throbber, box});

    auto* strip = new wxTileableBitmap(panel, wxID_ANY, testlook::TestLook::Solid(40, 16, wxColour(0, 114, 188)));
    strip->SetBackgroundColour(*wxWHITE);
    // The picture is 40 pixels wide, so a 400-pixel strip has room for ten copies side by side.
    strip->SetMinSize(wxSize(400, 16));
    row("Strip", {strip});

    grid->AddGrowableCol(1);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxALL, 14);
    // SetSizer hands outer, with the grid inside it, to the panel. Layout then places the children
    // at once instead of at the next size event.
    panel->SetSizer(outer);
    panel->Layout();
  }
};

// One screenshot per test case: each case runs on an X server of its own.
class ControlGallery : public testing::Test {
 protected:
  // The pictures come first because the Gallery constructor reads them. If the assertion fails,
  // gtest skips the test body, so the tests can count on a shown, active frame. The 200 ms give
  // pending paint events time to run before a screenshot.
  void SetUp() override {
    Pictures(look);
    gallery = std::make_unique<Gallery>(look);
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*gallery->frame));
    testsupport::gui::PumpFor(std::chrono::milliseconds(200));
  }

  testlook::TestLook look;
  std::unique_ptr<Gallery> gallery;
};

TEST_F(ControlGallery, Normal) { testsupport::gui::SaveScreenshot(*gallery->frame, "controls-gallery"); }

TEST_F(ControlGallery, HoverOverAPicture) {
  // The counters only feed the failure message. Skip() matters more: handlers bound here run
  // before the control's own, and without it the control would not see the event and could not
  // change its picture.
  int enters = 0, motions = 0;
  gallery->hoverIcon->Bind(wxEVT_ENTER_WINDOW, [&](wxMouseEvent& e) { ++enters; e.Skip(); });
  gallery->hoverIcon->Bind(wxEVT_MOTION, [&](wxMouseEvent& e) { ++motions; e.Skip(); });
  testsupport::gui::MovePointerTo(gallery->hoverIcon->GetScreenRect().GetPosition() + wxPoint(5, 5));
  // IsSameAs compares the shared bitmap data, not the pixels, so this relies on look handing out
  // the same bitmap each time; an equal copy would not match.
  ASSERT_TRUE(testsupport::gui::PumpUntil(
      [&] { return gallery->hoverIcon->GetBitmap().IsSameAs(look.GetBitmap(L"favorite_o.png")); }))
      << "enters " << enters << " motions " << motions << " at " << wxGetMousePosition().x << "," << wxGetMousePosition().y
      << " icon " << gallery->hoverIcon->GetScreenRect().x << "," << gallery->hoverIcon->GetScreenRect().y;
  testsupport::gui::SaveScreenshot(*gallery->frame, "controls-gallery-hover");
}

TEST_F(ControlGallery, FocusInAnEditField) {
  gallery->edit->SetFocus();
  // Focus may arrive only after further events have been handled, so the screenshot waits until
  // the field reports it.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return gallery->edit->HasFocus(); }));
  testsupport::gui::SaveScreenshot(*gallery->frame, "controls-gallery-focus");
}

}  // namespace
