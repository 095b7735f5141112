#include "engine/activation/activation_data.h"

#include <memory>
#include <utility>

#include <boost/exception/get_error_info.hpp>
#include <json/reader.h>
#include <json/value.h>

#include "brisolutils/exceptions.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

const char* ActivationDataException::what() const noexcept {
  if (const std::string* message = boost::get_error_info<err_msg>(*this)) {
    return message->c_str();
  }
  return "mdl::ActivationDataException";
}

ActivationData ParseActivationData(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
    MDL_THROW(ActivationDataException() << err_msg("The activation record is not JSON: " + errors));
  }
  if (!root.isObject()) {
    MDL_THROW(ActivationDataException() << err_msg("The activation record is not a JSON object"));
  }
  ActivationData data;
  const std::pair<const char*, std::wstring*> members[] = {
      {"userId", &data.userId}, {"ticket", &data.ticket}, {"baseUrl", &data.baseUrl}, {"domain", &data.domain}};
  for (const auto& member : members) {
    const Json::Value& value = root[member.first];
    if (!value.isString()) {
      MDL_THROW(ActivationDataException() << err_msg(std::string("The activation record has no text \"") +
                                                     member.first + "\""));
    }
    *member.second = brisol::Utf8ToWide(value.asString());
  }
  return data;
}

}  // namespace mdl
