#pragma once
// The running program's remote-control object on the session bus as both
// ends name it: the program, which serves it, and the mail client's module,
// which calls it from another process (and links nothing of the program).
// Header only: the module includes it without linking the library.

#include <map>
#include <string>

namespace appremote {

// The well-known name the running instance owns.
inline constexpr char kBusName[] = "com.brisol.VozeRudiv.Instance";
inline constexpr char kObjectPath[] = "/com/brisol/VozeRudiv/AppRemote";
inline constexpr char kRemoteInterface[] = "com.brisol.VozeRudiv.AppRemote1";
inline constexpr char kResourcesInterface[] = "com.brisol.VozeRudiv.Resources1";
inline constexpr char kInvalidNumberError[] = "com.brisol.VozeRudiv.AppRemote1.Error.InvalidNumber";
inline constexpr char kNotSignedInError[] = "com.brisol.VozeRudiv.AppRemote1.Error.NotSignedIn";

// The call bar's texts by id: what the program hands out (GetStrings) and
// what the module shows before it has asked.
inline std::map<int, std::wstring> BuiltInTexts() {
  return {
      {100, L"Click to launch %1%"},
      {101, L"Call: \"%1%\""},
      {102, L"Call: <select a Contact>"},
      {103, L"Call with %1%"},
      {104, L"An error occurred placing the call"},
      {105, L"Can't place call"},
      {106, L"%1% is not running. Please start %1% and try again"},
      {107, L"Call"},
      {108, L"    using "},
      {109, L"%1% must be signed in. Please ensure network connectivity with the server."},
  };
}

}  // namespace appremote
