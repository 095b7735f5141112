/*
 * Keeps one button per tab in a vertical sizer and, when the strip is too short, shows a run of
 * them that starts at first_. The map, the buttons in the sizer and the keyboard order follow the
 * same ids, so a tab's index in the map gives its place in the sizer. Clicks and arrow keys end in
 * SelectItem, which swaps the pages, brings the button into sight and sends the change event.
 * Adding, removing, resizing, scrolling and selecting go through ShowTabsThatFit, which corrects
 * first_ and settles what is visible, so callers change items_ or first_ before they call it.
 */
#include "ui/kwend_tabs/kwend_tab_bar.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/badge_bitmap_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/focus_look.h"

namespace gui {

wxDEFINE_EVENT(wxEVT_KWEND_TAB_CHANGED, wxCommandEvent);

namespace {

// Below each tab's button, and below the last.
constexpr int kGapDip = 5;

// A broken precondition is the caller's mistake: logged as the program's
// assertions are, but the program goes on and the request is refused.
void RefusedAssertion(const wchar_t* condition, const wchar_t* message) {
  BLOG_ERROR(brisol::log_channel::gui) << L"An assertion failed: " << condition << L" (" << message << L")";
}

}  // namespace

void KwendTabBar::Item::SetTitle(const std::wstring& title) {
  // Checked before title_ changes, so a refused call leaves the stored title and the tooltip in
  // step.
  if (!bitmap_) {
    RefusedAssertion(L"bitmap_", L"Bitmap is not set for this tab");
    return;
  }
  item_.title_ = title;
  bitmap_->SetToolTip(title);
}

void KwendTabBar::Item::SetBadge(unsigned int count) {
  if (bitmap_) bitmap_->SetBadge(count);
}

KwendTabBar::KwendTabBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The arrows come and go with the room: shown only while the strip is
  // shorter than its tabs. The buttons go between them, above the gap.
  earlier_ = MakeArrow(L"chevron_up.png", _("Show the tabs above"), -1);
  later_ = MakeArrow(L"chevron_down.png", _("Show the tabs below"), 1);
  sizer->Add(earlier_, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, FromDIP(kGapDip));
  // The order in the sizer is upper arrow, buttons, this gap, lower arrow. AddItem counts on the
  // arrow being at position 0.
  sizer->AddSpacer(FromDIP(kGapDip));
  sizer->Add(later_, 0, wxALIGN_CENTER_HORIZONTAL);
  // Scrolls() reads the shown state of the upper arrow, so the strip counts as not scrolling until
  // a layout finds too little room.
  sizer->Hide(earlier_);
  sizer->Hide(later_);
  SetSizer(sizer);
  SetAccessibleRole(*this, AccessibleRole::PageTabList);
  // Bound only now that the sizer and both arrows exist: ShowTabsThatFit, which OnSize calls, uses
  // them without a check.
  Bind(wxEVT_SIZE, &KwendTabBar::OnSize, this);
  Bind(wxEVT_KEY_DOWN, &KwendTabBar::OnKeyDown, this);
  Bind(wxEVT_PAINT, &KwendTabBar::OnPaint, this);
  Bind(wxEVT_SET_FOCUS, &KwendTabBar::OnFocusChanged, this);
  Bind(wxEVT_KILL_FOCUS, &KwendTabBar::OnFocusChanged, this);
  Bind(wxEVT_MOUSEWHEEL, &KwendTabBar::OnMouseWheel, this);
}

