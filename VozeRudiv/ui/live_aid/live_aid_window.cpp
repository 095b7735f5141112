#include "ui/live_aid/live_aid_window.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/look_helpers.h"
#include "ui/live_aid/ilive_aid_item.h"
#include "ui/live_aid/ilive_aid_manager.h"
#include "ui/live_aid/live_aid_list_item.h"

namespace gui {

using brisol::log_channel::gui;

namespace {

// Beside the rows.
constexpr int kLeftMargin = 5;
constexpr int kRightMargin = 15;

}  // namespace

LiveAidWindow::LiveAidWindow(std::weak_ptr<mdl::ILiveAidManager> manager, wxWindow* parent, wxWindowID id,
                             const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : ListWindow(parent, id, pos, size, style | wxVSCROLL, name), manager_(std::move(manager)) {
  SetBackgroundColour(GetBrandingHeaderColour());
  SetForegroundColour(GetBrandingHeaderTextColour());
  // The rows' sizer inside a horizontal one with margins on both sides.
  SetSizer(nullptr, false);
  auto* outer = new wxBoxSizer(wxHORIZONTAL);
  outer->AddSpacer(kLeftMargin);
  outer->Add(sizer_, 1, wxEXPAND, 0);
  outer->AddSpacer(kRightMargin);
  SetSizer(outer, true);
  SetSortFunction([](ListItem* a, ListItem* b) { return LiveAidCompare(a, b); });
  Bind(wxEVT_SIZE, &LiveAidWindow::OnSizeEvent, this);
  // Scrolled, other links are in sight: where they are is told again.
  for (const auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                          wxEVT_SCROLLWIN_THUMBRELEASE}) {
    Bind(type, [this](wxScrollWinEvent& event) {
      event.Skip();
      LogSpotsLater();
    });
  }
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
    event.Skip();
    LogSpotsLater();
  });
  // The keyboard stops on a notice, never on the strip: with no notice
  // Tab passes the strip by.
  PassByWhileEmpty();
  Reload();
  if (auto shared = manager_.lock()) {
    terminated_ = shared->ConnectOnItemTerminated([this](mdl::ILiveAidItem* item) { OnItemTerminated(item); });
    activities_ = shared->ConnectOnActivities([this](bool on) { OnActivities(on); });
  }
}

LiveAidWindow::~LiveAidWindow() {
  manager_.reset();
  created_.reset();
  terminated_.reset();
  activities_.reset();
}

bool LiveAidWindow::LiveAidCompare(const ListItem* a, const ListItem* b) {
  const auto* left = dynamic_cast<const LiveAidListItem*>(a);
  const auto* right = dynamic_cast<const LiveAidListItem*>(b);
  if (!left || !right) return false;
  if (left->GetItemType() != right->GetItemType()) return left->GetItemType() < right->GetItemType();
  return left->GetTimeStamp().IsLaterThan(right->GetTimeStamp());
}

void LiveAidWindow::Reload() {
  auto manager = manager_.lock();
  if (!manager) return;
  std::vector<mdl::ILiveAidItem*> items;
  const bool activities = manager->HasActivities();
  if (activities) {
    items = manager->GetNormalItems();
    const auto more = manager->GetActivityItems();
    items.insert(items.end(), more.begin(), more.end());
  } else {
    items = manager->GetItems();
  }
  {
    wxWindowUpdateLocker frozen(this);
    RemoveAllItems();
    AddRows(items);
  }
  // Replacing the connection sets the manager's skip flag anew.
  created_ = manager->ConnectOnItemCreated([this](mdl::ILiveAidItem* item) { OnItemCreated(item); }, activities);
  LogSpotsLater();
}

std::vector<LiveAidListItem*> LiveAidWindow::GetRows() const {
  std::vector<LiveAidListItem*> rows;
  for (ListItem* item : GetItems()) {
    if (auto* row = dynamic_cast<LiveAidListItem*>(item)) rows.push_back(row);
  }
  return rows;
}

void LiveAidWindow::OnItemCreated(mdl::ILiveAidItem* item) {
  BLOG_DEBUG(gui) << L"Handle Item created";
  AddRow(item);
}

