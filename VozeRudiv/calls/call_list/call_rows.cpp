#include "calls/call_list/call_rows.h"

#include "calls/remote_call_row/remote_call_list_item.h"

namespace gui {

bool CallRowBefore(ListItem* a, ListItem* b) {
  const auto order = [](ListItem* row) {
    CallRowOrder info;
    if (auto* call = dynamic_cast<CallListItem*>(row)) {
      info.sortKey = call->GetSortKey();
    }
    if (auto* remote = dynamic_cast<RemoteCallListItem*>(row)) {
      info.remote = true;
      info.mediaService = remote->GetMediaService();
      info.queuedTimestamp = remote->GetQueuedTimestamp();
    }
    return info;
  };
  return CallRowBefore(order(a), order(b));
}

}  // namespace gui
