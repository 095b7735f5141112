#include "calllist/call_rows.h"

namespace gui {

bool CallRowBefore(ListItem* a, ListItem* b) {
  const auto order = [](ListItem* row) {
    CallRowOrder info;
    if (auto* call = dynamic_cast<CallListItem*>(row)) {
      info.sortKey = call->GetSortKey();
    }
    return info;
  };
  return CallRowBefore(order(a), order(b));
}

}  // namespace gui
