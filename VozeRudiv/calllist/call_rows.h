#pragma once
// The rows of the call list and their order.

#include "calllist/call_row_order.h"
#include "calllist/stand_in_call_rows.h"

namespace gui {

// The list's comparator over its rows.
bool CallRowBefore(ListItem* a, ListItem* b);

}  // namespace gui
