/*
 * Joins the tab strip to the page area: a request goes to the bar first, and the page sizer
 * follows only if the bar took it. The bar holds the tabs and the selection, of which this panel
 * keeps no copy. Showing and hiding the pages on a change of tab is the bar's work too.
 */
#include "ui/kwend_tabs/kwend_tab_control.h"

#include <wx/sizer.h>

#include "brisolutils/log.h"

namespace gui {

KwendTabControl::KwendTabControl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(sizer);
  bar_ = new KwendTabBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "KwendTabBar");
  sizer->Add(bar_, 0, wxEXPAND | wxALL, 4);
  pages_ = new wxBoxSizer(wxVERTICAL);
  // The proportion of 1 gives the pages the width the strip leaves; the strip, with 0, keeps its
  // own.
  sizer->Add(pages_, 1, wxEXPAND | wxALL, 4);
  Layout();
}

IKwendTab* KwendTabControl::AddTab(const KwendTabBarItem& item) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Add tab: " << item.title_ << L"(" << item.id_ << L")";
  if (!item.window_) {
    BLOG_ERROR(brisol::log_channel::gui)
        << L"An assertion failed: item.window_!=nullptr (tab content window cannot be nullptr)";
    return nullptr;
  }
  IKwendTab* tab = bar_->AddItem(item);
  if (!tab) return nullptr;
  // Added only once the bar took it: a refused tab leaves the page where
  // it was.
  item.window_->Hide();
  pages_->Add(item.window_, 1, wxEXPAND | wxALL, 2);
  // Also true after the selected tab was removed, so the next tab added takes over selection and
  // focus.
  if (bar_->GetSelectedId() == -1) SelectTab(item.id_, true);
  Layout();
  return tab;
}

void KwendTabControl::DeleteTab(int id) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Delete tab: " << id;
  if (wxWindow* page = bar_->RemoveItem(id)) {
    // Taken out of the sizer before it is destroyed. An unknown id gives null and nothing happens.
    pages_->Detach(page);
    page->Destroy();
  }
}

wxWindow* KwendTabControl::RemoveTab(int id) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Remove tab: " << id;
  wxWindow* page = bar_->RemoveItem(id);
  // The page only leaves the sizer: it keeps its parent window and stays visible if it was.
  if (page) pages_->Detach(page);
  Layout();
  return page;
}

void KwendTabControl::SelectTab(int id, bool setFocus) {
  BLOG_TRACE(brisol::log_channel::gui) << L"Select tab " << id;
  if (id == GetSelectedTabId()) return;
  bar_->SelectItem(id, setFocus);
}

int KwendTabControl::GetSelectedTabId() const { return bar_->GetSelectedId(); }

IKwendTab* KwendTabControl::GetTab(int id) { return bar_->GetItem(id); }

bool KwendTabControl::SetBackgroundColour(const wxColour& colour) {
  bar_->SetBackgroundColour(colour);
  // The result tells of this panel's change only, not of the bar's.
  return wxPanel::SetBackgroundColour(colour);
}

}  // namespace gui
