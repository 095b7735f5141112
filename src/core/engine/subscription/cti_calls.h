#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/subscription/icti_call_subscription.h"

namespace mdl {

class CTICallInfoContents;

// The calls the server reports now, by call id, and what each document
// changes of them. A call first reported as "TERMINATED" never enters the
// list (it is no call of the user's any more), and a call that a document
// reports and then ends is told of no further: its listeners never learnt
// of it, or hear only that it went. A full-state document ends every call
// it does not name. GUI thread.
class CTICalls {
 public:
  CTICalls() = default;
  CTICalls(const CTICalls&) = delete;
  CTICalls& operator=(const CTICalls&) = delete;
  virtual ~CTICalls() = default;

  ICTICallSubscription::CallSignal::Connection ConnectOnCallAdded(const ICTICallSubscription::CallSignal::Slot& slot) {
    return added_.Connect(slot);
  }
  ICTICallSubscription::CallSignal::Connection ConnectOnCallUpdated(
      const ICTICallSubscription::CallSignal::Slot& slot) {
    return updated_.Connect(slot);
  }
  ICTICallSubscription::RemovedSignal::Connection ConnectOnCallRemoved(
      const ICTICallSubscription::RemovedSignal::Slot& slot) {
    return removed_.Connect(slot);
  }

  // Applies one document, then fires the signals: added, updated, removed.
  void Process(const CTICallInfoContents& document);
  // Numbered documents apply only above the last number; an unnumbered one
  // always. After an end of the subscription any number counts again.
  bool IsNewer(std::int32_t version) const { return version < 0 || version > lastVersion_; }
  void SetLastVersion(std::int32_t version) { lastVersion_ = version; }
  const std::map<std::wstring, std::shared_ptr<CTICallInfo>>& GetCalls() const { return calls_; }

 private:
  std::int32_t lastVersion_ = -1;
  ICTICallSubscription::CallSignal added_;
  ICTICallSubscription::CallSignal updated_;
  ICTICallSubscription::RemovedSignal removed_;
  std::map<std::wstring, std::shared_ptr<CTICallInfo>> calls_;
};

}  // namespace mdl
