#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "ui/live_aid/ilive_aid_manager.h"

namespace mdl {

class LiveAidItem;

// Takes a shown detail away again; does nothing once the user closed it.
using LiveAidDetailCloser = std::function<void()>;
// Shows a notice's longer detail ("more...") and tells how to take it away.
using LiveAidDetailPresenter = std::function<LiveAidDetailCloser(const std::wstring&)>;

// The list of posted live aid notices in posting order. It does not own
// them: a notice takes itself off the list, at the latest in its
// destructor. One per process, made on first use and handed out as a weak
// reference (GetShared); GUI thread only.
class LiveAidManager : public ILiveAidManager, private boost::noncopyable {
 public:
  static std::shared_ptr<LiveAidManager> GetShared();
  static LiveAidManager& Get() { return *GetShared(); }

  LiveAidManager() = default;
  ~LiveAidManager() override;

  void AddItem(ILiveAidItem* item) override;
  void RemoveItem(ILiveAidItem* item) override;
  bool HasActivities() const override { return activities_ > 0; }
  std::vector<ILiveAidItem*> GetItems() const override { return items_; }
  std::vector<ILiveAidItem*> GetActivityItems() const override;
  std::vector<ILiveAidItem*> GetNormalItems() const override;
  ItemSignal::Connection ConnectOnItemCreated(const ItemSignal::Slot& slot, bool skipOthers) override;
  ItemSignal::Connection ConnectOnItemTerminated(const ItemSignal::Slot& slot) override;
  ActivitiesSignal::Connection ConnectOnActivities(const ActivitiesSignal::Slot& slot) override;

  // The posted notices as the program's own class, in posting order.
  const std::vector<LiveAidItem*>& GetShown() const { return shown_; }
  // Deletes every notice that was handed over (its lifetime ends now).
  void DropAdopted();

  // Who shows a notice's longer detail ("more..."): the main window's
  // notification; without one the detail is logged.
  void SetMoreInfoPresenter(LiveAidDetailPresenter presenter) { moreInfoPresenter_ = std::move(presenter); }
  // What takes the shown detail away (empty when it was only logged).
  LiveAidDetailCloser ShowMoreInfo(const std::wstring& text) const;

 private:
  std::vector<ILiveAidItem*> OfType(int type) const;
  void LogShown() const;

  std::vector<ILiveAidItem*> items_;
  std::vector<LiveAidItem*> shown_;
  int activities_ = 0;
  bool skipOthers_ = false;
  ItemSignal created_;
  ItemSignal terminated_;
  ActivitiesSignal activitiesSignal_;
  LiveAidDetailPresenter moreInfoPresenter_;
};

}  // namespace mdl
