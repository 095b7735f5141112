#include "engine/account/user_account_event_signal.h"

#include "brisolutils/exceptions.h"

namespace mdl {

UserAccountEventSignal::EventSignal::Connection UserAccountEventSignal::Connect(const EventSignal::Slot& slot) {
  return signal_.Connect([slot](const UserAccountEventPtr& event) {
    try {
      slot(event);
    }
    MDL_CATCH_ALL
  });
}

}  // namespace mdl
