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

  // The user's labels, in the server's order: those of the last document
  // a fetch stored ("/configuration/phonelabels", from this run or an
  // earlier one), else the built-in eight. Read once and then kept for the
  // manager's life, so the reference stays valid and unchanged.
  virtual const PhoneLabels& GetLabels() = 0;
  // The label stored with a number under this value ("WORK_FAX"), exact
  // case; null when none has it.
  virtual boost::shared_ptr<IPhoneLabel> FindLabel(const std::wstring& value) = 0;
};

// What a number's label reads as: the name of the label stored with the
// number (by its value), else `fallback` (the number's kind), also for a
// value the user's labels do not hold.
inline std::wstring PhoneLabelText(IPhoneLabelManager* labels, const std::wstring& value,
                                   const std::wstring& fallback) {
  if (!labels || value.empty()) return fallback;
  const boost::shared_ptr<IPhoneLabel> label = labels->FindLabel(value);
  return label ? label->GetLabel() : fallback;
}

}  // namespace labels
}  // namespace mdl
