#pragma once
// The rows of the call list and their order.

#include "calls/call_list/call_row_order.h"
#include "calls/call_row/call_list_heading_item.h"
#include "calls/call_row/call_list_item.h"
#include "calls/conference_row/local_conf_call_list_item.h"
#include "calls/local_call_row/local_call_list_item.h"

namespace gui {

// The list's comparator over its rows.
bool CallRowBefore(ListItem* a, ListItem* b);

}  // namespace gui
