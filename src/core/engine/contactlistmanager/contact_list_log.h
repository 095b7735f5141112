#pragma once

#include "brisolutils/log_channel.h"

namespace mdl {

// "contactlistmgr": the contact list manager and its subscriptions.
extern brisol::LogChannel contactListChannel;

}  // namespace mdl
