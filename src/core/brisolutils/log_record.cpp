#include <boost/log/attributes/attribute_value_impl.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sources/record_ostream.hpp>

#include <string_view>

#include "brisolutils/log.h"
#include "brisolutils/log_attributes.h"
#include "brisolutils/log_repeats.h"
#include "brisolutils/text_conversions.h"

namespace brisol {
namespace logging {

namespace {

// The compiler's name of a function made from a template ends in the
// template's arguments ("[with Self = ...; Inner = boost::mpl::list<...>]"),
// often longer than the message: the call's state machine wrote half of its
// log in them. The function's own name says where a line comes from.
std::string WithoutTemplateArguments(const char* function) {
  const std::string_view name(function);
  return std::string(name.substr(0, name.find(" [with ")));
}

// Lines written per message: past 20 of one shape from one place in 10 s,
// the rest of those 10 s are counted, not written. Warnings and errors are
// always written.
constexpr std::chrono::seconds kRepeatWindow{10};
constexpr std::size_t kRepeatsWritten = 20;

RepeatFilter& Repeats() {
  static RepeatFilter filter(kRepeatWindow, kRepeatsWritten);
  return filter;
}

void InsertSite(boost::log::record& record, int line, const std::string& file, const std::string& function) {
  namespace attrs = boost::log::attributes;
  auto& values = record.attribute_values();
  values.insert(attr::kLine, attrs::make_attribute_value(line));
  values.insert(attr::kFile, attrs::make_attribute_value(file));
  values.insert(attr::kFunction, attrs::make_attribute_value(function));
}

}  // namespace

Logger& TheLogger() {
  // The core takes records from its start, and without a sink it prints
  // them: until the logging facility writes files, records go nowhere.
  static Logger logger = [] {
    boost::log::core::get()->set_logging_enabled(false);
    return Logger(boost::log::keywords::severity = 0, boost::log::keywords::channel = nullptr);
  }();
  return logger;
}

struct Record::Impl {
  Impl(boost::log::record&& r, const LogChannel& c, int l, Repetition p)
      : record(std::move(r)), channel(c), level(l), repetition(p) {}

  boost::log::record record;
  boost::log::wrecord_ostream stream;
  const LogChannel& channel;
  const int level;
  const Repetition repetition;
  int line = 0;
  std::string file;
  std::string function;
};

Record::Record(const LogChannel& channel, int level, Repetition repetition) {
  boost::log::record record = TheLogger().open_record(
      (boost::log::keywords::severity = level, boost::log::keywords::channel = &channel));
  if (record) {
    impl_ = std::make_unique<Impl>(std::move(record), channel, level, repetition);
  }
}

Record::~Record() = default;

std::wostream& Record::Stream(int line, const char* file, const char* function) {
  impl_->line = line;
  impl_->file = file;
  impl_->function = WithoutTemplateArguments(function);
  InsertSite(impl_->record, impl_->line, impl_->file, impl_->function);
  impl_->stream.attach_record(impl_->record);
  return impl_->stream.stream();
}

std::wostream& Record::Stream(int line, const char* file, const char* function, const std::wstring& useCase) {
  impl_->record.attribute_values().insert(attr::kUseCase, boost::log::attributes::make_attribute_value(useCase));
  return Stream(line, file, function);
}

void Record::Push() {
  if (!impl_) {
    return;
  }
  impl_->stream.flush();
  std::size_t leftOut = 0;
  if (impl_->repetition == PerMessage && impl_->level < warning) {
    const std::wstring key = std::wstring(impl_->channel.Name()) + L"|" + Widen(impl_->file) + L":" +
                             std::to_wstring(impl_->line) + L"|" + RepeatFilter::ShapeOf(impl_->stream.str());
    if (!Repeats().Admit(key, std::chrono::steady_clock::now(), leftOut)) {
      impl_->stream.detach_from_record();
      impl_.reset();
      return;
    }
  }
  impl_->stream.detach_from_record();
  try {
    if (leftOut > 0) {
      boost::log::record summary = TheLogger().open_record(
          (boost::log::keywords::severity = impl_->level, boost::log::keywords::channel = &impl_->channel));
      if (summary) {
        InsertSite(summary, impl_->line, impl_->file, impl_->function);
        boost::log::wrecord_ostream text(summary);
        text << L"(" << leftOut << L" lines like the next one were left out: more than " << kRepeatsWritten
             << L" came within " << kRepeatWindow.count() << L" s)";
        text.flush();
        text.detach_from_record();
        boost::log::core::get()->push_record(std::move(summary));
      }
    }
    boost::log::core::get()->push_record(std::move(impl_->record));
  } catch (...) {
    // The core hands file errors to the application's exception handler
    // when one is installed; without one, a full disk must still not
    // break the code that wanted to log.
  }
  impl_.reset();
}

}  // namespace logging
}  // namespace brisol
