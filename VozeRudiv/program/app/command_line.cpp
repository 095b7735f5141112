#include "program/app/command_line.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include "brisolutils/text_conversions.h"

namespace gui {
namespace {

std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
  return text;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool IsCallArgument(const std::wstring& argument) {
  const std::wstring lower = Lower(argument);
  for (const wchar_t* prefix : {L"--tel", L"-tel", L"--callto", L"-callto", L"tel:", L"callto:", L"sip:"}) {
    if (StartsWith(lower, prefix)) {
      return true;
    }
  }
  return false;
}

bool IsOption(const std::wstring& argument) { return !argument.empty() && argument[0] == L'-'; }

bool IsDontStart(const std::wstring& argument) { return argument == L"-dontstart" || argument == L"--dontstart"; }

// The options, as the parser takes them and as --help and the manual page
// (made from --help by the build) list them. Both spellings are taken:
// "-name" as the parser's short form (it takes names of several letters)
// and "--name" as the long one.
struct OptionRow {
  const char* name;
  const char* value;  // nullptr: a switch; else what the value is, for the help
  wxCmdLineParamType type;
  const char* help;
};

constexpr OptionRow kOptions[] = {
    {"background", nullptr, wxCMD_LINE_VAL_NONE, "start without showing the main window (as the autostart entry does)"},
    {"nosingleinstancecheck", nullptr, wxCMD_LINE_VAL_NONE, "start even when the program already runs"},
    {"dontstart", nullptr, wxCMD_LINE_VAL_NONE, "end at once without starting"},
    {"rpcport", "N", wxCMD_LINE_VAL_NUMBER, "fixed port of the RPC server"},
    {"disablejabra", nullptr, wxCMD_LINE_VAL_NONE, "do not start the Jabra headset integration"},
    {"disableplantronics", nullptr, wxCMD_LINE_VAL_NONE, "do not start the Plantronics headset integration"},
    {"configserver", "URL", wxCMD_LINE_VAL_STRING, "configuration server"},
    {"activationhost", "HOST", wxCMD_LINE_VAL_STRING, "host of device activation"},
    {"useactivation", "true|false", wxCMD_LINE_VAL_STRING, "offer sign-in by activation code"},
    {"premiumattendant", nullptr, wxCMD_LINE_VAL_NONE, "offer the premium attendant view"},
    {"paurl", "URL", wxCMD_LINE_VAL_STRING, "address of the attendant pages"},
    {"padev", nullptr, wxCMD_LINE_VAL_NONE, "developer mode of the attendant pages"},
    {"rudovedev", nullptr, wxCMD_LINE_VAL_NONE, "developer mode of the web widgets"},
    {"cefremotedebug", nullptr, wxCMD_LINE_VAL_NONE, "allow remote debugging of embedded pages"},
    {"cefremotedebugport", "N", wxCMD_LINE_VAL_NUMBER, "port of the embedded pages' remote debugging"},
};

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text + " ";
}

}  // namespace

CallArgument ExtractCallArgument(const std::vector<std::wstring>& arguments) {
  CallArgument result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!result.callUri.empty() || !IsCallArgument(arguments[i])) {
      result.rest.push_back(arguments[i]);
      continue;
    }
    std::wstring uri = arguments[i].substr(arguments[i].find_first_not_of(L'-'));
    while (i + 1 < arguments.size() && !IsOption(arguments[i + 1])) {
      uri += L' ';
      uri += arguments[++i];
    }
    result.callUri = uri;
  }
  return result;
}

