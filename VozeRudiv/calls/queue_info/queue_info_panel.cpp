/*
 * Keeps one QueueInfoItem for each queue id the queue manager lists. The manager's signal leads to
 * OnQueuesUpdated, which works out the clock offset, removes items whose queue has gone, adds new
 * ones, and then hands every item its figures. The constructor runs the same pass once for the
 * queues already there. Items hold a reference to services_, so they must be destroyed before the
 * panel's members are.
 */
#include "calls/queue_info/queue_info_panel.h"

#include <algorithm>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/wrapsizer.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/queue_info/queue_info_item.h"
#include "engine/date_time_text.h"
#include "engine/queue/iqueue_manager.h"

namespace gui {

QueueInfoPanel::QueueInfoPanel(wxWindow* parent, QueueInfoServices services, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
    : wxScrolledWindow(parent, id, pos, size, style, name), services_(std::move(services)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  topLine_ = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  sizer->Add(topLine_, 0, wxEXPAND);
  // The default flags would also stretch the last button of each row to the edge; these leave it
  // at its own width.
  itemsSizer_ = new wxWrapSizer(wxHORIZONTAL, wxREMOVE_LEADING_SPACES);
  sizer->Add(itemsSizer_, 0, wxEXPAND);
  bottomLine_ = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  sizer->Add(bottomLine_, 0, wxEXPAND);
  SetSizer(sizer);
  // Scrolling is vertical only, so a narrow panel wraps its buttons instead of scrolling sideways.
  SetScrollRate(0, 5);
  if (services_.queues != nullptr) {
    queuesConnection_ = services_.queues->ConnectOnQueuesChanged([this] { OnQueuesUpdated(); });
  }
  // This may call relayout before the constructor has returned, so that callback must not count on
  // having the panel yet.
  OnQueuesUpdated();
  FitInside();
}

bool QueueInfoPanel::AcceptsFocusFromKeyboard() const {
  for (const wxWindow* child : GetChildren()) {
    if (child->IsShown() && child->CanAcceptFocusFromKeyboard()) return true;
  }
  return false;
}

QueueInfoPanel::~QueueInfoPanel() {
  // Disconnected first, so that no change of queues reaches a panel whose items are going.
  queuesConnection_.reset();
  // The items use the services, which are gone before the base class would
  // destroy its children.
  items_.clear();
  DestroyChildren();
}

wxSize QueueInfoPanel::DoGetBestSize() const {
  wxSize best = wxScrolledWindow::DoGetBestSize();
  if (items_.empty()) return best;
  // The tallest item decides: with items 33 high and lines of 2, the panel asks for at least 33 +
  // 3 + 2 + 2 = 40.
  int row = 0;
  // Each item has a border of 3 above it in its row.
  for (const QueueInfoItem* item : items_) row = std::max(row, item->GetBestSize().y + 3);
  best.y = std::max(best.y, row + topLine_->GetBestSize().y + bottomLine_->GetBestSize().y);
  return best;
}

bool QueueInfoPanel::AreLinesShown() const { return topLine_->IsShown() && bottomLine_->IsShown(); }

void QueueInfoPanel::OnQueuesUpdated() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Queues updated";
  static const mdl::IQueueManager::Queues kNone;
  const auto& queues = services_.queues != nullptr ? services_.queues->GetQueues() : kNone;
  const std::wstring stamp = services_.queues != nullptr ? services_.queues->GetTimestamp() : std::wstring();
  boost::posix_time::ptime server;
  // A missing or unreadable stamp keeps the offset found before, which is zero at first.
  if (!stamp.empty() && mdl::ParseIsoDateTime(stamp, server)) {
    offset_ = server - (services_.now ? services_.now() : boost::posix_time::microsec_clock::universal_time());
  }
  wxWindowUpdateLocker freeze(this);
  const auto listed = [&queues](const std::wstring& id) {
    return std::any_of(queues.begin(), queues.end(), [&id](const mdl::QueueInfo& q) { return q.id == id; });
  };
  // An item leaves the list and the sizer before it is destroyed, so neither keeps a pointer to
  // it.
  for (auto it = items_.begin(); it != items_.end();) {
    if (listed((*it)->GetId())) {
      ++it;
      continue;
    }
    QueueInfoItem* gone = *it;
    it = items_.erase(it);
    itemsSizer_->Detach(gone);
    gone->Destroy();
  }
  bool added = false;
  // New items go to the end, so buttons stay in order of arrival even if the manager reorders its
  // list. An id listed twice gets one button, with the first entry's figures.
  for (const auto& queue : queues) {
    if (std::any_of(items_.begin(), items_.end(), [&queue](QueueInfoItem* i) { return i->GetId() == queue.id; })) {
      continue;
    }
    auto* item = new QueueInfoItem(this, services_, queue, offset_);
    items_.push_back(item);
    itemsSizer_->Add(item, 0, wxRIGHT | wxTOP, 3);
    added = true;
  }
  for (QueueInfoItem* item : items_) {
    const auto found =
        std::find_if(queues.begin(), queues.end(), [item](const mdl::QueueInfo& q) { return q.id == item->GetId(); });
    if (found != queues.end()) item->OnUpdated(*found, offset_);
  }
  topLine_->Show(!items_.empty());
  bottomLine_->Show(!items_.empty());
  // The size the window's sizer gives the panel is the one it had before
  // its buttons came, unless it is asked again.
  InvalidateBestSize();
  // Removing some queues but not all does not ask the main window for a new layout.
  if ((added || items_.empty()) && services_.relayout) services_.relayout();
  Layout();
  FitInside();
  Refresh();
}

}  // namespace gui
