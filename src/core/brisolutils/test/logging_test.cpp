#include "brisolutils/logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/log/attributes/attribute_value_impl.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/core.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <boost/regex.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/engine_assert.h"
#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_attributes.h"
#include "log_capture.h"
#include "support/files.h"
#include "support/inherited_descriptors.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

brisol::LogChannel testChannel(L"testchannel");

// Lines of a file, split at CR LF; a line ended by a lone LF keeps it, so
// a test sees wrong line ends.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  const std::string content = testsupport::ReadFile(path);
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(content.substr(start, end - start));
  }
  if (start < content.size()) {
    lines.push_back(content.substr(start));
  }
  return lines;
}

std::vector<fs::path> LogFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder), end; it != end; ++it) {
    if (it->path().extension() == ".log") {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::wstring Wide(const fs::path& path) { return path.wstring(); }

// The fields of a record line, split at "|".
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (std::string::size_type bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
    fields.push_back(line.substr(start, bar - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

class LoggingTest : public ::testing::Test {
 protected:
  void TearDown() override { logging_.reset(); }

  boost::shared_ptr<brisol::Logging> logging_ = brisol::Logging::Instance();
  testsupport::TempDir dir_;
};

TEST_F(LoggingTest, WritesHeaderAndRecordLinesEndedByCrLf) {
  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "VozeRudiv 1.0 header");
  const int line = __LINE__ + 1;
  BLOG_WARNING_UC(testChannel, L"CASE-1") << L"Hello " << 42;
  logging_->DisableFileOutput();

  const std::vector<fs::path> files = LogFiles(dir_.Path());
  ASSERT_EQ(files.size(), 1u);
  const boost::regex name("app_\\d{4}-\\d{2}-\\d{2}-000\\.log");
  EXPECT_TRUE(boost::regex_match(files[0].filename().string(), name)) << files[0];

  const std::vector<std::string> lines = ReadLines(files[0]);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "VozeRudiv 1.0 header");

  const boost::regex start("\\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\{\\d{4,}\\} \\[2\\] ");
  EXPECT_TRUE(boost::regex_search(lines[1], start, boost::match_continuous)) << lines[1];
  EXPECT_THAT(lines[1], HasSubstr("|log|"));
  EXPECT_THAT(lines[1], HasSubstr("|LOGGING|File logging started, process=" + std::to_string(::getpid()) + "||"));

  const std::vector<std::string> fields = Fields(lines[2]);
  ASSERT_EQ(fields.size(), 8u) << lines[2];
  EXPECT_THAT(fields[0], testing::EndsWith(" [1] "));
  EXPECT_EQ(fields[1], "testchannel");
  EXPECT_THAT(fields[2], HasSubstr("WritesHeaderAndRecordLinesEndedByCrLf"));
  EXPECT_EQ(fields[3], "CASE-1");
  EXPECT_EQ(fields[4], "Hello 42");
  EXPECT_EQ(fields[5], "");
  EXPECT_EQ(fields[6], "logging_test.cpp");
  EXPECT_EQ(fields[7], std::to_string(line));
}

// The web engine's processes, started while the log file is open, must not
// hold it: they would keep a deleted file's space and could write into it.
TEST_F(LoggingTest, AProgramStartedWhileLoggingHoldsNoLogFile) {
  // The child's notify descriptor is number 3, which would hide a log file
  // opened there: the lowest free number is taken first.
  const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(placeholder, 0);
  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "");
  BLOG_WARNING(testChannel) << L"open";
  const std::string folder = fs::weakly_canonical(dir_.Path()).string() + "/";
  std::vector<std::string> held;
  for (const std::string& name : testsupport::DescriptorsOfAChild()) {
    if (name.rfind(folder, 0) == 0) held.push_back(name);
  }
  logging_->DisableFileOutput();
  ::close(placeholder);
  EXPECT_EQ(held, std::vector<std::string>{});
}

TEST_F(LoggingTest, EmptyPrefixAndHeaderGiveAppFilesWithoutHeaderLine) {
  logging_->EnableFileOutput(Wide(dir_.Path()), L"", "");
  logging_->DisableFileOutput();
  const std::vector<fs::path> files = LogFiles(dir_.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_THAT(files[0].filename().string(), StartsWith("app_"));
  const std::vector<std::string> lines = ReadLines(files[0]);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("File logging started"));
}

TEST_F(LoggingTest, MissingFolderIsCreated) {
  const fs::path folder = dir_.Path() / "state" / "logs";
  logging_->EnableFileOutput(Wide(folder), L"app", "");
  logging_->DisableFileOutput();
  EXPECT_EQ(LogFiles(folder).size(), 1u);
}

// The application's handler of the core's errors, as it installs it.
class CoreErrors {
 public:
  CoreErrors() {
    boost::log::core::get()->set_exception_handler(boost::log::make_exception_handler<std::exception>(
        [this](const std::exception& error) { errors_.push_back(error.what()); }));
  }
  ~CoreErrors() { boost::log::core::get()->set_exception_handler(boost::log::core::exception_handler_type()); }
  CoreErrors(const CoreErrors&) = delete;
  CoreErrors& operator=(const CoreErrors&) = delete;

  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  std::vector<std::string> errors_;
};

// A folder that cannot be made is the log files' failure like any other: it
// reaches the core's exception handler, not the code that switched logging
// on, and switching on again once the folder can be made writes files.
TEST_F(LoggingTest, AFolderThatCannotBeMadeGoesToTheCoresHandler) {
  struct Case {
    const char* what;
    fs::path blocker;  // a plain file in the way
    fs::path folder;
  };
  const std::vector<Case> cases = {
      {"the folder is a file", dir_.Path() / "logs", dir_.Path() / "logs"},
      {"a parent is a file", dir_.Path() / "state", dir_.Path() / "state" / "logs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(c.blocker.string()) << "not a folder";
    CoreErrors handler;
    EXPECT_NO_THROW(logging_->EnableFileOutput(Wide(c.folder), L"app", ""));
    BLOG_INFO(testChannel) << L"a record meanwhile";
    EXPECT_GE(handler.Errors().size(), 1u);
    logging_->DisableFileOutput();

    fs::remove(c.blocker);
    const std::size_t errors = handler.Errors().size();
    logging_->EnableFileOutput(Wide(c.folder), L"app", "");
    logging_->DisableFileOutput();
    EXPECT_EQ(errors, handler.Errors().size());
    EXPECT_EQ(LogFiles(c.folder).size(), 1u);
    fs::remove_all(c.folder);
  }
}

TEST_F(LoggingTest, RotatesBySizeKeepsHeaderAndDeletesOldestBeyondTotal) {
  logging_->SetFileSizes(2, 1);
  logging_->EnableFileOutput(Wide(dir_.Path()), L"rot", "header line");
  const std::wstring text(200, L'x');
  for (int i = 0; i < 25000; ++i) {  // about 6 MiB of records
    BLOG_DEBUG(testChannel) << i << L' ' << text;
  }
  logging_->DisableFileOutput();

  const std::vector<fs::path> files = LogFiles(dir_.Path());
  ASSERT_GE(files.size(), 2u);
  std::uintmax_t total = 0;
  for (const fs::path& file : files) {
    const std::uintmax_t size = fs::file_size(file);
    EXPECT_LE(size, 1u << 20) << file;
    total += size;
    EXPECT_EQ(ReadLines(file).front(), "header line") << file;
  }
  EXPECT_LE(total, 2u << 20);

  // The oldest files went first: the newest record survived, the first did not.
  EXPECT_THAT(testsupport::ReadFile(files.back()), HasSubstr("|24999 x"));
  for (const fs::path& file : files) {
    EXPECT_THAT(testsupport::ReadFile(file), Not(HasSubstr("|File logging started")));
  }
}

TEST_F(LoggingTest, CounterContinuesAfterHighestFileOfThePattern) {
  std::ofstream((dir_.Path() / "app_2019-05-14-007.log").string()) << "old\r\n";
  std::ofstream((dir_.Path() / "other_2019-05-14-042.log").string()) << "other prefix\r\n";

  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "");
  logging_->DisableFileOutput();
  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "");
  logging_->DisableFileOutput();

  std::vector<std::string> counters;
  for (const fs::path& file : LogFiles(dir_.Path())) {
    const std::string name = file.filename().string();
    if (name.rfind("app_", 0) == 0) {
      counters.push_back(name.substr(name.size() - 7, 3));
    }
  }
  std::sort(counters.begin(), counters.end());
  EXPECT_THAT(counters, ElementsAre("007", "008", "009"));
}

TEST_F(LoggingTest, FlushWritesMarkerAndMakesRecordsReadable) {
  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "");
  BLOG_INFO(testChannel) << L"before flush";
  logging_->FlushLogFiles();
  const std::vector<fs::path> files = LogFiles(dir_.Path());
  ASSERT_EQ(files.size(), 1u);
  const std::string content = testsupport::ReadFile(files[0]);
  EXPECT_THAT(content, HasSubstr("|before flush|"));
  EXPECT_THAT(content, HasSubstr("|LOGGING|Log file flushed|"));
}

