#include <boost/log/attributes/attribute_value_impl.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sources/record_ostream.hpp>

#include <string_view>

#include "brisolutils/log.h"
#include "brisolutils/log_attributes.h"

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
  explicit Impl(boost::log::record&& r) : record(std::move(r)) {}

  boost::log::record record;
  boost::log::wrecord_ostream stream;
};

Record::Record(const LogChannel& channel, int level) {
  boost::log::record record = TheLogger().open_record(
      (boost::log::keywords::severity = level, boost::log::keywords::channel = &channel));
  if (record) {
    impl_ = std::make_unique<Impl>(std::move(record));
  }
}

Record::~Record() = default;

std::wostream& Record::Stream(int line, const char* file, const char* function) {
  namespace attrs = boost::log::attributes;
  auto& values = impl_->record.attribute_values();
  values.insert(attr::kLine, attrs::make_attribute_value(line));
  values.insert(attr::kFile, attrs::make_attribute_value(std::string(file)));
  values.insert(attr::kFunction, attrs::make_attribute_value(WithoutTemplateArguments(function)));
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
  impl_->stream.detach_from_record();
  try {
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
