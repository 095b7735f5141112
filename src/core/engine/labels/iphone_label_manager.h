#pragma once

#include <string>

#include "brisolutils/signal.h"
#include "engine/labels/iphone_label.h"

namespace mdl {
namespace labels {

// The server's phone labels of the signed-in user. GUI thread.
class IPhoneLabelManager {
 public:
  // The HTTP status of the answer (0 when none came) and its labels, empty
  // unless the status is 200 to 299.
  typedef Signal<void(long, const PhoneLabels&)> FetchedSignal;

  virtual ~IPhoneLabelManager() = default;

  // Asks the server for the labels in that language ("en" when empty). The
  // slot runs once, later, while the returned connection is held; dropping
  // it drops the interest, not the request.
  virtual FetchedSignal::Connection FetchLabels(const std::wstring& locale, const FetchedSignal::Slot& slot) = 0;
};

}  // namespace labels
}  // namespace mdl
