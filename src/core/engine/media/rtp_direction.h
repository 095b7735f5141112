#pragma once

namespace mdl {

// The media direction the call layers ask for.
enum RtpDirection { SendOnly = 0, RecvOnly = 1, SendRecv = 2, Inactive = 3 };

}  // namespace mdl
