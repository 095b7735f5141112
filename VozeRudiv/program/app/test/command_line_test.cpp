/*
 * Feeds argument lists straight to ParseCommandLine and checks what comes back, without starting
 * the program. The lists hold no program name: the first element is already an argument. An empty
 * exitCode means the program goes on with the parsed options; a set one means it ends with that
 * code after giving the message. A switched-off start is the exception: it leaves exitCode empty
 * and is reported through options.dontStart, so a caller has to look at both.
 */
#include "program/app/command_line.h"

#include <gtest/gtest.h>

namespace {

using gui::ParseCommandLine;
using Args = std::vector<std::wstring>;

struct CallRow {
  Args arguments;
  // Empty when the arguments ask for no call.
  std::wstring callUri;
};

TEST(CommandLine, CallRequestComesFromAUriOrALinkArgument) {
  const CallRow rows[] = {
      {{L"tel:+4712345678"}, L"tel:+4712345678"},
      {{L"CALLTO:+47 123"}, L"CALLTO:+47 123"},
      {{L"sip:anna@pbx.example"}, L"sip:anna@pbx.example"},
      // The link form: dashes dropped, words joined up to the next option.
      {{L"--tel:+47", L"123", L"45", L"--background"}, L"tel:+47 123 45"},
      {{L"-callto:anna", L"-background"}, L"callto:anna"},
      {{L"--background", L"tel:+4712345678"}, L"tel:+4712345678"},
      {{L"--background"}, L""},
      // Only the first request counts; the rest is an argument like any other.
      {{L"tel:1", L"--rpcport", L"9500"}, L"tel:1"},
  };
  // Each row needs at least one argument, because the failure text reads front().
  for (const CallRow& row : rows) {
    const gui::CommandLineResult result = ParseCommandLine(row.arguments);
    EXPECT_FALSE(result.exitCode) << result.message;
    EXPECT_EQ(result.options.callUri, row.callUri) << row.arguments.front();
  }
}

TEST(CommandLine, OptionsTakeOneOrTwoDashesAndValuesInEitherForm) {
  // Mixes the spellings on purpose: --rpcport=9500 carries its value after an equals sign,
  // --cefremotedebugport takes 9056 from the next argument, and single and double dashes
  // alternate.
  const gui::CommandLineResult result =
      ParseCommandLine({L"-nosingleinstancecheck", L"--background", L"--rpcport=9500", L"-activationhost",
                        L"act.example", L"--useactivation", L"false", L"--paurl=https://pa.example/", L"-padev",
                        L"--cefremotedebugport", L"9056", L"--disablejabra", L"-disableplantronics",
                        L"--configserver", L"cfg.example"});
  ASSERT_FALSE(result.exitCode) << result.message;
  const gui::AppOptions& options = result.options;
  EXPECT_TRUE(options.noSingleInstanceCheck);
  EXPECT_TRUE(options.background);
  EXPECT_EQ(options.rpcPort, 9500);
  EXPECT_EQ(options.activationHost, L"act.example");
  // Compared as the word typed, not as a bool.
  EXPECT_EQ(options.useActivation, L"false");
  EXPECT_EQ(options.paUrl, L"https://pa.example/");
  EXPECT_TRUE(options.paDev);
  // Not among the arguments, so it must stay off although its neighbour -padev is given.
  EXPECT_FALSE(options.rudoveDev);
  EXPECT_EQ(options.cefRemoteDebugPort, 9056);
  EXPECT_TRUE(options.disableJabra);
  EXPECT_TRUE(options.disablePlantronics);
  EXPECT_EQ(options.configServer, L"cfg.example");
  EXPECT_FALSE(options.dontStart);
}

TEST(CommandLine, DontStartReadsNothingElse) {
  // An autostart entry switched off must end the program whatever else it says.
  for (const Args& arguments : {Args{L"--dontstart"}, Args{L"-dontstart", L"--no-such-option"},
                                Args{L"--rpcport=nonsense", L"--dontstart"}}) {
    const gui::CommandLineResult result = ParseCommandLine(arguments);
    // The bad port in the third list would give exit code 2 by itself, and it stands before
    // --dontstart, so the parser can't settle on a refusal at the first bad argument.
    EXPECT_FALSE(result.exitCode);
    EXPECT_TRUE(result.options.dontStart);
  }
}

struct RefusedRow {
  Args arguments;
  // 0 when help was asked for, 2 when an argument is refused. 70000 is a number but above 65535,
  // the highest TCP port.
  int exitCode;
};

TEST(CommandLine, HelpAndWhatIsNotUnderstoodEndTheProgram) {
  const RefusedRow rows[] = {
      {{L"--help"}, 0},
      {{L"--no-such-option"}, 2},
      {{L"--rpcport=nonsense"}, 2},
      {{L"--rpcport=70000"}, 2},
      {{L"--rpcport"}, 2},
      {{L"stray-word"}, 2},
  };
  for (const RefusedRow& row : rows) {
    const gui::CommandLineResult result = ParseCommandLine(row.arguments);
    // Must stop the test here: the next line dereferences exitCode.
    ASSERT_TRUE(result.exitCode) << row.arguments.front();
    EXPECT_EQ(*result.exitCode, row.exitCode) << row.arguments.front();
    EXPECT_FALSE(result.message.empty()) << row.arguments.front();
  }
}

// --help is one usage line and every option the parser takes, each once;
// the manual page is made from this text.
TEST(CommandLine, HelpIsOneUsageAndListsEveryOptionTheParserTakes) {
  const gui::CommandLineResult help = ParseCommandLine({L"--help"});
  ASSERT_TRUE(help.exitCode);
  EXPECT_EQ(*help.exitCode, 0);
  const std::wstring& text = help.message;
  std::size_t usages = 0;
  // Searches without the first letter so that both "Usage:" and "usage:" count.
  for (std::size_t at = text.find(L"sage:"); at != std::wstring::npos; at = text.find(L"sage:", at + 1)) ++usages;
  EXPECT_EQ(usages, 1u) << text;
  // rfind from position 0 can match only at the very start of the text.
  EXPECT_EQ(text.rfind(L"Usage: vozerudiv [options] [tel:|callto:|sip: address]\n", 0), 0u) << text;
  // Every option the help names is one the parser takes, and the other way
  // round: an option left out of the table would be refused.
  for (const wchar_t* option : {L"--background", L"--nosingleinstancecheck", L"--dontstart", L"--rpcport=N",
                                L"--disablejabra", L"--disableplantronics", L"--configserver=URL",
                                L"--activationhost=HOST", L"--useactivation=true|false", L"--premiumattendant",
                                L"--paurl=URL", L"--padev", L"--rudovedev", L"--cefremotedebug",
                                L"--cefremotedebugport=N", L"--version", L"-h, --help"}) {
    // The spaces on both sides make it a whole-entry match: "--cefremotedebug " is not found
    // inside "--cefremotedebugport=N ".
    EXPECT_NE(text.find(std::wstring(L"  ") + option + L" "), std::wstring::npos) << option << " in:\n" << text;
  }
  EXPECT_EQ(ParseCommandLine({L"-h"}).message, text);
  const gui::CommandLineResult refused = ParseCommandLine({L"--no-such-option"});
  EXPECT_EQ(refused.message.find(L"Usage"), std::wstring::npos) << "a refusal names the fault, not the usage twice";
  EXPECT_NE(refused.message.find(L"--help"), std::wstring::npos) << refused.message;
}

TEST(CommandLine, VersionIsTheProgramsOwn) {
  const gui::CommandLineResult version = ParseCommandLine({L"--version"});
  ASSERT_TRUE(version.exitCode);
  EXPECT_EQ(*version.exitCode, 0);
  // Adjacent literals are joined at compile time, so the version macro has to be a wide string
  // literal.
  EXPECT_EQ(version.message, L"vozerudiv " VOZERUDIV_CLIENT_VERSION_W L"\n");
}

}  // namespace
