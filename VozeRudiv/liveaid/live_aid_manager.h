#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "liveaid/ilive_aid_manager.h"

namespace mdl {

class LiveAidItem;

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
  void SetMoreInfoPresenter(std::function<void(const std::wstring&)> presenter) {
    moreInfoPresenter_ = std::move(presenter);
  }
  void ShowMoreInfo(const std::wstring& text) const;

 private:
  std::vector<ILiveAidItem*> OfType(int type) const;

  std::vector<ILiveAidItem*> items_;
  std::vector<LiveAidItem*> shown_;
  int activities_ = 0;
  bool skipOthers_ = false;
  ItemSignal created_;
  ItemSignal terminated_;
  ActivitiesSignal activitiesSignal_;
  std::function<void(const std::wstring&)> moreInfoPresenter_;
};

}  // namespace mdl
