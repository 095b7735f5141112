#include "program/app/command_line.h"

#include <algorithm>
#include <cwctype>

#include <wx/cmdline.h>
#include <wx/msgout.h>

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

// Both spellings of an option: "-name" as the parser's short form (it takes
// names of several letters) and "--name" as the long one.
void AddSwitch(wxCmdLineParser& parser, const char* name, const char* help) {
  parser.AddSwitch(name, name, help);
}

void AddOption(wxCmdLineParser& parser, const char* name, const char* help, wxCmdLineParamType type) {
  parser.AddOption(name, name, help, type);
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

  wxCmdLineParser parser;
  parser.SetSwitchChars("-");
  parser.AddUsageText("Usage: vozerudiv [options] [tel:|callto:|sip: address]");
  parser.AddSwitch("h", "help", "show this text", wxCMD_LINE_OPTION_HELP);
  AddSwitch(parser, "dontstart", "end at once without starting");
  AddSwitch(parser, "nosingleinstancecheck", "start even when the program already runs");
  AddSwitch(parser, "background", "start without showing the main window");
  AddSwitch(parser, "disablejabra", "do not start the Jabra headset integration");
  AddSwitch(parser, "disableplantronics", "do not start the Plantronics headset integration");
  AddSwitch(parser, "padev", "developer mode of the attendant pages");
  AddSwitch(parser, "rudovedev", "developer mode of the web widgets");
  AddSwitch(parser, "cefremotedebug", "allow remote debugging of embedded pages");
  AddSwitch(parser, "premiumattendant", "offer the premium attendant view");
  AddOption(parser, "rpcport", "fixed port of the RPC server", wxCMD_LINE_VAL_NUMBER);
  AddOption(parser, "cefremotedebugport", "port of the embedded pages' remote debugging", wxCMD_LINE_VAL_NUMBER);
  AddOption(parser, "configserver", "configuration server", wxCMD_LINE_VAL_STRING);
  AddOption(parser, "paurl", "address of the attendant pages", wxCMD_LINE_VAL_STRING);
  AddOption(parser, "activationhost", "host of device activation", wxCMD_LINE_VAL_STRING);
  AddOption(parser, "useactivation", "offer sign-in by activation code: true or false", wxCMD_LINE_VAL_STRING);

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
    const int parsed = parser.Parse(true);
    wxMessageOutput::Set(previous);
    if (parsed == -1) {
      result.exitCode = 0;
      result.message = errors.ToStdWstring();
      return result;
    }
    if (parsed != 0) {
      result.exitCode = 2;
      result.message = errors.ToStdWstring();
      return result;
    }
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

std::vector<std::wstring> ArgumentsOf(int argc, const char* const* argv) {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(wxString::FromUTF8(argv[i]).ToStdWstring());
  }
  return arguments;
}

}  // namespace gui