TEST_F(LoggingTest, EachRecordIsInTheFileAsSoonAsItIsWritten) {
  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "");
  BLOG_INFO(testChannel) << L"first";
  const std::vector<fs::path> files = LogFiles(dir_.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_THAT(testsupport::ReadFile(files[0]), HasSubstr("|first|"));
  BLOG_INFO(testChannel) << L"second";
  EXPECT_THAT(testsupport::ReadFile(files[0]), HasSubstr("|second|"));
}

TEST_F(LoggingTest, CloseWritesLastRecordAndSecondCloseDoesNothing) {
  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "");
  logging_->Close();
  logging_->Close();
  const std::vector<fs::path> files = LogFiles(dir_.Path());
  ASSERT_EQ(files.size(), 1u);
  const std::vector<std::string> lines = ReadLines(files[0]);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[1], HasSubstr("|LOGGING|Logging closed||logging.cpp|"));
}

TEST_F(LoggingTest, OperationsWhileOffWriteNothingAndStatementsAreNotEvaluated) {
  int evaluated = 0;
  auto sideEffect = [&evaluated] { return ++evaluated; };
  BLOG_ERROR(testChannel) << sideEffect();
  logging_->FlushLogFiles();
  logging_->DisableFileOutput();
  logging_->Close();
  EXPECT_EQ(evaluated, 0);
  EXPECT_TRUE(LogFiles(dir_.Path()).empty());
}