wxStaticBitmapEx* KwendTabBar::MakeArrow(const std::wstring& picture, const wxString& tip, int direction) {
  wxBitmap normal;
  try {
    // A picture refused with std::invalid_argument costs only the look: the arrow is still made,
    // without a bitmap, and still scrolls.
    normal = ScreenPicture(*this, picture);
  } catch (const std::invalid_argument& e) {
    BLOG_WARNING(brisol::log_channel::gui) << L"KwendTabBar: " << e.what();
  }
  auto* arrow = new wxStaticBitmapEx(this, wxID_ANY, normal, wxDefaultPosition, wxDefaultSize, 0,
                                     direction < 0 ? "earlierTabs" : "laterTabs");
  if (normal.IsOk()) {
    // Faint at the end it points to: the grey picture greyed would look
    // the same.
    wxImage faint = normal.ConvertToImage();
    // GetAlpha gives null for an image without an alpha channel, so one is made before the loop
    // writes to it. An opaque 255 becomes 85.
    if (!faint.HasAlpha()) faint.InitAlpha();
    unsigned char* alpha = faint.GetAlpha();
    for (int i = 0, n = faint.GetWidth() * faint.GetHeight(); i < n; ++i) alpha[i] = alpha[i] / 3;
    // The scale factor is handed on so that the faint picture keeps the logical size of the usual
    // one.
    arrow->SetBitmapDisabled(wxBitmap(faint, -1, normal.GetScaleFactor()));
  } else {
    // Without a picture the arrow would have no size of its own to click on or to count in
    // ArrowHeight.
    arrow->SetMinSize(FromDIP(wxSize(24, 24)));
  }
  arrow->SetToolTip(tip);
  // Like the tabs' pictures: the strip takes the keyboard, whose Up and
  // Down scroll it as they choose.
  arrow->SetAcceptsFocus(false);
  arrow->ConnectClicked([this, direction](wxStaticBitmapEx*) { ScrollTabs(direction); });
  arrow->Bind(wxEVT_MOUSEWHEEL, &KwendTabBar::OnMouseWheel, this);
  return arrow;
}

// Measured from the minimum size and not the current one, so buttons that are hidden or not yet
// laid out count correctly. A 20 pixel button with a gap of 5 takes 25.
int KwendTabBar::TabHeight(const wxWindow& button) const {
  return button.GetEffectiveMinSize().y + FromDIP(kGapDip);
}

int KwendTabBar::ArrowHeight(const wxWindow& arrow) const {
  // Only the upper arrow was added with a border below it. This sum must match the constructor's
  // sizer flags, or the space worked out for the tabs is wrong.
  return arrow.GetEffectiveMinSize().y + (&arrow == earlier_ ? FromDIP(kGapDip) : 0);
}

wxSize KwendTabBar::DoGetBestSize() const {
  // The arrows count for the width, so the strip need not widen when they appear, but not for the
  // height, as they are hidden when there is room for all tabs. Seven tabs of 25 and the gap of 5
  // ask for 180.
  wxSize best(std::max(earlier_->GetEffectiveMinSize().x, later_->GetEffectiveMinSize().x), FromDIP(kGapDip));
  for (const auto& [id, tab] : items_) {
    const wxSize button = tab.Button()->GetEffectiveMinSize();
    best.x = std::max(best.x, button.x);
    best.y += TabHeight(*tab.Button());
  }
  return best;
}

bool KwendTabBar::Scrolls() const { return earlier_->IsShown(); }

