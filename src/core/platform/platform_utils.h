#pragma once
// Small services of the desktop that the GUI and the engine share.

#include <map>
#include <string>

// The Olson identifier of the zone the system is set to (such as
// Europe/Stockholm): ICU's default zone, else the target of the
// /etc/localtime link, else /etc/timezone; empty when none names a zone ICU
// knows.
std::wstring GetCurrentTimeZoneId();

// A loaded module is named by any address inside it (a function or an object
// it defines); null names the program itself.
typedef const void* ModuleHandle;

// The folder of the module's file, symlinks resolved, without a trailing
// slash. False (and an error record) when the address lies in no module; the
// output is then left as it was.
bool GetModulePath(std::wstring& path, ModuleHandle module = nullptr);

// A readable name of the operating system: the PRETTY_NAME of os-release
// (such as "Debian GNU/Linux 12 (bookworm)"), or "Linux" without one.
std::wstring GetWindowsVersionName();

// Opens a document, folder or address with the user's preferred application
// (xdg-open). The text reaches xdg-open as one argument and never passes a
// shell. True when xdg-open could be started; what it then does is its own
// affair, so a missing handler is not seen here. The desktop decides about
// focus, so the two behave the same.
bool ShellOpen(const std::wstring& pathOrAddress);
bool ShellOpenNoActivate(const std::wstring& pathOrAddress);

// Hands the URI to the desktop's default handler of its scheme (GIO: the
// XDG mimeapps.list and .desktop files), which gets it as one argument of
// the program its entry names; no shell sees it. Unlike ShellOpen this
// answers whether the launch happened: false, with the reason in `error`
// (the URI stays out of it, and out of the log), when no application
// handles the scheme or its program cannot start.
bool LaunchWithDefaultHandler(const std::wstring& uri, std::string* error = nullptr);

// Opens a mail to the address: "mailto:" is put in front unless the text
// already begins with it, in any letter case; then as ShellOpen.
bool OpenMailTo(const std::wstring& addressOrLink);

// The device to use for `deviceId` in a list of wave devices (id -> name):
// the id itself, except -1 (the default device), which becomes the smallest
// id in the list, or 0 when the list is empty.
int ResolveWaveDeviceId(const std::map<int, std::wstring>& devices, int deviceId);
