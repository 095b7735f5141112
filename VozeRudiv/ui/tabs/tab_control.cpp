#include "ui/tabs/tab_control.h"

#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "ui/tabs/tab_control_image_list.h"
#include "ui/tabs/tab_image_controller.h"
#include "ui/tabs/tab_page.h"

namespace gui {

TabControl::TabControl(wxWindow* parent, mdl::ITimerSource* timers)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook"),
      parent_(parent),
      images_(std::make_unique<TabControlImageList>()),
      timers_(timers != nullptr ? *timers : mdl::GlibTimerSource()) {
  // Kept by the control: the image list lives as long as it does.
  SetImageList(images_->GetWxImageList());
  if (parent_->GetSizer() != nullptr) {
    parent_->GetSizer()->Add(this, 1, wxEXPAND);
  }
  SetPadding(wxSize(5, 3));
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &TabControl::OnSelChanged, this);
}

TabControl::~TabControl() {
  // The pages go with the notebook; none may be reached through the list.
  pages_.clear();
  SetImageList(nullptr);
}

void TabControl::AddTabPage(TabPage* page) {
  pages_.push_back(page);
  images_->AddImages(page->GetTabId(), page->GetActiveImageName(), page->GetInactiveImageName(),
                     page->GetImageType());
  // The first page becomes the selection without a page-change event.
  AddPage(page, page->GetTabLabel(), false);
  const size_t index = GetPageCount() - 1;
  const bool selected = GetSelection() == static_cast<int>(index);
  SetTabImage(index, selected ? images_->GetActiveImage(page->GetTabId()) : images_->GetInactiveImage(page->GetTabId()));
}

void TabControl::SelectTabPage(TabPage* page) {
  for (size_t i = 0; i < GetPageCount(); ++i) {
    if (GetPage(i) == page) {
      SetSelection(i);
    }
  }
}

TabPage* TabControl::GetCurrentTabPage() const {
  const int selected = GetSelection();
  if (selected == wxNOT_FOUND) {
    return nullptr;
  }
  return dynamic_cast<TabPage*>(GetPage(static_cast<size_t>(selected)));
}

void TabControl::HandleKeyboardActivation() {
  if (TabPage* page = GetCurrentTabPage()) {
    page->HandleKeyboardActivation();
  }
}

ITabControlImageList* TabControl::GetImageList() const { return images_.get(); }

void TabControl::BlinkTab(TabPage* page) { page->GetImageController()->StartBlinking(); }

bool TabControl::SetPageText(size_t n, const wxString& text) { return wxNotebook::SetPageText(n, text); }

bool TabControl::DeletePage(size_t n) {
  if (n >= pages_.size()) {
    return false;
  }
  pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(n));
  return wxNotebook::DeletePage(n);
}

bool TabControl::RemovePage(size_t n) {
  if (n >= pages_.size()) {
    return false;
  }
  pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(n));
  return wxNotebook::RemovePage(n);
}

bool TabControl::DeleteAllPages() {
  // Page by page through DeletePage: the notebook's own DeleteAllPages calls
  // the virtual DeletePage, which would find the list already empty.
  while (GetPageCount() > 0) {
    if (!DeletePage(GetPageCount() - 1)) {
      return wxNotebook::DeleteAllPages();
    }
  }
  return true;
}

void TabControl::OnSelChanged(wxBookCtrlEvent& event) {
  // A notebook inside a page reports its own changes through us.
  if (event.GetEventObject() != this) {
    return;
  }
  // The notebook going takes its widget pages first, and GTK then shows
  // another page: none is activated then, as what pages act on (the
  // view's dial field) may be gone already.
  if (IsBeingDeleted()) {
    return;
  }
  const int old = event.GetOldSelection();
  if (old != wxNOT_FOUND) {
    BLOG_MESSAGE(brisol::log_channel::gui) << L"TabControl::OnSelChanged: Hiding " << old;
    // The notebook shows and hides its pages itself: a page hidden by hand
    // loses its tab under GTK.
    const auto oldIndex = static_cast<size_t>(old);
    if (oldIndex < pages_.size()) {
      TabPage* page = pages_[oldIndex];
      page->OnDeactivated();
      SetTabImage(oldIndex, images_->GetInactiveImage(page->GetTabId()));
    }
  }
  const int now = event.GetSelection();
  if (now != wxNOT_FOUND && static_cast<size_t>(now) < pages_.size()) {
    BLOG_MESSAGE(brisol::log_channel::gui) << L"TabControl::OnSelChanged: Showing " << now;
    const auto index = static_cast<size_t>(now);
    TabPage* page = pages_[index];
    page->OnActivated();
    SetTabImage(index, images_->GetActiveImage(page->GetTabId()));
  }
}

void TabControl::SetTabImage(size_t index, int image) {
  if (image != -1 && index < GetPageCount()) {
    SetPageImage(index, image);
  }
}

}  // namespace gui