void KwendTabBar::ShowTabsThatFit() {
  wxSizer* sizer = GetSizer();
  std::vector<wxWindow*> buttons;
  int all = FromDIP(kGapDip);
  int tallest = 0;
  for (const auto& [id, tab] : items_) {
    buttons.push_back(tab.Button());
    all += TabHeight(*tab.Button());
    tallest = std::max(tallest, TabHeight(*tab.Button()));
  }
  // What the strip makes do with: an arrow each way and a tab.
  const int least = buttons.size() > 1 ? ArrowHeight(*earlier_) + ArrowHeight(*later_) + tallest + FromDIP(kGapDip)
                                       : all;
  // With tabs of 25 and arrows of 25 and 20 the minimum is 25 + 20 + 25 + 5 = 75, however many
  // tabs there are beyond the first.
  if (GetMinSize().y != least) SetMinSize(wxSize(wxDefaultCoord, least));
  // wxWidgets caches the best size, so DoGetBestSize would not be asked again after a tab came or
  // went.
  InvalidateBestSize();
  const int room = GetClientSize().y;
  // A height of 0 means the strip has not been given its size yet, which is no reason to scroll. A
  // single tab never scrolls, as there is nothing to scroll to.
  const bool scrolls = room > 0 && buttons.size() > 1 && all > room;
  sizer->Show(earlier_, scrolls);
  sizer->Show(later_, scrolls);
  if (!scrolls) {
    first_ = 0;
    for (wxWindow* button : buttons) sizer->Show(button, true);
  } else {
    const int space = room - ArrowHeight(*earlier_) - ArrowHeight(*later_) - FromDIP(kGapDip);
    // No room left empty below the last tab.
    std::size_t lastFirst = buttons.size() - 1;
    // Walks up from the last tab to find the furthest start that still fills the strip. With a
    // room of 142 the space is 142 - 25 - 20 - 5 = 92; three tabs take 75 and a fourth would need
    // 100, so of seven tabs the furthest start is index 4.
    for (int used = TabHeight(*buttons[lastFirst]);
         lastFirst > 0 && used + TabHeight(*buttons[lastFirst - 1]) <= space;)
      used += TabHeight(*buttons[--lastFirst]);
    // Callers may leave first_ too high, after a removal or a long scroll; it is cut back here.
    first_ = std::min(first_, lastFirst);
    int used = 0;
    std::size_t last = first_;
    bool full = false;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      bool shown = false;
      if (i >= first_ && !full) {
        // The first tab shows even if it is taller than the space, so the strip is never without a
        // button. After the first one that does not fit, full keeps smaller ones further down from
        // showing out of sequence.
        shown = i == first_ || used + TabHeight(*buttons[i]) <= space;
        full = !shown;
      }
      if (shown) {
        used += TabHeight(*buttons[i]);
        last = i;
      }
      sizer->Show(buttons[i], shown);
    }
    earlier_->SetDisabled(first_ == 0);
    later_->SetDisabled(last + 1 >= buttons.size());
  }
  Layout();
  Refresh();
}

void KwendTabBar::BringIntoSight(std::size_t index) {
  // A tab above the shown ones becomes the first shown. One below is reached by the loop, which
  // moves the start down no further than needed.
  if (index < first_) first_ = index;
  ShowTabsThatFit();
  if (!Scrolls()) return;
  const auto at = std::next(items_.begin(), static_cast<std::ptrdiff_t>(index));
  // How many tabs fit depends on their heights, so each step is laid out and looked at. With three
  // of seven tabs in sight, choosing index 6 from the top takes first_ through 1, 2 and 3 to 4.
  // The count of turns bounds the loop.
  for (std::size_t turn = 0; turn < items_.size() && !at->second.Button()->IsShown(); ++turn) {
    ++first_;
    ShowTabsThatFit();
  }
}

void KwendTabBar::ScrollTabs(int tabs) {
  if (!Scrolls() || tabs == 0) return;
  const std::size_t before = first_;
  if (tabs < 0) {
    // first_ is unsigned, so the step is cut to what is left above: -10 from index 4 gives 0
    // instead of wrapping round.
    first_ -= std::min(first_, static_cast<std::size_t>(-tabs));
  } else {
    // Holds the index within the tabs; ShowTabsThatFit then lowers it to the furthest start that
    // fills the strip.
    first_ = std::min(first_ + static_cast<std::size_t>(tabs), items_.size() - 1);
  }
  ShowTabsThatFit();
  if (first_ != before) BLOG_DEBUG(brisol::log_channel::gui) << L"Tabs shown from the " << first_ + 1 << L". on";
}

void KwendTabBar::OnMouseWheel(wxMouseEvent& event) {
  // The test for a positive delta also guards the division below.
  if (!Scrolls() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0) {
    event.Skip();
    return;
  }
  wheel_ += event.GetWheelRotation();
  // Division rounds towards zero and the remainder keeps its sign, so small turns add up either
  // way. With a delta of 120, a turn of 60 moves nothing and a second one makes a whole notch.
  const int notches = wheel_ / event.GetWheelDelta();
  wheel_ -= notches * event.GetWheelDelta();
  // The wheel turned away from the user shows the tabs above.
  ScrollTabs(-notches);
}

