#pragma once

#include "resip/uri.h"

namespace mdl {

// True when the URI carries intercom=true, exactly so written.
bool HasIntercomParameter(const resip::Uri& uri);

}  // namespace mdl