void LiveAidWindow::OnItemTerminated(mdl::ILiveAidItem*) {
  // The row has gone through its notice's own signal, raised first.
  BLOG_DEBUG(gui) << L"Handle Item Terminated";
  LogSpotsLater();
}

void LiveAidWindow::OnActivities(bool) {
  BLOG_DEBUG(gui) << L"Handle Activities";
  Reload();
}

void LiveAidWindow::AddRow(mdl::ILiveAidItem* item) {
  wxWindowUpdateLocker frozen(this);
  auto* row = new LiveAidListItem(this, this, item);
  row->FitToWidth(RowWidth());
  AddItem(row);
  LogSpotsLater();
}

void LiveAidWindow::AddRows(const std::vector<mdl::ILiveAidItem*>& items) {
  if (items.empty()) return;
  wxWindowUpdateLocker frozen(this);
  Items rows;
  for (mdl::ILiveAidItem* item : items) {
    auto* row = new LiveAidListItem(this, this, item);
    row->FitToWidth(RowWidth());
    rows.push_back(row);
  }
  AddItems(rows);
}

void LiveAidWindow::AppendItemToSizer(ListItem* item) {
  sizer_->Add(item, 0, wxEXPAND, 0);
  Refresh();
}

void LiveAidWindow::PrependItemToSizer(ListItem* item) { sizer_->Prepend(item, 0, wxEXPAND, 0); }

void LiveAidWindow::InsertItemToSizer(int index, ListItem* item) { sizer_->Insert(index, item, 0, wxEXPAND, 0); }

void LiveAidWindow::SetFocus() {
  BLOG_DEBUG(gui) << L"Set Focus";
  // To the first notice; the strip itself only while it has none.
  ListWindow::SetFocus();
}

void LiveAidWindow::LogSpotsLater() {
  if (spotsPending_) return;
  spotsPending_ = true;
  CallAfter([this] {
    spotsPending_ = false;
    FitHeightToLines();
    for (LiveAidListItem* row : GetRows()) row->LogActionSpots();
  });
}

void LiveAidWindow::ShowLines(int rows, int mostLines, int least) {
  rows_ = rows;
  mostLines_ = mostLines;
  leastHeight_ = least;
  FitHeightToLines();
}

void LiveAidWindow::FitHeightToLines() {
  if (rows_ <= 0) return;
  const std::vector<LiveAidListItem*> rows = GetRows();
  const int line = LiveAidListItem::LineHeight(*this);
  // A row with a close button is a pixel taller than its line: a pixel a
  // row to spare.
  const int most = mostLines_ * line + rows_ * FromDIP(1);
  const int text = GetTextExtent("Ag").GetHeight();
  int height = 0;
  for (int i = 0; i < rows_; ++i) {
    const int row = i < static_cast<int>(rows.size()) ? rows[i]->GetBestSize().GetHeight() : line;
    if (height + row <= most) {
      height += row;
      continue;
    }
    // A row wrapped onto more lines than there is room for shows the
    // lines that fit whole (the first beside its pictures, as the row
    // places them); the rest scroll.
    const int top = std::max(0, (line - text) / 2);
    const int lines = text > 0 ? std::max(0, (most - height - top) / text) : 0;
    if (lines > 0) height += top + lines * text;
    break;
  }
  height = std::max(height, leastHeight_);
  if (GetMinSize().GetHeight() == height && GetMaxSize().GetHeight() == height) return;
  SetMinSize(wxSize(-1, height));
  SetMaxSize(wxSize(-1, height));
  // The window below makes room: the strip's parents lay out anew.
  for (wxWindow* w = GetParent(); w; w = w->GetParent()) {
    w->InvalidateBestSize();
    w->Layout();
    if (w->IsTopLevel()) break;
  }
}

int LiveAidWindow::RowWidth() const { return GetClientSize().GetWidth() - kLeftMargin - kRightMargin; }

void LiveAidWindow::OnSizeEvent(wxSizeEvent& event) {
  // A row wider than the list would lose its close button off the edge.
  if (const int width = RowWidth(); width != fittedWidth_) {
    fittedWidth_ = width;
    for (LiveAidListItem* row : GetRows()) row->FitToWidth(width);
  }
  if (GetClientSize().GetWidth() > 0) {
    Refresh(true);
    Update();
  }
  LogSpotsLater();
  event.Skip();
}

}  // namespace gui
