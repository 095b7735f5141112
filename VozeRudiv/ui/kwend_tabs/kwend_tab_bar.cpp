#include "ui/kwend_tabs/kwend_tab_bar.h"

#include <iterator>

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/badge_bitmap_ex.h"
#include "ui/controls/focus_look.h"

namespace gui {

wxDEFINE_EVENT(wxEVT_KWEND_TAB_CHANGED, wxCommandEvent);

namespace {

// A broken precondition is the caller's mistake: logged as the program's
// assertions are, but the program goes on and the request is refused.
void RefusedAssertion(const wchar_t* condition, const wchar_t* message) {
  BLOG_ERROR(brisol::log_channel::gui) << L"An assertion failed: " << condition << L" (" << message << L")";
}

}  // namespace

void KwendTabBar::Item::SetTitle(const std::wstring& title) {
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
  sizer->AddSpacer(FromDIP(5));
  SetSizer(sizer);
  SetAccessibleRole(*this, AccessibleRole::PageTabList);
  Bind(wxEVT_SIZE, &KwendTabBar::OnSize, this);
  Bind(wxEVT_KEY_DOWN, &KwendTabBar::OnKeyDown, this);
  Bind(wxEVT_PAINT, &KwendTabBar::OnPaint, this);
  Bind(wxEVT_SET_FOCUS, &KwendTabBar::OnFocusChanged, this);
  Bind(wxEVT_KILL_FOCUS, &KwendTabBar::OnFocusChanged, this);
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
  const auto placed = items_.emplace(item.id_, Item(item, button)).first;
  button->ConnectClicked([this](wxStaticBitmapEx* clicked) { OnTabClicked(clicked); });

  // The tabs with a smaller id come first; the spacer made by the
  // constructor stays below the last button.
  const auto index = static_cast<size_t>(std::distance(items_.begin(), placed));
  GetSizer()->Insert(index, button, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, FromDIP(5));
  wxWindow* previous = nullptr;
  for (auto& [id, tab] : items_) {
    if (previous) tab.Button()->MoveAfterInTabOrder(previous);
    previous = tab.Button();
  }
  Layout();
  return &placed->second;
}

wxWindow* KwendTabBar::RemoveItem(int id) {
  const auto found = items_.find(id);
  if (found == items_.end()) return nullptr;
  wxBadgeBitmapEx* button = found->second.Button();
  wxWindow* page = found->second.Description().window_;
  if (selected_ == button) selected_ = nullptr;
  GetSizer()->Detach(button);
  items_.erase(found);
  button->Destroy();
  Layout();
  return page;
}

void KwendTabBar::SelectItem(int id, bool setFocus) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Select item: " << id;
  const auto found = items_.find(id);
  if (found == items_.end()) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Item doesn't exist: " << id;
    return;
  }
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
  if (page->GetParent()) page->GetParent()->Layout();
  page->Layout();
  if (setFocus) page->SetFocus();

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
  if (event.HasAnyModifiers() || items_.empty()) {
    event.Skip();
    return;
  }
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
  SelectItem(at->first, false);
  Refresh();
}

void KwendTabBar::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!selected_ || FindFocus() != this) return;
  // Around the selected tab's picture, in the gap the sizer leaves.
  gui::DrawFocusFrame(*this, dc, selected_->GetRect().Inflate(FromDIP(2)));
}

void KwendTabBar::OnFocusChanged(wxFocusEvent& event) {
  Refresh();
  event.Skip();
}

void KwendTabBar::OnSize(wxSizeEvent& event) {
  Layout();
  Refresh();
  event.Skip();
}

}  // namespace gui
