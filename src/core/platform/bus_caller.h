#pragma once

#include <string>

struct _GDBusConnection;

namespace platform {

// Whether the sender of a method call that arrived on the message-bus
// connection runs as this process's user (the bus daemon's
// GetConnectionUnixUser). Session buses are normally the user's alone, but a
// bus that lets other users in (a TCP address, a permissive policy) must not
// let them drive the program. False when the daemon does not tell within
// two seconds. `why` receives the reason of a refusal.
bool IsCallerOfThisUser(_GDBusConnection* connection, const char* sender, std::wstring* why = nullptr);

}  // namespace platform
