#pragma once

#include <set>

#include "brisolutils/signal.h"

namespace mdl {

// The views the configuration offers. 0 the ACD agent view, 1 the attendant
// view, 2 the razever idiravuri view.
enum class AvailableView : int { AcdAgent = 0, Attendant = 1, RazeverIdiravuri = 2 };

// Which main views exist for the signed-in user. GUI thread.
class IFeatureManager {
 public:
  typedef Signal<void()> FeatureSetSignal;
  typedef std::set<AvailableView> Views;

  virtual ~IFeatureManager() = default;
  // A copy, recomputed at every configuration update.
  virtual Views GetAvailableViews() const = 0;
  virtual FeatureSetSignal::Connection ConnectOnFeatureSetChanged(const FeatureSetSignal::Slot& slot) = 0;
};

}  // namespace mdl