IKwendTab* KwendTabBar::AddItem(const KwendTabBarItem& item) {
  if (!item.window_) {
    RefusedAssertion(L"item.window_", L"A window must be set for an KwendTabBarItem item");
    return nullptr;
  }
  if (items_.count(item.id_)) {
    RefusedAssertion(L"itemsMap_.find(item.id_) == itemsMap_.end()",
                     L"Adding a KwendTabBarItem with the same ID as an existing one");
    return nullptr;
  }
  // The button carries the tab's id as its window id; SelectItem, OnTabClicked and OnKeyDown find
  // the tab again through it.
  auto* button = new wxBadgeBitmapEx(this, item.id_, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  try {
    button->SetBitmapName(item.image_);
  } catch (...) {
    // A picture that does not load leaves no half-made tab behind.
    button->Destroy();
    throw;
  }
  button->SetToolTip(item.title_);
  SetAccessibleRole(*button, AccessibleRole::PageTab);
  SetAccessibleState(*button, AccessibleState::Selectable, true);
  // The strip takes the keyboard, not its pictures (which cannot hold it).
  button->SetAcceptsFocus(false);
  // The map holds its own copy of the description. Its elements do not move when others are added
  // or erased, so the pointer returned below lasts until this tab is removed.
  const auto placed = items_.emplace(item.id_, Item(item, button)).first;
  button->ConnectClicked([this](wxStaticBitmapEx* clicked) { OnTabClicked(clicked); });
  button->Bind(wxEVT_MOUSEWHEEL, &KwendTabBar::OnMouseWheel, this);

  // The tabs with a smaller id come first, after the upper arrow; the gap
  // made by the constructor stays below the last button.
  const auto index = static_cast<size_t>(std::distance(items_.begin(), placed));
  // The 1 steps over the upper arrow. Adding id 20 between 10 and 30 gives index 1 and so position
  // 2; hidden buttons keep their positions and count as well.
  GetSizer()->Insert(index + 1, button, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, FromDIP(kGapDip));
  wxWindow* previous = nullptr;
  // Windows are otherwise reached in the order they were made, so the whole chain is set again
  // from the top.
  for (auto& [id, tab] : items_) {
    if (previous) tab.Button()->MoveAfterInTabOrder(previous);
    previous = tab.Button();
  }
  // A tab added above those shown moves them down by one.
  if (Scrolls() && index < first_) ++first_;
  ShowTabsThatFit();
  return &placed->second;
}

wxWindow* KwendTabBar::RemoveItem(int id) {
  const auto found = items_.find(id);
  if (found == items_.end()) return nullptr;
  // The button, the page and the index are taken out before the erase, after which found is no
  // longer valid.
  wxBadgeBitmapEx* button = found->second.Button();
  wxWindow* page = found->second.Description().window_;
  // Cleared before the button goes, so selected_ never points to a destroyed window. No other tab
  // is selected in its place and no event is sent.
  if (selected_ == button) selected_ = nullptr;
  const auto index = static_cast<std::size_t>(std::distance(items_.begin(), found));
  GetSizer()->Detach(button);
  items_.erase(found);
  button->Destroy();
  // With a tab above the shown ones gone, the same tabs stay in sight.
  if (index < first_) --first_;
  ShowTabsThatFit();
  return page;
}

void KwendTabBar::SelectItem(int id, bool setFocus) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Select item: " << id;
  const auto found = items_.find(id);
  if (found == items_.end()) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Item doesn't exist: " << id;
    return;
  }
  // Choosing the selected tab again does nothing at all: no event, no scrolling, and setFocus is
  // not looked at.
  if (selected_ && selected_->GetId() == id) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Item already selected: " << id;
    return;
  }
  if (selected_) {
    const auto old = items_.find(selected_->GetId());
    if (old != items_.end()) old->second.Description().window_->Hide();
    selected_->SetSelected(false);
  }
  wxBadgeBitmapEx* button = found->second.Button();
  wxWindow* page = found->second.Description().window_;
  button->SetSelected(true);
  page->Show();
  selected_ = button;
  BringIntoSight(static_cast<std::size_t>(std::distance(items_.begin(), found)));
  // The sizer gives room only to shown pages, so the parent is laid out after the swap, and then
  // the page within its new size.
  if (page->GetParent()) page->GetParent()->Layout();
  page->Layout();
  // Comes after Show, as a hidden window cannot take the keyboard.
  if (setFocus) page->SetFocus();

  // Sent last, when page, button and selected_ agree, so a handler that asks for the selected id
  // gets the new one. ProcessEvent runs the handlers before it returns, and as a command event it
  // also goes up to the parent windows.
  wxCommandEvent changed(wxEVT_KWEND_TAB_CHANGED, wxID_ANY);
  changed.SetClientData(button);
  changed.SetEventObject(this);
  GetEventHandler()->ProcessEvent(changed);
}

