#include "brisolutils/logging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <locale>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <boost/filesystem/operations.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/counter.hpp>
#include <boost/log/attributes/function.hpp>
#include <boost/log/attributes/named_scope.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/make_shared.hpp>
#include <boost/regex.hpp>
#include <boost/weak_ptr.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_attributes.h"
#include "brisolutils/log_facet.h"
#include "brisolutils/log_formatter.h"
#include "brisolutils/logging_impl.h"
#include "brisolutils/text_conversions.h"

namespace brisol {
namespace {

constexpr unsigned long long kMiB = 1ull << 20;
const wchar_t kUseCase[] = L"LOGGING";

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

boost::filesystem::path ToPath(const std::wstring& text) { return boost::filesystem::path(WideToUtf8(text)); }

std::string FilePrefix(const std::wstring& prefix) { return prefix.empty() ? std::string("app") : WideToUtf8(prefix); }

// The prefix matched literally, then any date and counter.
boost::regex LogFileExpression(const std::wstring& prefix) {
  std::string expression;
  for (const char c : FilePrefix(prefix)) {
    if (std::string_view(".[{}()\\*+?|^$").find(c) != std::string_view::npos) {
      expression += '\\';
    }
    expression += c;
  }
  expression += "_.*\\.(log|eml)";
  return boost::regex(expression);
}

// The standard library opens the log file, and cannot open it
// close-on-exec: a program the process starts (the web engine's processes)
// would hold it (its space too, once it is deleted). Its descriptor is
// found by its folder right after each open. Where the folder is full the
// file is opened anew for every record; of the program's hundred or so
// descriptors, those already close-on-exec are passed over unread.
void KeepFromChildren(const boost::filesystem::path& directory) {
  boost::system::error_code error;
  const std::string folder = boost::filesystem::weakly_canonical(directory, error).string() + "/";
  if (error) return;
  DIR* descriptors = ::opendir("/proc/self/fd");
  if (!descriptors) return;
  char target[4096];
  while (const dirent* entry = ::readdir(descriptors)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC) != 0) continue;
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || std::string_view(target, static_cast<std::size_t>(length)).substr(0, folder.size()) != folder) {
      continue;
    }
    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  ::closedir(descriptors);
}

// Stands for the file sink while the log folder cannot be made: every
// record fails with the reason.
class FailedBackend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
 public:
  explicit FailedBackend(std::string reason) : reason_(std::move(reason)) {}
  void consume(const boost::log::record_view&) { throw std::runtime_error(reason_); }

 private:
  const std::string reason_;
};
using FailedSink = boost::log::sinks::synchronous_sink<FailedBackend>;

}  // namespace

boost::shared_ptr<Logging> Logging::Instance() {
  static std::mutex mutex;
  static boost::weak_ptr<Logging> instance;
  std::lock_guard<std::mutex> lock(mutex);
  boost::shared_ptr<Logging> logging = instance.lock();
  if (!logging) {
    logging.reset(new Logging());
    instance = logging;
  }
  return logging;
}

Logging::Logging() : impl_(boost::make_shared<LoggingImpl>()) {
  namespace attrs = boost::log::attributes;
  // Made now, so that making it with the first record never switches off
  // a core that file output has switched on.
  logging::TheLogger();
  const auto core = boost::log::core::get();
  core->set_logging_enabled(false);
  core->add_global_attribute(logging::attr::kLineId, attrs::counter<unsigned int>(1));
  core->add_global_attribute(logging::attr::kTimeStamp, attrs::local_clock());
  core->add_global_attribute(logging::attr::kThreadId, attrs::make_function(&CurrentThreadId));
  core->add_global_attribute(logging::attr::kScope, attrs::named_scope());
}

Logging::~Logging() { Close(); }

void Logging::SetFileSizes(unsigned totalMiB, unsigned fileMiB) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (totalMiB != 0) {
    totalSizeMiB_ = totalMiB;
  }
  if (fileMiB != 0) {
    fileSizeMiB_ = fileMiB;
  }
}

