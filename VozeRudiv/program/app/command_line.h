#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gui {

// What the program was started with. Options are accepted as "-name" and
// "--name"; values follow as the next argument or after "=".
struct AppOptions {
  // A tel:, callto: or sip: address to call (from a desktop's "%u", or the
  // "--tel"/"--callto" form of links registered elsewhere); empty: none.
  std::wstring callUri;
  bool dontStart = false;
  bool noSingleInstanceCheck = false;
  // Started by the desktop's autostart: no window is raised.
  bool background = false;
  bool disableJabra = false;
  bool disablePlantronics = false;
  bool paDev = false;
  bool rudoveDev = false;
  bool cefRemoteDebug = false;
  bool premiumAttendant = false;
  std::optional<long> rpcPort;
  std::optional<long> cefRemoteDebugPort;
  std::wstring configServer;
  std::wstring paUrl;
  std::wstring activationHost;
  // "true" or "false" as given; anything else leaves the branding's choice.
  std::wstring useActivation;
};

struct CommandLineResult {
  AppOptions options;
  // Set when the program must end now: 0 after --help or --version, 2 for a command line
  // it does not understand; `message` then says why (or the usage).
  std::optional<int> exitCode;
  std::wstring message;
};

// Turns a call argument into the call request: an argument that begins with
// "--tel", "-tel", "--callto" or "-callto", or is a bare "tel:", "callto:"
// or "sip:" address, is joined (with blanks) with the arguments after it up
// to the next one that begins with "-", and the leading dashes are dropped.
// The result holds the arguments without the request, and the request.
struct CallArgument {
  std::vector<std::wstring> rest;
  std::wstring callUri;
};
CallArgument ExtractCallArgument(const std::vector<std::wstring>& arguments);

// The arguments after the program's name. With "dontstart" nothing after it
// is read (an autostart entry switched off must never fail to parse).
CommandLineResult ParseCommandLine(const std::vector<std::wstring>& arguments);

// What --help prints: the one usage line and every option; the build makes
// the manual page vozerudiv.1 from it.
std::string HelpText();
// What --version prints: "vozerudiv <version>".
std::string VersionText();

// The arguments as given to main, without the program's name.
std::vector<std::wstring> ArgumentsOf(int argc, const char* const* argv);

}  // namespace gui