TEST_F(LoggingTest, EnableTwiceKeepsTheFirstSink) {
  testsupport::TempDir other;
  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "");
  logging_->EnableFileOutput(Wide(other.Path()), L"app", "");
  logging_->DisableFileOutput();
  EXPECT_EQ(LogFiles(dir_.Path()).size(), 1u);
  EXPECT_TRUE(LogFiles(other.Path()).empty());
}

TEST_F(LoggingTest, WideTextIsWrittenAsValidUtf8) {
  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "");
  BLOG_INFO_UC(testChannel, L"caf\u00e9") << L"\u20ac \U0001F600 " << wchar_t(0xD800) << L"!";
  logging_->DisableFileOutput();
  const std::string content = testsupport::ReadFile(LogFiles(dir_.Path()).at(0));
  EXPECT_THAT(content, HasSubstr("|caf\xC3\xA9|\xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD!||"));
}

TEST_F(LoggingTest, RecordsOfManyThreadsNeverInterleave) {
  logging_->EnableFileOutput(Wide(dir_.Path()), L"app", "");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) {
        BLOG_INFO(testChannel) << L"thread " << t << L" record " << i;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  logging_->DisableFileOutput();

  const boost::regex line(
      "\\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\{\\d{4,}\\} \\[\\d\\] \\|[a-z]+\\|[^|]*\\|[^|]*\\|[^|]*\\|\\|[^|]+\\|\\d+");
  const std::vector<std::string> lines = ReadLines(LogFiles(dir_.Path()).at(0));
  EXPECT_EQ(lines.size(), 1u + 4 * 500);
  for (const std::string& l : lines) {
    ASSERT_TRUE(boost::regex_match(l, line)) << l;
  }
}