void Logging::EnableFileOutput(const std::wstring& folder, const std::wstring& prefix, const std::string& header) {
  namespace sinks = boost::log::sinks;
  namespace keywords = boost::log::keywords;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (fileOutput_) {
    return;
  }
  header_ = header;

  const boost::filesystem::path directory = ToPath(folder);
  // A total below one file would delete every file as soon as it closes.
  const unsigned totalMiB = std::max(totalSizeMiB_, fileSizeMiB_);
  auto backend = boost::make_shared<sinks::text_file_backend>(
      keywords::file_name = (directory / (FilePrefix(prefix) + "_%Y-%m-%d-%3N.log")).string(),
      // Each record reaches the file as it is written: a crash loses
      // nothing, and whoever reads the file (a test, a support engineer
      // with tail -f) sees the run as it goes. One write per record costs
      // about what formatting it does (logging benchmark).
      keywords::rotation_size = fileSizeMiB_ * kMiB, keywords::auto_flush = true,
      keywords::enable_final_rotation = true);
  backend->set_auto_newline_mode(sinks::disabled_auto_newline);
  boost::shared_ptr<sinks::sink> sink;
  try {
    // Makes the folder.
    backend->set_file_collector(
        sinks::file::make_collector(keywords::target = directory, keywords::max_size = totalMiB * kMiB));
    backend->scan_for_files(sinks::file::scan_matching, true);
    backend->set_open_handler([header = header_, directory](std::ostream& file) {
      KeepFromChildren(directory);
      if (!header.empty()) {
        file << header << "\r\n";
      }
    });
    auto fileSink = boost::make_shared<FileSink>(backend);
    fileSink->set_formatter(&logging::FormatRecord);
    fileSink->imbue(std::locale(std::locale::classic(), new LogFacet));
    sink = fileSink;
  } catch (const std::exception& error) {
    // Like every other failure of the log files, this one reaches the core's
    // exception handler with the records, not the caller; switching file
    // output off and on again tries anew.
    sink = boost::make_shared<FailedSink>(boost::make_shared<FailedBackend>(error.what()));
  }
  impl_->sink = sink;

  const auto core = boost::log::core::get();
  core->add_sink(sink);
  core->set_logging_enabled(true);
  fileOutput_ = true;

  BLOG_INFO_UC(log_channel::log, kUseCase) << L"File logging started" << L", process=" << ::getpid();
}

void Logging::DisableFileOutput() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (!fileOutput_ || !impl_->sink) {
    return;
  }
  const auto core = boost::log::core::get();
  core->set_logging_enabled(false);
  core->remove_sink(impl_->sink);
  impl_->sink.reset();
  fileOutput_ = false;
}

void Logging::FlushLogFiles() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (!fileOutput_ || !impl_->sink) {
    return;
  }
  BLOG_INFO_UC(log_channel::log, kUseCase) << L"Log file flushed";
  impl_->sink->flush();
}

bool Logging::RemoveLogFiles(const std::wstring& folder, const std::wstring& prefix) {
  namespace fs = boost::filesystem;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const boost::regex expression = LogFileExpression(prefix);
  bool removedAll = true;
  boost::system::error_code error;
  for (fs::directory_iterator entry(ToPath(folder), error), end; !error && entry != end; entry.increment(error)) {
    boost::system::error_code statusError;
    if (!fs::is_regular_file(entry->status(statusError)) ||
        !boost::regex_match(entry->path().filename().string(), expression)) {
      continue;
    }
    boost::system::error_code removeError;
    if (!fs::remove(entry->path(), removeError) || removeError) {
      removedAll = false;
    }
  }
  return removedAll;
}

void Logging::Close() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (!open_) {
    return;
  }
  if (fileOutput_) {
    BLOG_INFO_UC(log_channel::log, kUseCase) << L"Logging closed";
  }
  const auto core = boost::log::core::get();
  core->flush();
  core->set_logging_enabled(false);
  core->remove_all_sinks();
  impl_->sink.reset();
  fileOutput_ = false;
  open_ = false;
}

}  // namespace brisol
