#pragma once
// The SIP parameters outside the stack's own set that these utilities read.

#include "resip/parameter_types.h"

namespace mdl::sip {

// On a Diversion value (RFC 5806); "reason" is the stack's own p_reason.
extern const resip::ExtensionParameter p_counter;
extern const resip::ExtensionParameter p_limit;
extern const resip::ExtensionParameter p_privacy;
extern const resip::ExtensionParameter p_screen;
// On a target URI: "true" marks an intercom call.
extern const resip::ExtensionParameter p_intercom;

}  // namespace mdl::sip