TEST(LoggingInstanceTest, SameObjectWhileHeldNewOneAfterRelease) {
  boost::shared_ptr<brisol::Logging> first = brisol::Logging::Instance();
  EXPECT_EQ(first, brisol::Logging::Instance());
  boost::weak_ptr<brisol::Logging> watch = first;
  first.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(brisol::Logging::Instance());
}

// The core takes records from the start and, without a sink, prints them.
// Checked in a process of its own, in which nothing has logged yet.
TEST(LoggingStartTest, RecordsBeforeTheFacilityExistsGoNowhere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        BLOG_ERROR(testChannel) << L"too early to be written";
        std::cout.flush();
        std::clog.flush();
        std::fflush(nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::Not(HasSubstr("too early")));
}

struct RemoveCase {
  std::wstring prefix;
  std::vector<std::string> removed;
  std::vector<std::string> kept;
};

class RemoveLogFilesTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveLogFilesTest, DeletesOnlyTheFilesOfThePrefix) {
  const RemoveCase& c = GetParam();
  testsupport::TempDir dir;
  for (const auto* names : {&c.removed, &c.kept}) {
    for (const std::string& name : *names) {
      std::ofstream((dir.Path() / name).string()) << "x";
    }
  }
  fs::create_directory(dir.Path() / "app_folder.log");

  EXPECT_TRUE(brisol::Logging::Instance()->RemoveLogFiles(Wide(dir.Path()), c.prefix));
  for (const std::string& name : c.removed) {
    EXPECT_FALSE(fs::exists(dir.Path() / name)) << name;
  }
  for (const std::string& name : c.kept) {
    EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
  }
  EXPECT_TRUE(fs::is_directory(dir.Path() / "app_folder.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, RemoveLogFilesTest,
    ::testing::Values(
        RemoveCase{L"", {"app_2019-05-14-000.log", "app_anything.eml"}, {"app_2019-05-14-000.txt", "xapp_1.log"}},
        RemoveCase{L"my.app",
                   {"my.app_2019-05-14-000.log", "my.app_diag.eml"},
                   {"myXapp_2019-05-14-000.log", "my.app_2019.log.bak", "app_2019-05-14-000.log"}},
        RemoveCase{L"a+(b)", {"a+(b)_1.log"}, {"aab_1.log", "a+(b)1.log"}}));

TEST(RemoveLogFilesFolderTest, MissingFolderRemovesNothingAndSucceeds) {
  testsupport::TempDir dir;
  EXPECT_TRUE(brisol::Logging::Instance()->RemoveLogFiles(Wide(dir.Path() / "missing"), L"app"));
}

// Formatting of records that lack optional attributes, through a capturing
// sink that uses the files' formatter.
class LogFormatTest : public ::testing::Test {
 protected:
  // Pushes a record carrying only what the formatter requires, plus `extra`.
  void PushBareRecord(const std::function<void(boost::log::attribute_value_set&)>& extra) {
    boost::log::record record = brisol::logging::TheLogger().open_record(
        (boost::log::keywords::severity = int(brisol::logging::info),
         boost::log::keywords::channel = &brisol::log_channel::log));
    ASSERT_TRUE(record);
    record.attribute_values().insert(brisol::logging::attr::kFile,
                                     boost::log::attributes::make_attribute_value(std::string("/src/x/y.cpp")));
    extra(record.attribute_values());
    boost::log::core::get()->push_record(std::move(record));
  }

  boost::shared_ptr<brisol::Logging> logging_ = brisol::Logging::Instance();
};

TEST_F(LogFormatTest, RecordWithoutOptionalFieldsStillHasAllTen) {
  testsupport::LogCapture capture;
  PushBareRecord([](boost::log::attribute_value_set&) {});
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], testing::EndsWith(" [2] |log|||||y.cpp|\r\n"));
}