IKwendTab* KwendTabBar::GetItem(int id) {
  const auto found = items_.find(id);
  return found == items_.end() ? nullptr : &found->second;
}

int KwendTabBar::GetSelectedId() const { return selected_ ? selected_->GetId() : -1; }

void KwendTabBar::OnTabClicked(wxStaticBitmapEx* button) {
  const auto found = items_.find(button->GetId());
  if (found == items_.end()) {
    RefusedAssertion(L"itemsMap_.find(btn->GetId()) != itemsMap_.end()",
                     L"Got a click event for a non existing KwendTabBarItem");
    return;
  }
  BLOG_DEBUG(brisol::log_channel::userinteraction)
      << L"Click to select Tab " << found->second.Description().title_ << L"(" << found->first << L")";
  SelectItem(found->first, true);
}

void KwendTabBar::OnKeyDown(wxKeyEvent& event) {
  // An empty strip is ruled out here, which makes begin() and the step back from end() valid
  // below.
  if (event.HasAnyModifiers() || items_.empty()) {
    event.Skip();
    return;
  }
  // end() stands for no selection, as after the selected tab was removed. An arrow key then takes
  // the first tab; otherwise the arrows stop at either end and do not wrap round.
  auto at = selected_ ? items_.find(selected_->GetId()) : items_.end();
  switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_LEFT:
      if (at == items_.end()) at = items_.begin();
      else if (at != items_.begin()) --at;
      break;
    case WXK_DOWN:
    case WXK_RIGHT:
      if (at == items_.end()) at = items_.begin();
      else if (std::next(at) != items_.end()) ++at;
      break;
    case WXK_HOME:
      at = items_.begin();
      break;
    case WXK_END:
      at = std::prev(items_.end());
      break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
      if (at != items_.end()) {
        BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Into the page of tab " << at->first;
        at->second.Description().window_->SetFocus();
      }
      return;
    default:
      event.Skip();
      return;
  }
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Key to select Tab " << at->first;
  // The keyboard stays in the strip, so the next key can move on from the new tab.
  SelectItem(at->first, false);
  Refresh();
}

void KwendTabBar::OnPaint(wxPaintEvent&) {
  // Made before the early return: a paint handler has to create its wxPaintDC even when it draws
  // nothing, or Windows keeps asking for the repaint.
  wxPaintDC dc(this);
  // The selected tab may have been scrolled out of sight by an arrow or the wheel; its hidden
  // button gets no frame.
  if (!selected_ || !selected_->IsShown() || FindFocus() != this) return;
  // Around the selected tab's picture, in the gap the sizer leaves.
  gui::DrawFocusFrame(*this, dc, selected_->GetRect().Inflate(FromDIP(2)));
}

void KwendTabBar::OnFocusChanged(wxFocusEvent& event) {
  // OnPaint draws the frame by where the focus is, so gaining and losing it both need a repaint.
  Refresh();
  event.Skip();
}

void KwendTabBar::OnSize(wxSizeEvent& event) {
  ShowTabsThatFit();
  event.Skip();
}

}  // namespace gui