CommandLineResult ParseCommandLine(const std::vector<std::wstring>& arguments) {
  CommandLineResult result;
  if (std::find_if(arguments.begin(), arguments.end(), IsDontStart) != arguments.end()) {
    result.options.dontStart = true;
    return result;
  }
  const CallArgument call = ExtractCallArgument(arguments);
  result.options.callUri = call.callUri;

  // The parser's own usage text is never printed: it is a second usage line
  // of every option's both spellings; HelpText is the one.
  wxCmdLineParser parser;
  parser.SetSwitchChars("-");
  parser.AddSwitch("h", "help", "");
  parser.AddSwitch("version", "version", "");
  for (const OptionRow& option : kOptions) {
    if (option.value == nullptr) {
      parser.AddSwitch(option.name, option.name, option.help);
    } else {
      parser.AddOption(option.name, option.name, option.help, option.type);
    }
  }

  std::vector<std::wstring> words{L"vozerudiv"};
  words.insert(words.end(), call.rest.begin(), call.rest.end());
  std::vector<wchar_t*> argv;
  for (std::wstring& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  parser.SetCmdLine(static_cast<int>(words.size()), argv.data());
  wxString errors;
  {
    // The parser writes its complaints and the usage through wxMessageOutput:
    // keep them for the caller, which knows whether there is a console.
    class Collect : public wxMessageOutput {
     public:
      explicit Collect(wxString& into) : into_(into) {}
      void Output(const wxString& text) override { into_ += text; }

     private:
      wxString& into_;
    };
    Collect collect(errors);
    wxMessageOutput* previous = wxMessageOutput::Set(&collect);
    const int parsed = parser.Parse(false);
    wxMessageOutput::Set(previous);
    if (parsed != 0) {
      result.exitCode = 2;
      result.message = errors.ToStdWstring() + L"Try 'vozerudiv --help' for the options.\n";
      return result;
    }
  }
  if (parser.Found("help")) {
    result.exitCode = 0;
    result.message = brisol::Utf8ToWide(HelpText());
    return result;
  }
  if (parser.Found("version")) {
    result.exitCode = 0;
    result.message = brisol::Utf8ToWide(VersionText());
    return result;
  }

  AppOptions& options = result.options;
  options.noSingleInstanceCheck = parser.Found("nosingleinstancecheck");
  options.background = parser.Found("background");
  options.disableJabra = parser.Found("disablejabra");
  options.disablePlantronics = parser.Found("disableplantronics");
  options.paDev = parser.Found("padev");
  options.rudoveDev = parser.Found("rudovedev");
  options.cefRemoteDebug = parser.Found("cefremotedebug");
  options.premiumAttendant = parser.Found("premiumattendant");
  long number = 0;
  if (parser.Found("rpcport", &number)) {
    if (number < 0 || number > 65535) {
      result.exitCode = 2;
      result.message = L"rpcport must be a port number (0 to 65535)\n";
      return result;
    }
    options.rpcPort = number;
  }
  if (parser.Found("cefremotedebugport", &number)) {
    options.cefRemoteDebugPort = number;
  }
  wxString text;
  if (parser.Found("configserver", &text)) {
    options.configServer = text.ToStdWstring();
  }
  if (parser.Found("paurl", &text)) {
    options.paUrl = text.ToStdWstring();
  }
  if (parser.Found("activationhost", &text)) {
    options.activationHost = text.ToStdWstring();
  }
  if (parser.Found("useactivation", &text)) {
    options.useActivation = text.ToStdWstring();
  }
  return result;
}

std::string HelpText() {
  std::string text =
      "Usage: vozerudiv [options] [tel:|callto:|sip: address]\n"
      "Calls, presence and chat with your company's telephony server. Given a\n"
      "tel:, callto: or sip: address, the program calls it once you are signed\n"
      "in; a program already running takes the address and the new start ends.\n"
      "\n"
      "Options:\n";
  constexpr std::size_t kColumn = 32;
  text += "  " + Padded("-h, --help", kColumn) + "show this text and end\n";
  text += "  " + Padded("--version", kColumn) + "show the version and end\n";
  for (const OptionRow& option : kOptions) {
    std::string spelled = std::string("--") + option.name;
    if (option.value != nullptr) spelled += std::string("=") + option.value;
    text += "  " + Padded(spelled, kColumn) + option.help + "\n";
  }
  text +=
      "\n"
      "Each option may also be written with one dash (-background); a value\n"
      "follows after \"=\" or as the next word.\n"
      "\n"
      "Files:\n"
      "  " + Padded("~/.config/VozeRudiv/config.dat", kColumn) + "the settings\n"
      "  " + Padded("~/.local/state/VozeRudiv/logs", kColumn) + "the log files\n";
  return text;
}

std::string VersionText() { return std::string("vozerudiv ") + VOZERUDIV_CLIENT_VERSION + "\n"; }

std::vector<std::wstring> ArgumentsOf(int argc, const char* const* argv) {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(wxString::FromUTF8(argv[i]).ToStdWstring());
  }
  return arguments;
}

}  // namespace gui