TEST_F(LogFormatTest, ThreadIdentifierPaddedToFourDigitsOrWrittenInFull) {
  const auto core = boost::log::core::get();
  const boost::log::attribute_set globals = core->get_global_attributes();
  struct Case {
    boost::optional<std::uint32_t> id;
    std::string field;
  };
  for (const Case& c : {Case{7u, "{0007} "}, Case{123456u, "{123456} "}, Case{boost::none, "{0000} "}}) {
    boost::log::attribute_set changed = globals;
    changed.erase(brisol::logging::attr::kThreadId);
    if (c.id) {
      changed.insert(brisol::logging::attr::kThreadId, boost::log::attributes::constant<std::uint32_t>(*c.id));
    }
    core->set_global_attributes(changed);
    testsupport::LogCapture capture;
    BLOG_INFO(testChannel) << L"x";
    core->set_global_attributes(globals);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].substr(13, c.field.size()), c.field);
  }
}

template <typename Machine, typename State>
void LogFromATemplate() {
  BLOG_INFO(testChannel) << L"entered";
}

void LogFromAFunction() { BLOG_INFO(testChannel) << L"entered"; }

// The function field names the function; a template's arguments, which the
// compiler adds to its name, are left out.
TEST_F(LogFormatTest, TheFunctionFieldNamesTheFunctionWithoutTemplateArguments) {
  struct Row {
    const char* what;
    void (*log)();
    const char* field;
  };
  const Row rows[] = {
      {"template", &LogFromATemplate<std::vector<std::map<int, std::string>>, std::pair<int, int>>,
       "|void {anonymous}::LogFromATemplate()|"},
      {"plain function", &LogFromAFunction, "|void {anonymous}::LogFromAFunction()|"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::LogCapture capture;
    row.log();
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_THAT(capture.Lines()[0], testing::HasSubstr(row.field));
  }
}

TEST_F(LogFormatTest, LevelsAreWrittenAsTheirNumbers) {
  testsupport::LogCapture capture;
  for (int level = -1; level <= 7; ++level) {
    BRISOL_LOG(testChannel, level) << L"level";
  }
  std::vector<std::string> written;
  for (const std::string& line : capture.Lines()) {
    written.push_back(line.substr(line.find('['), line.find(']') - line.find('[') + 1));
  }
  EXPECT_THAT(written, ElementsAre("[-1]", "[3]", "[4]", "[2]", "[2]", "[1]", "[0]", "[0]", "[-1]"));
}

TEST_F(LogFormatTest, CatchAllLogsDiagnosticInformation) {
  struct Failure : virtual boost::exception, virtual std::exception {
    const char* what() const noexcept override { return "disk on fire"; }
  };
  testsupport::LogCapture capture;
  try {
    MDL_THROW(Failure() << mdl::err_msg("cannot write") << mdl::err_code(5));
  }
  MDL_CATCH_ALL
  try {
    throw 17;
  }
  MDL_CATCH_ALL

  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("[0] |engine|"));
  EXPECT_THAT(lines[0], HasSubstr("|A CATCH_ALL exception occurred: "));
  EXPECT_THAT(lines[0], HasSubstr("disk on fire"));
  EXPECT_THAT(lines[0], HasSubstr("cannot write"));
  EXPECT_THAT(lines[1], HasSubstr("|A CATCH_ALL exception occurred: No diagnostic information available."));
}

TEST(EngineAssertDeathTest, FailedAssertionIsLoggedAndFlushedBeforeTheProcessEnds) {
  testsupport::TempDir dir;
  EXPECT_DEATH(
      {
        boost::shared_ptr<brisol::Logging> logging = brisol::Logging::Instance();
        logging->EnableFileOutput(Wide(dir.Path()), L"app", "");
        const int answer = 41;
        EngineAssert(answer == 42);
      },
      "");
  const std::vector<fs::path> files = LogFiles(dir.Path());
  ASSERT_EQ(files.size(), 1u);
  const std::string content = testsupport::ReadFile(files[0]);
  EXPECT_THAT(content, HasSubstr("[0] |engine|"));
  EXPECT_THAT(content, HasSubstr("|An assertion failed: answer == 42||logging_test.cpp|"));
  EXPECT_THAT(content, HasSubstr("|LOGGING|Log file flushed|"));
}

}  // namespace
