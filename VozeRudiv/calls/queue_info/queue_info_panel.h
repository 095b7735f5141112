#pragma once

#include <functional>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <wx/scrolwin.h>

#include "brisolutils/signal.h"

class wxStaticLine;
class wxWrapSizer;

namespace mdl {
class IQueueManager;
class ITimerSource;
class IUserAccount;
}  // namespace mdl

namespace gui {

class QueueInfoItem;

// What the queue panel follows and asks; pointers are not owned and
// outlive the panel. Without a queue manager the panel stays empty.
struct QueueInfoServices {
  mdl::IQueueManager* queues = nullptr;
  // Logs the agent in and out of queues (its remote settings name the
  // address), and starts its service-node connection again.
  mdl::IUserAccount* account = nullptr;
  // Null: the program's timers.
  mdl::ITimerSource* timers = nullptr;
  // The local clock (UTC); empty: the system's.
  std::function<boost::posix_time::ptime()> now;
  // Whether the main window shows the attendant's page layout, where the
  // last agent of a queue is asked before logging out; empty: never.
  std::function<bool()> attendantLayout;
  // The main window's layout changed (a queue came or all went); may be empty.
  std::function<void()> relayout;
};

// The agent's queues, one toggle button each, wrapping onto more lines as
// the window narrows; the lines above and below show only while there is a
// queue. It follows the queue manager by itself.
class QueueInfoPanel : public wxScrolledWindow {
 public:
  QueueInfoPanel(wxWindow* parent, QueueInfoServices services, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxTAB_TRAVERSAL, const wxString& name = "QueueInfoPanel");
  ~QueueInfoPanel() override;

  void OnQueuesUpdated();
  const std::vector<QueueInfoItem*>& GetItems() const { return items_; }
  bool AreLinesShown() const;

  // Only the rows' controls are for the keyboard: without one Tab passes
  // the panel by rather than stopping on an empty, unmarked place.
  bool AcceptsFocusFromKeyboard() const override;

 protected:
  // A row of buttons high at least: a scrolled window asks only its least
  // height (and a scroll bar's) in the direction it scrolls, which left
  // the buttons no room in a sizer that gives the panel what it asks.
  wxSize DoGetBestSize() const override;

 private:
  QueueInfoServices services_;
  wxStaticLine* topLine_ = nullptr;
  wxStaticLine* bottomLine_ = nullptr;
  wxWrapSizer* itemsSizer_ = nullptr;
  // Server time minus the local clock, from the last document's time stamp.
  boost::posix_time::time_duration offset_;
  std::vector<QueueInfoItem*> items_;
  Signal<void()>::Connection queuesConnection_;
};

}  // namespace gui
