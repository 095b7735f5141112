#pragma once

#include <memory>
#include <vector>

#include "brisolutils/signal.h"
#include "ui/lists/list_window.h"

namespace mdl {
class ILiveAidItem;
class ILiveAidManager;
}  // namespace mdl

namespace gui {

class LiveAidListItem;

// The scrolled list of live aid rows, mirroring the live aid manager: one
// row per posted notice, normal notices first, then messages, activities
// and states, the newest first within each. While a call's activity notice
// exists only normal and activity notices are shown. GUI thread only.
class LiveAidWindow : public ListWindow {
 public:
  LiveAidWindow(std::weak_ptr<mdl::ILiveAidManager> manager, wxWindow* parent, wxWindowID id = wxID_ANY,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = "LiveAidWindow");
  ~LiveAidWindow() override;

  // The row order: a before b.
  static bool LiveAidCompare(const ListItem* a, const ListItem* b);

  void Reload();
  // The rows in display order.
  std::vector<LiveAidListItem*> GetRows() const;
  void SetFocus() override;
  // The list is as tall as its first `rows` rows (a row of one line where
  // there are fewer), at least `least` pixels and at most `mostLines` lines
  // of its text: the rows beyond scroll, and rows wrapped onto many lines
  // in a narrow window do not take the calls' room. Larger text makes the
  // rows and so the list taller; kept as rows come and go.
  void ShowLines(int rows, int mostLines, int least);

 protected:
  void AppendItemToSizer(ListItem* item) override;
  void PrependItemToSizer(ListItem* item) override;
  void InsertItemToSizer(int index, ListItem* item) override;

 private:
  void OnItemCreated(mdl::ILiveAidItem* item);
  void OnItemTerminated(mdl::ILiveAidItem* item);
  void OnActivities(bool activities);
  void AddRow(mdl::ILiveAidItem* item);
  void AddRows(const std::vector<mdl::ILiveAidItem*>& items);
  // After the list changed: where the rows' actions now are.
  void LogSpotsLater();
  void OnSizeEvent(wxSizeEvent& event);
  // What the list shows of a row's width: its width inside the margins.
  int RowWidth() const;
  void FitHeightToLines();

  Signal<void(mdl::ILiveAidItem*)>::Connection created_;
  Signal<void(mdl::ILiveAidItem*)>::Connection terminated_;
  Signal<void(bool)>::Connection activities_;
  std::weak_ptr<mdl::ILiveAidManager> manager_;
  bool spotsPending_ = false;
  int fittedWidth_ = 0;
  int rows_ = 0;
  int mostLines_ = 0;
  int leastHeight_ = 0;
};

}  // namespace gui
