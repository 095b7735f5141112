#pragma once
// The rows of the call list and their order.

#include "callitem/call_list_heading_item.h"
#include "callitem/call_list_item.h"
#include "calllist/call_row_order.h"
#include "localconfcalllistitem/local_conf_call_list_item.h"
#include "localcalllistitem/local_call_list_item.h"

namespace gui {

// The list's comparator over its rows.
bool CallRowBefore(ListItem* a, ListItem* b);

}  // namespace gui
