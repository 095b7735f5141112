#pragma once

#include <set>

#include "brisolutils/signal.h"

namespace mdl {

// The views the configuration offers. 0 the ACD agent view, 1 the attendant
// view, 2 the razever idiravuri view.
enum class AvailableView : int { AcdAgent = 0, Attendant = 1, RazeverIdiravuri = 2 };

// Which main views exist for the signed-in user, and the one-shot flags that
// tell the panels of a freshly built window to apply the configuration once.
// GUI thread.
class IFeatureManager {
 public:
  typedef Signal<void()> FeatureSetSignal;
  typedef std::set<AvailableView> Views;
  // AudioPanel, ContactList and HistoryPanels are read by those panels; All
  // only sets the three at once.
  enum RefreshFlag { AudioPanel = 0, ContactList = 1, HistoryPanels = 2, All = 3 };

  virtual ~IFeatureManager() = default;
  // A copy, recomputed at every configuration update.
  virtual Views GetAvailableViews() const = 0;
  // A main window runs in the attendant view.
  virtual bool IsAttendantView() const = 0;
  // The attendant view runs and keeps blind-transferred calls until they end.
  virtual bool KeepBlindTransferredCallsInAttendantViewUntilCompleted() const = 0;
  virtual FeatureSetSignal::Connection ConnectOnFeatureSetChanged(const FeatureSetSignal::Slot& slot) = 0;
  // False for an index out of range; setting one changes nothing.
  virtual bool GetRefreshFlag(int index) const = 0;
  virtual void SetRefreshFlag(int index, bool value) = 0;
};

}  // namespace mdl
